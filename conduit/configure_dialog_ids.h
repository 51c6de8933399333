// The resource numbers of the configuration dialog and of its controls and
// pictures, shared by the .rc script and the dialog procedure. Plain macros, so
// that the resource compiler reads this file too.
#pragma once

#define IDD_CONDUIT_SETTINGS 116

#define IDB_DO_NOTHING_PICTURE 117 // handheld, pause sign, desktop
#define IDB_COPY_PICTURE 118       // handheld, arrow, desktop
#define IDB_MAKER_LOGO 121

#define IDC_COPY_CHOICE 1000
#define IDC_DO_NOTHING_CHOICE 1001
#define IDC_SET_AS_DEFAULT 1004
#define IDC_VERSION_TEXT 1005
#define IDC_NAME_TEXT 1006
