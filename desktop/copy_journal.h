// The journal of the new map copies a run writes: a small file in the data
// folder naming the picture of each copy before any of the copy's files is
// written. A map converted again gets a new copy under a new name, and its
// older copy goes only at the end of the run; a run stopped in between (a
// kill, a crash, a power cut) leaves both, and its journal tells the next run
// which copy is the new one, so that it keeps the newer and removes the
// other (desktop/interrupted_run.h). A run that ends well removes its journal.
#pragma once

#include "conduit/status.h"
#include "desktop/catalogue_entry.h"

#include <cstddef>
#include <cstdio>

// Its name can never be a map's file: those are stems of letters and digits
// (or "generic_name") with ".png", ".html" or ".xml".
#define COPY_JOURNAL_NAME "HotSync in progress.journal"

struct CopyJournal {
    FILE *stream;  // null until the first copy is noted
    bool cutShort; // a note failed part way: the next begins on a line of its own
};

// Notes the copy whose picture will be pngFile, in the journal of the data
// folder (the current directory), which the first note makes. Once this
// answers 0 the line is in the file, where a killed program cannot lose it;
// otherwise it answers the error number of the file operation that failed.
int NoteNewCopy(CopyJournal *journal, const char *pngFile);
// Closes the journal, which stays in the data folder and is remembered for
// the run's flush to the disk. 0, or the error number of a close after which
// its lines may not all be in it.
int CloseCopyJournal(CopyJournal *journal);
// Removes the journal of the data folder; one that is not there is no
// failure. 0, or the error number of the removal when it stays.
int RemoveCopyJournal(void);

// The pictures that a journal found in the data folder names, sorted. A line that
// is no name made by this system is passed over, and a file that is no
// journal of ours names nothing, so that no foreign line ever touches a file.
struct NotedCopy {
    char pngFile[FILE_NAME_SIZE];
};

struct NotedCopies {
    bool found;    // something of the journal's name is there, ours or not
    bool readable; // it is a journal of ours, read whole: its names are all the stopped run wrote
    NotedCopy *copies;
    size_t count;
};

// Reads the journal of the data folder, if there is one. RESULT_QUIT, after
// reporting it, when there is no memory for its names.
StepResult ReadCopyJournal(NotedCopies *noted);
bool IsNotedCopy(const NotedCopies *noted, const char *pngFile);
void ReleaseNotedCopies(NotedCopies *noted);
