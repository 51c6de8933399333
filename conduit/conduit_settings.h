// The host's configuration record for this conduit, which the configuration
// dialog reads and writes. The conduit touches only its last two fields; the
// bytes before them belong to the host and are neither read nor written.
#pragma once

#include <cstddef>
#include <cstdint>

// Values of the scope field.
const int32_t SCOPE_DEFAULT = 1;     // the choice is the default for later HotSyncs
const int32_t SCOPE_NOT_DEFAULT = 2; // the choice is for the next HotSync only

const size_t CONDUIT_SETTINGS_HOST_PART = 516;

struct ConduitSettings {
    unsigned char hostPart[CONDUIT_SETTINGS_HOST_PART]; // the host's own fields
    int32_t scope;    // written on OK: SCOPE_DEFAULT or SCOPE_NOT_DEFAULT
    int32_t syncType; // read when the dialog opens; written on OK: SYNC_FAST or SYNC_DO_NOTHING
};

static_assert(offsetof(ConduitSettings, scope) == 516, "scope at 516");
static_assert(offsetof(ConduitSettings, syncType) == 520, "sync type at 520");
static_assert(sizeof(ConduitSettings) == 524, "the record is 524 bytes");
