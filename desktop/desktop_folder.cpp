// Finding the application folder through the settings and making sure that it,
// its "Images" and "Data" folders and the web images exist, and that no file a
// stopped run left unfinished remains in the first two, so that the run finds
// the data folder current. Every repair adds a notice; the notices are logged
// together, as one entry, once the folder is whole again.
#include "desktop/desktop_folder.h"

#include "conduit/error_report.h"
#include "conduit/product.h"
#include "conduit/status.h"
#include "desktop/folders.h"
#include "desktop/replacement_file.h"
#include "platform/file_system.h"
#include "platform/win_registry.h"
#include "platform/win_time.h"

#include <cerrno>
#include <cstring>

char AppFolder[PATH_SIZE] = "";

namespace {

const char FOLDER_KEY[] = "Software\\Orvik\\Veltrin";

const char IMAGES_FOLDER_NOTICE[] = "The images folder is missing. We will now attempt to repair it.";
const char IMAGES_NOTICE[] = "Some images were missing. They have been recreated.";
const char DATA_FOLDER_NOTICE[] = "Attempting to repair the missing Data folder.";
const char FINAL_NOTICE[] =
    "The Orvik folder and its contents (including your desktop Veltrins) are necessary for the Veltrin Win "
    "conduit to function correctly. Some of these files were missing; they have been recreated. Please do not "
    "move, rename, or delete those files in the future.";

// The standard offset of the local zone in hours, positive west of UTC; a
// zone more than 12 hours east is counted from the other side.
float StandardOffsetHours() {
    TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformation(&zone);
    float hours = (float)(zone.Bias * (1.0 / 60));
    if (hours < -12.0f)
        hours += 24.0f;
    return hours;
}

// How reading the stored path ended: read, or the step that failed.
enum FolderSetting { SETTING_READ, SETTING_NO_KEY, SETTING_NOT_READ, SETTING_EMPTY, SETTING_NOT_CLOSED };

// The application folder's path as the installer stored it, or the step
// that failed with its code in *code. The key is closed on every way out.
FolderSetting LoadAppFolder(char folder[PATH_SIZE], LONG *code) {
    HKEY key;
    *code = RegOpenKeyExA(HKEY_LOCAL_MACHINE, FOLDER_KEY, 0, KEY_READ, &key);
    if (*code != ERROR_SUCCESS)
        return SETTING_NO_KEY;
    std::memset(folder, 0, PATH_SIZE);
    DWORD size = PATH_SIZE;
    *code = RegQueryValueExA(key, "", nullptr, nullptr, (LPBYTE)folder, &size);
    // A value stored without its NUL that fills the whole buffer does not fit.
    if (*code == ERROR_SUCCESS && folder[PATH_SIZE - 1] != '\0')
        *code = ERROR_MORE_DATA;
    if (*code != ERROR_SUCCESS) {
        RegCloseKey(key);
        return SETTING_NOT_READ;
    }
    if (folder[0] == '\0') {
        *code = (LONG)GetLastError();
        RegCloseKey(key);
        return SETTING_EMPTY;
    }
    *code = RegCloseKey(key);
    return *code == ERROR_SUCCESS ? SETTING_READ : SETTING_NOT_CLOSED;
}

// The stored path, or RESULT_QUIT after reporting why it could not be had.
StepResult ReadAppFolder(char folder[PATH_SIZE]) {
    LONG code = 0;
    switch (LoadAppFolder(folder, &code)) {
    case SETTING_READ:
        return RESULT_OK;
    case SETTING_NO_KEY:
        return FailStep(RESULT_QUIT,
                        "The path to your Veltrin Folder could not be located\nPlease download and install a fresh "
                        "conduit from <" DOWNLOAD_PAGE_ADDRESS ">.",
                        code);
    case SETTING_NOT_READ:
        return FailStep(RESULT_QUIT, "Windows does not know where Veltrin was installed.", code);
    case SETTING_EMPTY:
        return FailStep(RESULT_QUIT, "Veltrin does not seem to be installed correctly. Please re-install it.", code);
    case SETTING_NOT_CLOSED:
        break;
    }
    return FailStep(RESULT_QUIT, "Windows is not letting us move on.", code);
}

// Changes into the application folder, creating it from the root of the
// current drive (the separator alone names it) when it is missing. Its creation gives no notice: the
// empty sub-folders are noticed next.
StepResult EnterAppFolder() {
    if (ChangeFolder(AppFolder) == 0)
        return RESULT_OK;
    ChangeFolder(VELTRIN_PATH_SEPARATOR);
    int error = ErrorOf(MakeFolder(AppFolder));
    if (error == 0)
        error = ErrorOf(ChangeFolder(AppFolder));
    if (error != 0)
        return FailFileStep(RESULT_QUIT, "We're unable to make the application folder.", error, error);
    return RESULT_OK;
}

// Changes into a sub-folder of the current directory, creating it when it is
// missing; its notice goes first into the message, unless a notice is there
// already. A folder made but not entered counts as not made: nothing is ever
// written into the folder above it instead.
StepResult EnterSubFolder(const char *name, const char *notice, const char *failure, bool *repaired) {
    if (ChangeFolder(name) == 0)
        return RESULT_OK;
    if (!*repaired)
        AppendErrorMessage(notice);
    *repaired = true;
    int error = ErrorOf(MakeFolder(name));
    if (error == 0)
        error = ErrorOf(ChangeFolder(name));
    if (error != 0)
        return FailFileStep(RESULT_QUIT, failure, error, error);
    return RESULT_OK;
}

} // namespace

bool DataFolderHolds(const char *name) {
    char folder[PATH_SIZE];
    LONG code = 0;
    char data[PATH_SIZE];
    char path[PATH_SIZE];
    return LoadAppFolder(folder, &code) == SETTING_READ && JoinPath(data, sizeof data, folder, DATA_FOLDER_NAME) &&
           JoinPath(path, sizeof path, data, name) && PathExists(path) == 0;
}

StepResult LocateDesktopFolder(char dataFolder[PATH_SIZE], float *tzHours) {
    *tzHours = StandardOffsetHours();
    SetErrorMessage("");

    char folder[PATH_SIZE];
    if (ReadAppFolder(folder) != RESULT_OK)
        return RESULT_QUIT;
    std::memcpy(AppFolder, folder, PATH_SIZE);
    char data[PATH_SIZE];
    if (!JoinPath(data, sizeof data, AppFolder, DATA_FOLDER_NAME))
        return FailStep(RESULT_QUIT,
                        "The path to your Veltrin Folder is too long: the path of its Data folder must fit in 259 "
                        "characters. Please install Veltrin in a folder with a shorter path.",
                        0);

    // Each folder is cleared of the unfinished files that a stopped run may
    // have left there, before anything in it is looked at; the data folder's
    // are cleared by its one listing (CountDesktopMaps), before any of its
    // files is read.
    bool repaired = false;
    if (EnterAppFolder() != RESULT_OK)
        return RESULT_QUIT;
    RemoveUnfinishedFiles();
    if (EnterSubFolder(IMAGES_FOLDER_NAME, IMAGES_FOLDER_NOTICE, "We're unable to make the images folder.", &repaired) !=
        RESULT_OK)
        return RESULT_QUIT;
    RemoveUnfinishedFiles();

    int missing = 0;
    if (!RepairImages(&missing))
        return FailGathered(RESULT_QUIT);
    if (missing > 0) {
        AppendErrorMessage(IMAGES_NOTICE);
        repaired = true;
    }

    if (int error = ErrorOf(ChangeFolder(AppFolder)))
        return FailFileStep(RESULT_QUIT, "We can't get back into your Veltrin Folder.", error, error);
    if (EnterSubFolder(DATA_FOLDER_NAME, DATA_FOLDER_NOTICE, "We're unable to make the data folder.", &repaired) !=
        RESULT_OK)
        return RESULT_QUIT;

    if (repaired) {
        AppendErrorMessage(FINAL_NOTICE);
        LogNotice(ErrorMessage);
    }
    std::memcpy(dataFolder, data, PATH_SIZE);
    return RESULT_OK;
}
