// The configuration dialog's choice, read from and written to the host's
// record.
#include "conduit/conduit_choice.h"

#include "conduit/conduit_exports.h"

ConduitChoice InitialChoice(const ConduitSettings *settings) {
    ConduitChoice choice;
    choice.doNothing = settings->syncType == SYNC_DO_NOTHING;
    choice.setAsDefault = false;
    return choice;
}

void ApplyChoice(const ConduitChoice *choice, ConduitSettings *settings) {
    settings->scope = choice->setAsDefault ? SCOPE_DEFAULT : SCOPE_NOT_DEFAULT;
    settings->syncType = choice->doNothing ? SYNC_DO_NOTHING : SYNC_FAST;
}
