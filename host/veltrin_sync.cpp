// veltrin-sync: plays the HotSync Manager's part on Linux. It loads the
// conduit (DllMain with the running program as the module), builds the sync
// description, points the Sync Manager stand-in at a handheld folder, calls
// OpenConduit with the application folder locked, and shows the HotSync log.
#include "folder_lock.h"
#include "log_printer.h"
#include "stored_choice.h"
#include "sync_options.h"

#include "conduit/conduit_exports.h"
#include "platform/hotsync_log.h"
#include "platform/posix/handheld_control.h"
#include "platform/posix/hotsync_log_store.h"
#include "platform/posix/settings_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int EXIT_USAGE = 2;
// How long a HotSync waits for another one on the same application folder.
const int LOCK_WAIT_MILLISECONDS = 3000;

int UsageError(const std::string &reason) {
    std::fprintf(stderr, "veltrin-sync: %s\n", reason.c_str());
    return EXIT_USAGE;
}

bool IsFolder(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The conduit changes folders while it runs, so folders are handed to it as
// absolute paths.
std::string AbsolutePath(const std::string &path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr)
        return path;
    return std::string(current) + "/" + path;
}

int Install(const std::string &folder) {
    std::string absolute = AbsolutePath(folder);
    if (WriteSetting("folder", absolute) != SETTINGS_OK) {
        std::fprintf(stderr, "veltrin-sync: cannot store the application folder in %s: %s\n",
                     SettingsFilePath().c_str(), std::strerror(errno));
        return EXIT_FAILURE;
    }
    std::printf("Veltrin maps will be synced into %s\n", absolute.c_str());
    return EXIT_SUCCESS;
}

// Shows every entry as it will be read, and answers the exit status from the
// session's last entry.
int ShowLog(const SyncOptions &options) {
    for (size_t i = 0; i < HotSyncLogCount(); ++i)
        PrintLogEntry(stdout, HotSyncLogActivity(i), HotSyncLogText(i));
    if (!options.logFile.empty()) {
        FILE *log = std::fopen(options.logFile.c_str(), "w");
        bool written = log != nullptr && HotSyncLogWriteJsonLines(log);
        if (log != nullptr && std::fclose(log) != 0)
            written = false;
        if (!written) {
            std::fprintf(stderr, "veltrin-sync: cannot write the log to %s: %s\n", options.logFile.c_str(),
                         std::strerror(errno));
            return EXIT_FAILURE;
        }
    }
    size_t count = HotSyncLogCount();
    if (count > 0 && HotSyncLogActivity(count - 1) == LOG_SYNC_FAILED)
        return EXIT_FAILURE;
    return EXIT_SUCCESS;
}

// The conduit's run with the application folder locked for it. A folder that
// another HotSync holds beyond the wait ends this one before anything is
// touched. Without a folder setting there is nothing to lock: the conduit
// reports that itself.
bool RunLocked(const SyncDescription &sync) {
    std::string folder;
    FolderLock lock;
    if (sync.syncType != SYNC_DO_NOTHING && ReadSetting("folder", &folder) == SETTINGS_OK && !folder.empty()) {
        folder = AbsolutePath(folder);
        if (!LockApplicationFolder(folder, LOCK_WAIT_MILLISECONDS, &lock)) {
            std::fprintf(stderr,
                         "veltrin-sync: another HotSync is working on the application folder %s; nothing was "
                         "synced, try again when it has finished\n",
                         folder.c_str());
            return false;
        }
    }
    OpenConduit(nullptr, &sync);
    UnlockApplicationFolder(&lock);
    return true;
}

int Sync(const SyncOptions &options) {
    if (!IsFolder(options.handheld))
        return UsageError("no handheld folder " + options.handheld);
    if (!options.folder.empty())
        OverrideSetting("folder", AbsolutePath(options.folder));
    SetHandheldFolder(options.handheld.c_str());
    if (isatty(STDERR_FILENO))
        ShowRecordProgress(stderr);

    DllMain(GetRunningModule(), DLL_PROCESS_ATTACH, nullptr);
    SyncDescription sync = {options.syncTypeGiven ? options.syncType : StoredSyncType()};
    if (!RunLocked(sync))
        return EXIT_FAILURE;
    int status = ShowLog(options);
    if (!options.syncTypeGiven && !EndOneTimeChoice())
        std::fprintf(stderr, "veltrin-sync: cannot store the HotSync action in %s: %s\n", SettingsFilePath().c_str(),
                     std::strerror(errno));
    return status;
}

} // namespace

int main(int argc, char **argv) {
    SyncOptions options;
    std::string error;
    if (!ParseSyncOptions(argc, argv, &options, &error))
        return UsageError(error);
    switch (options.action) {
    case HostAction::Help:
        std::fputs(SyncUsageText(), stdout);
        return EXIT_SUCCESS;
    case HostAction::Install:
        return Install(options.installFolder);
    case HostAction::Configure:
        if (ConfigureStoredChoice())
            return EXIT_SUCCESS;
        std::fprintf(stderr, "veltrin-sync: cannot store the HotSync action in %s: %s\n", SettingsFilePath().c_str(),
                     std::strerror(errno));
        return EXIT_FAILURE;
    case HostAction::Sync:
        break;
    }
    return Sync(options);
}
