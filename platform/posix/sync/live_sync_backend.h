// The live handheld: the Sync Manager operations the conduit calls, served
// over a HotSync connection instead of a handheld folder. The host attaches
// the connection before OpenConduit and detaches it after; while it is
// attached every Sync* entry point goes to the handheld (injected failures and
// call counts of sync_entry_points.h still apply; ResetHandheld leaves it
// attached). For --backup the host may have what is read kept: each record
// as it comes, its data written to a file the host gives (records that no
// handheld folder takes, longer than the largest map, are counted and left
// out), and the preference; without such a file nothing of the records is
// kept, so that a HotSync holds one record at a time whatever the handheld
// hands over.
#pragma once

#include "link/dlp_link.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// A record kept: its entry, and where its data lies in the record file.
struct LiveRecord {
    uint32_t uniqueId;
    uint8_t attributes; // as the handheld reports them: deleted 0x80, archived 0x08, ...
    uint8_t category;
    uint64_t dataAt;
    uint32_t dataSize;
};

struct LiveCapture {
    std::string databaseName; // the database read, when one was opened
    unsigned recordCount = 0; // as the handheld counted them
    bool recordsCapped = false; // the handheld counted more than the conduit was let read
    std::map<uint16_t, LiveRecord> records; // by index, those kept
    FILE *recordFile = nullptr;  // where their data went, or null when none is kept
    uint64_t recordBytes = 0;    // written to it so far
    unsigned recordsLeftOut = 0; // longer than a handheld folder takes
    bool recordFileFailed = false; // a record's data could not be written
    bool preferenceRead = false;
    uint32_t preferenceCreator = 0;
    uint16_t preferenceId = 0;
    uint16_t preferenceVersion = 0;
    std::vector<uint8_t> preference;
};

// From now on the Sync Manager is the handheld at the other end of link,
// which must stay open until DetachLiveHandheld. Forgets what an earlier
// HotSync read. With recordFile (open for writing, and for reading back),
// what is read is kept, the records' data in it; with null nothing is. The
// conduit is told of at most maxRecords records of a database, whatever
// the handheld counts.
void AttachLiveHandheld(DlpLink *link, FILE *recordFile, unsigned maxRecords);
// Back to the handheld folder.
void DetachLiveHandheld(void);
bool LiveHandheldAttached(void);

// What the HotSync read from the handheld so far.
const LiveCapture &LiveHandheldCapture(void);

// Adds the HotSync log, cut to what the handheld takes, to the handheld's own
// log. False (with a log entry saying why) when the handheld did not take it.
bool SendHotSyncLogToHandheld(void);
