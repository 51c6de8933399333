// Completing what a stopped run left half done, before the run looks at the
// library: the stopped run's journal (desktop/copy_journal.h) names its new
// copies, and each is settled against the other copies of its map. A new copy
// whose picture and XML file are both there is complete: the other copies of
// its map were to go, and go now. One that is not complete goes itself when
// an older copy of its map is still there, and is kept as the map's only copy
// otherwise; the XML file or page of a new copy whose picture never came
// goes too. A journal that is there but cannot be read (damaged, foreign, no
// file) names nothing, and any copy may be the stopped run's: of the copies
// of one map the complete one written last stays. Pages are written only at
// the end of a run, so the stopped one may have left its new copies without
// them: the pages of every map kept and the index page are written, and
// reach the disk with the copies kept, before any other copy goes. Nothing
// is logged but a failure: the run goes on as if the stopped one had ended,
// and no refusal of twins is told for copies that came from it.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue.h"

// Settles the new copies noted by a journal of the data folder (the current
// directory) among the desktop maps of slots 0 to desktopCount - 1, just
// scanned: the entries of the copies that go are emptied, their files
// deleted. The new copies kept, the pages and the index page are flushed to
// the disk before any other copy goes, and the journal is removed last.
// RESULT_OK, or RESULT_QUIT after reporting it: no memory, a page or the
// flush failed (then nothing is deleted and the journal stays), or the
// journal cannot be removed.
StepResult CompleteInterruptedRun(Catalogue *catalogue, uint16_t desktopCount);

// True when a stopped run left its journal in the data folder of the
// application folder that the settings name; false also when no folder is
// set. Nothing is logged.
bool InterruptedRunLeftJournal(void);
