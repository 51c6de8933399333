// veltrin-sync --listen's own options, with the handheld simulator at the
// other end of the connection: --user takes one handheld and refuses
// another, on both sides and with nothing written; a second handheld that
// connects while a HotSync runs is turned away and the first goes on;
// --keep-listening serves two HotSyncs in a row as two folder HotSyncs
// would, also when nobody reads its output; --backup writes a handheld folder that holds the handheld's records
// with their attributes (read back by a reader of its own) and that a folder
// HotSync takes to the same library.
#include "simulated_hotsync.h"

#include "support/handheld_descriptions.h"
#include "support/library_check.h"
#include "support/library_compare.h"
#include "support/json_log.h"
#include "support/log_lines.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

const std::string DUMP_SCRIPT = VELTRIN_SOURCE_DIR "/tests/tools/dump_palm_database.pl";

const char REFUSAL[] = "This computer does not take HotSyncs from this handheld. Nothing was synced.\n";

std::vector<std::string> HandheldOptions(const std::vector<std::string> &more) {
    std::vector<std::string> options = ShortHandheldWaits();
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

TEST(ListenUser, TakesOnlyTheHandheldOfTheUserNamed) {
    SyncSandbox folder;
    folder.MakeHandheld(CATS);
    SyncResult expected = folder.Sync();
    for (const char *transport : TRANSPORTS) {
        SCOPED_TRACE(transport);
        SyncSandbox taken;
        SimulatedHotSync hotSync(&taken, transport, folder.handheld(), {"--wait", "60", "--user", "Ms. Rivera"},
                                 HandheldOptions({"--user-name", "Ms. Rivera"}));
        hotSync.Finish();
        EXPECT_EQ(hotSync.desktopResult.exitStatus, 0) << hotSync.desktopResult.standardError;
        EXPECT_EQ(LibraryDifferences(folder.app(), taken.app()), std::vector<std::string>{});

        SyncSandbox refused;
        SimulatedHotSync other(&refused, transport, folder.handheld(), {"--wait", "60", "--user", "Ms. Rivera"},
                               HandheldOptions({"--user-name", "Mr. \"Rivera\"\x1b[2J"}));
        other.Finish();
        EXPECT_EQ(other.desktopResult.exitStatus, 1);
        const std::string refusal = "refused the HotSync of the handheld of \"Mr. \"Rivera\"^[[2J\": only the "
                                    "handheld of \"Ms. Rivera\" is taken (--user); nothing was synced";
        EXPECT_NE(other.desktopResult.standardError.find("veltrin-sync: " + refusal + "\n"), std::string::npos)
            << other.desktopResult.standardError;
        // --log records the HotSync turned down, and how it ended.
        EXPECT_EQ(other.desktopResult.log, (Log{START, {LOG_ERROR, refusal}, {LOG_SYNC_FAILED, "HotSync failed"}}));
        EXPECT_FALSE(FileExists(refused.app()));
        // The handheld shows why, and was told the HotSync did not succeed.
        EXPECT_EQ(other.handheld().Log(), REFUSAL);
        EXPECT_EQ(ReportValue(other.handheld().Report(), "requests"),
                  "ReadSysInfo ReadUserInfo AddSyncLogEntry EndOfSync");
        EXPECT_EQ(ReportValue(other.handheld().Report(), "end-code"), "3");
        EXPECT_EQ(other.handheldStatus, 1);
    }
}

// The fault as it was found: in a UTF-8 locale --user "Café" never took the
// handheld of "Café", whose name is in the handheld's code page 1252, and a
// refusal printed the name's raw byte. A name that code page cannot hold could
// never match, and is a mistake of the command line.
TEST(ListenUser, TakesANameTypedInTheLocalesCharacterSet) {
    SyncSandbox folder;
    folder.MakeHandheld(CATS);
    ASSERT_EQ(folder.Sync().exitStatus, 0);
    const std::string cafe = "Caf\xc3\xa9"; // UTF-8
    SyncSandbox taken;
    taken.SetVariable("LC_ALL=C.UTF-8");
    SimulatedHotSync hotSync(&taken, "net", folder.handheld(), {"--wait", "60", "--user", cafe},
                             HandheldOptions({"--user-name", "Caf\xe9"}));
    hotSync.Finish();
    EXPECT_EQ(hotSync.desktopResult.exitStatus, 0) << hotSync.desktopResult.standardError;
    EXPECT_NE(hotSync.desktopResult.standardError.find("veltrin-sync: HotSync from the handheld of \"" + cafe + "\" ("),
              std::string::npos)
        << hotSync.desktopResult.standardError;
    EXPECT_EQ(LibraryDifferences(folder.app(), taken.app()), std::vector<std::string>{});

    SyncSandbox refused;
    refused.SetVariable("LC_ALL=C.UTF-8");
    SimulatedHotSync other(&refused, "net", folder.handheld(), {"--wait", "60", "--user", cafe},
                           HandheldOptions({"--user-name", "Ren\xe9"}));
    other.Finish();
    EXPECT_EQ(other.desktopResult.exitStatus, 1);
    EXPECT_NE(other.desktopResult.standardError.find("veltrin-sync: refused the HotSync of the handheld of \"Ren\xc3\xa9\": "
                                                     "only the handheld of \"" + cafe +
                                                     "\" is taken (--user); nothing was synced\n"),
              std::string::npos)
        << other.desktopResult.standardError;

    SyncSandbox mistaken;
    mistaken.SetVariable("LC_ALL=C.UTF-8");
    SyncResult mistake =
        mistaken.Run({"--listen", "net:" + std::to_string(FreeLocalPort()), "--wait", "1", "--user", "\xe6\x97\xa5\xe6\x9c\xac"});
    EXPECT_EQ(mistake.exitStatus, 2);
    EXPECT_EQ(mistake.standardError, "veltrin-sync: --user \"\xe6\x97\xa5\xe6\x9c\xac\" holds a character that no "
                                     "handheld's user name can hold (Windows code page 1252)\n");
}

// A network HotSync has no password: a peer may give any user name. The user
// id the handheld gave at the first HotSync of its name into a library is
// remembered (in the settings folder, not the library), and a handheld of
// that name with another id is refused, with nothing written, unless
// --new-user-id takes it; other names are other users.
TEST(ListenUserId, ANameTheLibraryKnowsUnderAnotherIdIsRefused) {
    SyncSandbox folder;
    folder.MakeHandheld(CATS);
    ASSERT_EQ(folder.Sync().exitStatus, 0);
    SyncSandbox live;
    struct Step {
        const char *what;
        const char *name;
        const char *id;
        bool newUserId;
        int exitStatus;
    };
    const Step steps[] = {
        {"the first HotSync of the name", "Ms. Rivera", "4660", false, 0},
        {"the same handheld again", "Ms. Rivera", "4660", false, 0},
        {"another id under the name", "Ms. Rivera", "999", false, 1},
        {"a handheld never given an id", "Ms. Rivera", "0", false, 1},
        {"the new id taken", "Ms. Rivera", "999", true, 0},
        {"the old id now refused", "Ms. Rivera", "4660", false, 1},
        {"another user", "Mr. Ng", "77", false, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        FolderFiles before = ReadFolderFiles(live.app());
        std::vector<std::string> options = {"--wait", "60"};
        if (step.newUserId)
            options.push_back("--new-user-id");
        SimulatedHotSync hotSync(&live, "net", folder.handheld(), options,
                                 HandheldOptions({"--user-name", step.name, "--user-id", step.id}));
        hotSync.Finish();
        EXPECT_EQ(hotSync.desktopResult.exitStatus, step.exitStatus) << hotSync.desktopResult.standardError;
        if (step.exitStatus == 0)
            continue;
        EXPECT_NE(hotSync.desktopResult.standardError.find(
                      "veltrin-sync: refused the HotSync of the handheld of \"Ms. Rivera\": its user id " +
                      std::string(step.id) + " is not the "),
                  std::string::npos)
            << hotSync.desktopResult.standardError;
        EXPECT_EQ(ReadFolderFiles(live.app()), before);
        EXPECT_EQ(hotSync.handheld().Log(), "This computer knows another handheld of this user name. Nothing was "
                                            "synced.\n");
        EXPECT_EQ(ReportValue(hotSync.handheld().Report(), "end-code"), "3");
    }
    EXPECT_EQ(ReadWholeFile(live.config() + "/Orvik/Veltrin.handhelds"),
              "999 4d732e20526976657261 " + live.app() + "\n77 4d722e204e67 " + live.app() + "\n");
}

// A peer may hand over as many maps as a database holds, and large ones: one
// HotSync reads at most --max-maps of them and writes at most --max-bytes
// into the library; past either it fails, and the library loses nothing.
TEST(ListenLimits, AHotSyncPastItsLimitsFailsAndLosesNothing) {
    SyncSandbox folder;
    folder.MakeHandheld(SampleMaps());
    ASSERT_EQ(folder.Sync().exitStatus, 0);
    KnownMaps known;
    LearnLibrary(folder.app(), &known);
    std::set<MapIdentity> maps = MapsIn(folder.app());
    ASSERT_EQ(maps.size(), 6u);
    struct Case {
        const char *what;
        std::vector<std::string> options;
        std::string said;
    };
    const Case cases[] = {
        {"more maps than one HotSync may read", {"--max-maps", "2"},
         "veltrin-sync: the handheld holds 6 maps, more than the 2 one HotSync may read (--max-maps): only the first 2 "
         "were read\n"},
        {"more bytes than one HotSync may write", {"--max-bytes", "8K"},
         "veltrin-sync: the HotSync would have written more than 8192 bytes into the library (--max-bytes): the maps "
         "past them were not stored\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SyncSandbox live;
        std::vector<std::string> options = {"--wait", "60"};
        // A library of the maps first, which the HotSync past its limits must keep.
        SimulatedHotSync first(&live, "net", folder.handheld(), options, ShortHandheldWaits());
        first.Finish();
        ASSERT_EQ(first.desktopResult.exitStatus, 0) << first.desktopResult.standardError;
        options.insert(options.end(), c.options.begin(), c.options.end());
        SimulatedHotSync limited(&live, "net", folder.handheld(), options, ShortHandheldWaits());
        limited.Finish();
        EXPECT_EQ(limited.desktopResult.exitStatus, 1) << limited.desktopResult.standardError;
        EXPECT_NE(limited.desktopResult.standardError.find(c.said), std::string::npos)
            << limited.desktopResult.standardError;
        EXPECT_EQ(LostMaps(live.app(), maps, known), std::vector<std::string>{});
        EXPECT_EQ(ReportValue(limited.handheld().Report(), "end-code"), "3");
    }
}

// The second handheld connects once the first has had its first record read.
TEST(ListenBusy, TurnsASecondHandheldAwayAndFinishesTheFirst) {
    SyncSandbox folder;
    folder.MakeHandheld(SampleMaps());
    ASSERT_EQ(folder.Sync().exitStatus, 0);
    struct Case {
        const char *transport;
        const char *fault;
    };
    const Case cases[] = {{"serial-tcp", "second:20"}, {"net", "second:9"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transport);
        SyncSandbox live;
        SimulatedHotSync hotSync(&live, c.transport, folder.handheld(), {"--wait", "60"},
                                 HandheldOptions({"--fault", c.fault}));
        hotSync.Finish();
        EXPECT_EQ(hotSync.desktopResult.exitStatus, 0) << hotSync.desktopResult.standardError;
        EXPECT_NE(hotSync.desktopResult.standardError.find("veltrin-sync: turned away a connection from 127.0.0.1:"),
                  std::string::npos)
            << hotSync.desktopResult.standardError;
        EXPECT_EQ(LibraryDifferences(folder.app(), live.app()), std::vector<std::string>{});
        EXPECT_EQ(hotSync.handheldStatus, 0) << hotSync.handheldOutput;
        EXPECT_EQ(ReportValue(hotSync.handheld().Report(), "second-handheld-exit"), "3");
        EXPECT_EQ(ReportValue(ReadWholeFile(hotSync.handheld().ReportFile() + ".second"), "reason"),
                  "the desktop closed the connection before End of Sync");
    }
}

// Two HotSyncs in a row, the second of a handheld that has changed since the
// first, as two folder HotSyncs into one library.
TEST(ListenKeepListening, ServesTwoHotSyncsInARowAsTwoFolderHotSyncs) {
    SyncSandbox folder, second;
    folder.MakeHandheld(std::string(CATS) + DOGS + OWLS);
    second.MakeHandheld(std::string(DOGS) + CATS);
    SyncResult first = folder.Sync();
    SyncResult then = folder.Run({"--folder", folder.app(), second.handheld()}, true);
    ASSERT_EQ(then.exitStatus, 0);
    Log both = first.log;
    both.insert(both.end(), then.log.begin(), then.log.end());
    for (const char *transport : {"serial-tcp", "net"}) {
        SCOPED_TRACE(transport);
        SyncSandbox live;
        ListeningSync listening(&live);
        listening.ListenOnTcp(transport, {"--keep-listening"});
        for (const std::string &handheld : {folder.handheld(), second.handheld()}) {
            SimulatorProgram simulator(
                HandheldOptions({transport + std::string(":") + std::to_string(listening.port()), handheld}));
            EXPECT_EQ(simulator.Finish(), 0);
        }
        ASSERT_TRUE(listening.AwaitError("Waiting for a HotSync on ", 3)); // done with both
        listening.Signal(SIGTERM);
        SyncResult result = listening.End();
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(result.log, both);
        EXPECT_EQ(LibraryDifferences(folder.app(), live.app()), std::vector<std::string>{});
        // The connection that carried a HotSync is no news when it ends.
        EXPECT_EQ(result.standardError.find("ended before a HotSync began"), std::string::npos)
            << result.standardError;
    }
}

// The descriptors the program holds open on a file.
int DescriptorsOn(pid_t program, const std::string &file) {
    int count = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/fd", error)) {
        std::error_code unreadable;
        count += std::filesystem::read_symlink(entry.path(), unreadable) == file;
    }
    return count;
}

// Every HotSync turned down is in --log, as its start, why, and its failed
// end, and leaves no descriptor of the log open behind it.
TEST(ListenKeepListening, RecordsEveryRefusedHotSyncInTheLogAndKeepsNoDescriptor) {
    SyncSandbox folder;
    folder.MakeHandheld(CATS);
    const int refusals = 5;
    for (const char *transport : {"serial-tcp", "net"}) {
        SCOPED_TRACE(transport);
        SyncSandbox live;
        TempFolder logs;
        const std::string file = logs.file("refused.jsonl");
        ListeningSync listening(&live);
        listening.ListenOnTcp(transport, {"--keep-listening", "--user", "Nobody", "--log", file});
        int before = DescriptorsOn(listening.pid(), file);
        for (int i = 0; i < refusals; ++i) {
            SimulatorProgram simulator(
                HandheldOptions({transport + std::string(":") + std::to_string(listening.port()), folder.handheld()}));
            simulator.Finish();
        }
        ASSERT_TRUE(listening.AwaitError("Waiting for a HotSync on ", refusals + 1));
        EXPECT_LE(DescriptorsOn(listening.pid(), file), before);
        EXPECT_LE(DescriptorsOn(listening.pid(), file), 1);
        listening.Signal(SIGTERM);
        SyncResult result = listening.End();
        // Only the HotSyncs that reached the conduit count for the service's
        // exit status (lying_handheld_test): here none did.
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        const LoggedEntry refused = {LOG_ERROR, "refused the HotSync of the handheld of \"Test User\": only the "
                                                "handheld of \"Nobody\" is taken (--user); nothing was synced"};
        Log expected;
        for (int i = 0; i < refusals; ++i)
            expected.insert(expected.end(), {START, refused, {LOG_SYNC_FAILED, "HotSync failed"}});
        EXPECT_EQ(ReadJsonLog(file), expected);
    }
}

// The fault as it was found: "veltrin-sync --listen net --keep-listening |
// true" died of SIGPIPE after the first HotSync, and the next handheld found
// the port closed. Output nobody reads ends no HotSync and no service.
TEST(ListenKeepListening, GoesOnWhenNobodyReadsItsOutput) {
    SyncSandbox folder;
    folder.MakeHandheld(std::string(CATS) + DOGS);
    ASSERT_EQ(folder.Sync().exitStatus, 0);
    SyncSandbox live;
    live.SetOutputReaderGone(true);
    ListeningSync listening(&live);
    listening.ListenOnTcp("net", {"--keep-listening"});
    for (int hotSync = 1; hotSync <= 2; ++hotSync) {
        SimulatorProgram simulator(HandheldOptions({"net:" + std::to_string(listening.port()), folder.handheld()}));
        std::string output;
        EXPECT_EQ(simulator.Finish(&output), 0) << "HotSync " << hotSync << ":\n" << output;
    }
    ASSERT_TRUE(listening.AwaitError("Waiting for a HotSync on ", 3)) << live.StartedError();
    listening.Signal(SIGTERM);
    SyncResult result = listening.End();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    ASSERT_EQ(folder.Sync().exitStatus, 0); // as the second HotSync converted every map again
    EXPECT_EQ(LibraryDifferences(folder.app(), live.app()), std::vector<std::string>{});
}

std::string Dump(const std::string &database) {
    std::string output;
    EXPECT_EQ(RunCommand("perl " + ShellQuote(DUMP_SCRIPT) + " " + ShellQuote(database), &output), 0) << output;
    return output;
}

// The line of the preference of the application Velt in a dump.
std::string VeltPreference(const std::string &dump) {
    size_t at = dump.find("resource Velt 0 ");
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

TEST(ListenBackup, HoldsTheRecordsWithTheirAttributesForAFolderHotSync) {
    SyncSandbox folder;
    folder.MakeHandheld(SampleMaps() + "map \"Gone\"\nauthor \"Bob\"\nnode a 10 10\ndeleted\n" +
                        "map \"Old\"\nauthor \"Bob\"\nnode a 10 10 \"Old\"\ndeleted archived\n" + CATS);
    ASSERT_EQ(folder.Sync().exitStatus, 0);
    SyncSandbox live;
    TempFolder backup;
    SimulatedHotSync hotSync(&live, "net", folder.handheld(), {"--wait", "60", "--backup", backup.file("handheld")},
                             ShortHandheldWaits());
    hotSync.Finish();
    ASSERT_EQ(hotSync.desktopResult.exitStatus, 0) << hotSync.desktopResult.standardError;

    EXPECT_EQ(Dump(backup.file("handheld/VeltrinDB.pdb")), Dump(folder.handheld() + "/VeltrinDB.pdb"));
    std::string preference = VeltPreference(Dump(folder.handheld() + "/Saved Preferences.prc"));
    EXPECT_NE(preference, "");
    EXPECT_EQ(VeltPreference(Dump(backup.file("handheld/Saved Preferences.prc"))), preference);

    SyncSandbox again;
    SyncResult fromBackup = again.Run({"--folder", again.app(), backup.file("handheld")}, true);
    EXPECT_EQ(fromBackup.exitStatus, 0) << fromBackup.output;
    EXPECT_EQ(LibraryDifferences(folder.app(), again.app()), std::vector<std::string>{});
}

} // namespace
