// The Sync Manager statuses of the live handheld: what a conduit sees when the
// handheld answers a request with an error, or when the link to it fails. The
// values are those of the HotSync Manager's Sync Manager, so that a status in
// the log means the same on both systems; the conduit takes every one but
// SYNC_ERR_NONE and SYNC_ERR_DB_NOT_FOUND as a failure.
#pragma once

#include "platform/sync_manager.h"

#include <cstdint>

const SyncStatus SYNC_ERR_UNKNOWN = 0x4001;
const SyncStatus SYNC_ERR_FILE_NOT_OPEN = 0x4004;
const SyncStatus SYNC_ERR_RECORD_BUSY = 0x4006;
const SyncStatus SYNC_ERR_RECORD_DELETED = 0x4007;
const SyncStatus SYNC_ERR_READ_ONLY = 0x4009;
const SyncStatus SYNC_ERR_ALREADY_EXISTS = 0x400B;
const SyncStatus SYNC_ERR_ALREADY_OPEN = 0x400C;
const SyncStatus SYNC_ERR_NONE_OPEN = 0x400D;
const SyncStatus SYNC_ERR_BAD_OPERATION = 0x400E;
const SyncStatus SYNC_ERR_REMOTE_BAD_ARGUMENT = 0x400F;
const SyncStatus SYNC_ERR_BAD_ANSWER = 0x4010; // a garbled answer: the protocol went wrong
const SyncStatus SYNC_ERR_ARGUMENT_MISSING = 0x4011;
const SyncStatus SYNC_ERR_REMOTE_MEMORY = 0x4013;
const SyncStatus SYNC_ERR_REMOTE_NO_SPACE = 0x4014;
const SyncStatus SYNC_ERR_REMOTE_SYSTEM = 0x4015;
const SyncStatus SYNC_ERR_LIMIT_EXCEEDED = 0x4018;
const SyncStatus SYNC_ERR_UNKNOWN_REQUEST = 0x4019;
const SyncStatus SYNC_ERR_TOO_MANY_OPEN = 0x10004403;
const SyncStatus SYNC_ERR_REMOTE_CANCEL = 0x10004405;    // the user cancelled on the handheld
const SyncStatus SYNC_ERR_LOST_CONNECTION = 0x10006410;  // no answer, the connection closed or failed

// The status for a Desktop Link error code of the handheld's answer.
SyncStatus StatusForDlpError(uint16_t code);
