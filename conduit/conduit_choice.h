// The choice the configuration dialog offers, in both of its forms (the
// Windows dialog and the terminal questions of the Linux build): copy the maps
// to the desktop or do nothing, and whether that choice is the default. What
// is shown on opening comes from the host's record, and what OK writes goes
// back into it; Cancel writes nothing.
#pragma once

#include "conduit/conduit_settings.h"

struct ConduitChoice {
    bool doNothing;    // "Do Nothing" chosen; otherwise the copy choice
    bool setAsDefault; // "Set As Default" checked
};

// The choice shown when the dialog opens: "Do Nothing" when the record's sync
// type is the do-nothing type, the copy choice for any other value, and never
// the default.
ConduitChoice InitialChoice(const ConduitSettings *settings);

// What OK writes: the scope from the default box and the sync type from the
// choice (fast for the copy choice, whatever the record held before).
void ApplyChoice(const ConduitChoice *choice, ConduitSettings *settings);
