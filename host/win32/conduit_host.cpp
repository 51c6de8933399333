// The Wine rig's test host: it plays the HotSync Manager's part for
// Veltrin.dll, which it loads with LoadLibraryA from its own folder, beside the
// stand-in SYNC20.dll and HSLOG20.dll.
//
//   conduit-host queries                         the name, version and information queries
//   conduit-host resources RC-FILE               the DLL's resources against the .rc script's files
//   conduit-host sessions HANDHELD EMPTY APP     HotSync sessions, with failures injected
//   conduit-host dialog                          the configuration dialog (needs a display)
//   conduit-host sync HANDHELD APP LOG           one fast HotSync; the log as JSON Lines in LOG
//
// The check commands print each failed check and end with status 1 when any
// failed; sync ends with status 0 when OpenConduit answered 0.
#include "host/win32/rig_check.h"
#include "host/win32/rig_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace {

const char USAGE[] =
    "usage: conduit-host queries | resources RC-FILE | sessions HANDHELD EMPTY-HANDHELD APP-FOLDER"
    " | dialog | sync HANDHELD APP-FOLDER LOG-FILE\n";

// The BITMAP and BINDATA lines of the .rc script: "<id> <type> "<file>"",
// the file relative to the script's folder.
bool ReadResourceFiles(const std::string &script, std::vector<ResourceFile> *files) {
    FILE *in = std::fopen(script.c_str(), "r");
    if (in == nullptr)
        return false;
    std::string folder = script.substr(0, script.find_last_of("\\/") + 1);
    char line[1024];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        int id = 0;
        char type[16] = "";
        char file[512] = "";
        if (std::sscanf(line, "%d %15s \"%511[^\"]\"", &id, type, file) == 3 &&
            (std::strcmp(type, "BITMAP") == 0 || std::strcmp(type, "BINDATA") == 0))
            files->push_back(ResourceFile{id, type, folder + file});
    }
    std::fclose(in);
    return true;
}

int Sync(const ConduitLibrary &library, const std::string &handheld, const std::string &appFolder,
         const std::string &logFile) {
    if (!StoreAppFolder(appFolder)) {
        std::fprintf(stderr, "cannot store the application folder in the registry\n");
        return 2;
    }
    library.setHandheldFolder(handheld.c_str());
    SyncDescription sync = {0};
    int32_t result = library.openConduit(nullptr, &sync);
    if (library.writeLog(logFile.c_str()) != 0) {
        std::fprintf(stderr, "cannot write the log to %s\n", logFile.c_str());
        return 2;
    }
    std::printf("OpenConduit answered %ld\n", (long)result);
    return result == 0 ? 0 : 1;
}

// A Windows process has no TZ variable, and the runtime then takes the time
// zone from Windows, which Wine derives from the Unix zone. The TZ that Wine
// passes on from the Unix environment would instead be read in the runtime's
// own format ("CET-1"), and a Unix zone name would come out as UTC.
void ForgetUnixTimeZone(void) {
    _putenv("TZ=");
    SetEnvironmentVariableA("TZ", nullptr);
}

} // namespace

int main(int argc, char **argv) {
    ForgetUnixTimeZone();
    std::string command = argc > 1 ? argv[1] : "";
    const struct {
        const char *name;
        int arguments;
    } commands[] = {{"queries", 0}, {"resources", 1}, {"sessions", 3}, {"dialog", 0}, {"sync", 3}};
    bool known = false;
    for (const auto &c : commands)
        known = known || (command == c.name && argc == c.arguments + 2);
    if (!known) {
        std::fputs(USAGE, stderr);
        return 2;
    }

    ConduitLibrary library;
    std::string error;
    if (!LoadConduitLibrary("Veltrin.dll", &library, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (command == "sync")
        return Sync(library, argv[2], argv[3], argv[4]);

    if (command == "queries") {
        RunQueryChecks(library);
    } else if (command == "resources") {
        std::vector<ResourceFile> files;
        Check(ReadResourceFiles(argv[2], &files), std::string("the .rc script ") + argv[2] + " can be read");
        RunResourceChecks(library, files);
    } else if (command == "sessions") {
        RunSessionChecks(library, argv[2], argv[3], argv[4]);
    } else {
        RunDialogChecks(library);
    }
    std::printf("%s: %u checks, %u failed\n", command.c_str(), ChecksMade(), ChecksFailed());
    return ChecksFailed() == 0 ? 0 : 1;
}
