// The handhelds each library has taken live HotSyncs from: for every user
// name, the user id its handheld gave (the number ReadUserInfo answers),
// remembered at the first HotSync of that name into the library that ended
// well. A later handheld of the same name with another id is not the same
// handheld: it is refused unless the user says otherwise (--new-user-id).
// The ids live in a file of the host's own beside the settings file
// ($XDG_CONFIG_HOME/Orvik/Veltrin.handhelds): the trust is this computer's
// user's, not the library's, and no peer can write there. A line per library
// and name: the id in decimal, the name (code page 1252) in hexadecimal, the
// library's path to the end of the line; the file is rewritten whole
// (written beside it, flushed, renamed over it).
#pragma once

#include <cstdint>
#include <string>

// No id: a handheld that was never given one by a HotSync Manager (0) tells
// nothing, and is neither remembered nor refused for it.
const uint32_t NO_USER_ID = 0;

// The id remembered for name in library; NO_USER_ID when none is (or the
// file cannot be read).
uint32_t KnownUserId(const std::string &library, const std::string &name);
// Remembers id for name in library, in place of the one before. False, with
// errno, when the file cannot be written; a library whose path holds a line
// break is never remembered (false, EINVAL).
bool RememberUserId(const std::string &library, const std::string &name, uint32_t id);
// The file's path, for messages.
std::string KnownHandheldsPath(void);
