// The handheld's answers to the DLP requests of a HotSync of maps: system and
// user information, opening the conduit, opening, reading and closing
// databases, reading records by index and application preferences, the
// HotSync log and the end of the sync. Any other request is answered "not
// supported", as a handheld answers what it does not do.
#pragma once

#include "tools/simulator/handheld_identity.h"
#include "tools/simulator/handheld_store.h"
#include "tools/simulator/sync_record.h"

struct HandheldSession {
    HandheldStore store;
    HandheldIdentity identity;
    SyncRecord record;
};

// The response to one request message; a message that is not a well-formed
// request is answered with the error for a bad argument wrapper.
Bytes AnswerDlpRequest(HandheldSession *session, const Bytes &request);
