// The conduit's names, version and the addresses its messages give the user.
// Each text stands here once.
#pragma once

#define CONDUIT_NAME "Veltrin Win conduit"
#define CONDUIT_VERSION_TEXT "1.0.2"
#define CONDUIT_NAME_AND_VERSION CONDUIT_NAME " " CONDUIT_VERSION_TEXT
const unsigned CONDUIT_VERSION_NUMBER = 0x0101;

// Where users get a new conduit or handheld application.
#define DOWNLOAD_PAGE_ADDRESS "https://veltrin.orvik.example/download"
// Where users report errors.
#define SUPPORT_EMAIL_ADDRESS "support@veltrin.orvik.example"

// The version of the desktop files (PNG text chunk and index page).
#define FILE_FORMAT_VERSION "1.0"
