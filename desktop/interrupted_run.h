// Completing what a stopped run left half done, before the run looks at the
// library: the stopped run's journal (desktop/copy_journal.h) names its new
// copies, and each is settled against the other copies of its map. A new copy
// whose picture and XML file are both there is complete: the other copies of
// its map were to go, and go now. One that is not complete goes itself when
// an older copy of its map is still there, and is kept as the map's only copy
// otherwise; the XML file or page of a new copy whose picture never came
// goes too. Nothing is logged: the run goes on as if the stopped one had
// ended, and no refusal of twins is told for copies that came from it.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue.h"

// Settles the new copies noted by a journal of the data folder (the current
// directory) among the desktop maps of slots 0 to desktopCount - 1, just
// scanned: the entries of the copies that go are emptied, their files
// deleted. The new copies kept are flushed to the disk before any other copy
// goes, and the journal is removed last. RESULT_OK, or RESULT_QUIT after
// reporting it when there was no memory.
StepResult CompleteInterruptedRun(Catalogue *catalogue, uint16_t desktopCount);
