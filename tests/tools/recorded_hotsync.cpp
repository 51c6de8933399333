// The recorded handheld and its sessions.
#include "recorded_hotsync.h"

#include "platform/posix/palm_database.h"
#include "support/test_support.h"
#include "tools/handheld_description.h"
#include "tools/handheld_folder_writer.h"
#include "tools/map_record_bytes.h"
#include "tools/palm_database_writer.h"

#include <gtest/gtest.h>

const std::vector<std::string> RECORDED_USER = {"--user-name", "Palm OS Emulator", "--successful-sync",
                                                "0000000300000001", "--last-sync", "00000003b1300003"};

// The maps of examples/sample-maps.txt were made on the recorded handheld
// and never synced, so every record is marked dirty.
void MakeRecordedHandheld(const std::string &folder) {
    HandheldDescription handheld;
    std::string error;
    ASSERT_TRUE(ParseHandheldDescription(ReadWholeFile(VELTRIN_SOURCE_DIR "/examples/sample-maps.txt"), &handheld,
                                         &error))
        << error;
    std::vector<Bytes> records;
    for (const MapDescription &map : handheld.maps)
        records.push_back(MakeMapRecordBytes(map));
    std::vector<uint8_t> dirty(records.size(), PALM_RECORD_DIRTY);
    ASSERT_TRUE(WriteBytes(folder + "/VeltrinDB.pdb", MakeRecordDatabase("VeltrinDB", "DATA", "Velt", records, dirty)));
    ASSERT_TRUE(WriteBytes(folder + "/Saved Preferences.prc", MakePreferencesDatabase(handheld)));
}

std::vector<RecordedPacket> SerialSession() { return WithoutRepeats(RecordedPackets("read-veltrin.serial-net")); }

std::vector<RecordedPacket> NetSession() {
    std::vector<RecordedPacket> recorded = RecordedPackets("no-op-test.net");
    std::vector<RecordedPacket> session(recorded.begin(), recorded.begin() + 5);
    std::vector<RecordedPacket> messages = RecordedMessages("read-veltrin.serial-net");
    uint8_t transaction = 3;
    for (size_t i = 2; i + 1 < messages.size(); i += 2, ++transaction) {
        session.push_back({false, MakeNetSyncMessage(transaction, messages[i].bytes)});
        session.push_back({true, MakeNetSyncMessage(transaction, messages[i + 1].bytes)});
    }
    return session;
}

size_t HandheldPacketAt(const std::vector<RecordedPacket> &session, size_t k) {
    for (size_t i = 0; i < session.size(); ++i)
        if (session[i].fromHandheld && --k == 0)
            return i;
    ADD_FAILURE() << "the session has fewer handheld packets";
    return session.size();
}
