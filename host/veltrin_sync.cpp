// veltrin-sync: plays the HotSync Manager's part on Linux. It reads the
// command line and carries out its action: a HotSync of a handheld folder
// (host_session.h) or straight from a handheld (live_listener.h), storing the
// application folder, the configuration questions, the help or the version.
#include "host_session.h"
#include "live_listener.h"
#include "stored_choice.h"
#include "sync_options.h"
#include "user_paths.h"

#include "conduit/conduit_exports.h"
#include "platform/posix/settings/settings_file.h"

#include <malloc.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// The settings could not be stored, for the reason of the call that failed.
int CannotStore(const std::string &what, int error) {
    std::fprintf(stderr, "veltrin-sync: cannot store %s in %s: %s\n", what.c_str(), SettingsFilePath().c_str(),
                 std::strerror(error));
    return EXIT_FAILURE;
}

bool IsFolder(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Why folder cannot become the application folder, which the first HotSync
// makes when it is missing: it is no folder, or the folder it would be made
// in is none. Empty when it can.
std::string UnusableFolder(const std::string &folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? "" : folder + " is not a folder";
    if (errno != ENOENT)
        return "cannot use " + folder + ": " + std::strerror(errno);
    std::string parent = folder.substr(0, folder.find_last_not_of('/') + 1);
    parent = parent.substr(0, parent.rfind('/'));
    if (parent.empty() || IsFolder(parent))
        return "";
    return "the folder " + parent + " that would hold " + folder +
           " does not exist; make the folder first (mkdir -p " + folder + ")";
}

int Install(std::string folder) {
    int error = MakeAbsolute(&folder);
    if (error == 0) {
        std::string unusable = UnusableFolder(folder);
        if (!unusable.empty()) {
            std::fprintf(stderr, "veltrin-sync: %s; nothing was stored\n", unusable.c_str());
            return EXIT_USAGE;
        }
        if (WriteSetting("folder", folder) != SETTINGS_OK)
            error = errno;
    }
    if (error != 0)
        return CannotStore("the application folder", error);
    std::printf("Veltrin maps will be synced into %s\n", folder.c_str());
    return EXIT_SUCCESS;
}

int ShowVersion(void) {
    char conduit[32] = "";
    GetConduitName(conduit);
    std::printf("veltrin-sync %s\n%s %s\n", VELTRIN_VERSION, conduit, VELTRIN_VERSION);
    return EXIT_SUCCESS;
}

// The configuration questions, and what became of the answer.
int Configure(void) {
    int error = 0;
    switch (ConfigureStoredChoice(&error)) {
    case ConfigureOutcome::Stored:
    case ConfigureOutcome::Unchanged:
        return EXIT_SUCCESS;
    case ConfigureOutcome::InputEnded:
        std::fprintf(stderr, "veltrin-sync: the input ended before a choice was made; nothing was saved\n");
        return EXIT_FAILURE;
    case ConfigureOutcome::NotStored:
        break;
    }
    return CannotStore("the HotSync action", error);
}

// Each map takes and frees its picture, its rows and libpng's and zlib's
// structures, a few hundred kilobytes at the heap's top. By default the C
// library gives that top back to the system after each map and takes blocks
// of 128 KiB or more straight from the system, so that every map faults the
// same pages in again (about 25 faults a map). Freed memory up to this much
// stays with the process and serves the next map.
const size_t KEPT_FREED_MEMORY = 32 * 1024 * 1024;

void KeepFreedMemory(void) {
    mallopt(M_TRIM_THRESHOLD, (int)KEPT_FREED_MEMORY);
    mallopt(M_MMAP_THRESHOLD, (int)KEPT_FREED_MEMORY);
}

} // namespace

int main(int argc, char **argv) {
    KeepFreedMemory();
    // Output nobody reads any more (a pipe whose reader has gone) fails its
    // writes instead of ending the program: a HotSync, or a listener serving
    // one handheld after another, goes on, and the summary on standard error
    // still comes.
    std::signal(SIGPIPE, SIG_IGN);
    SyncOptions options;
    std::string error;
    if (!ParseSyncOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "veltrin-sync: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    switch (options.action) {
    case HostAction::Help:
        std::fputs(SyncUsageText().c_str(), stdout);
        return EXIT_SUCCESS;
    case HostAction::Version:
        return ShowVersion();
    case HostAction::Install:
        return Install(options.installFolder);
    case HostAction::Configure:
        return Configure();
    case HostAction::Sync:
        break;
    }
    return options.listen.empty() ? RunHotSync(options) : RunLiveHotSyncs(options);
}
