// Writing the backup folder with the handheld maker's database writer: the
// database's head from the records' entries, then their data copied from the
// record file; each file under its unfinished name, flushed, then renamed.
#include "handheld_backup.h"

#include "platform/posix/sync/palm_database.h"
#include "tools/palm_database_writer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

const char DATABASE_FILE[] = "VeltrinDB.pdb";
const char PREFERENCES_FILE[] = "Saved Preferences.prc";
const char UNFINISHED[] = ".unfinished";

// A record's attribute byte in the file: the flags, then the category, or for
// a deleted record whether it is archived. A handheld may report an archived
// record as archived alone; in the file only a deleted record can say so, as
// the handheld keeps it (deleted, its data kept for the archive).
uint8_t FileAttributes(const LiveRecord &record) {
    uint8_t flags = record.attributes & PALM_RECORD_FLAGS;
    if ((record.attributes & PALM_RECORD_ARCHIVED) != 0)
        return flags | PALM_RECORD_DELETED | PALM_RECORD_ARCHIVED;
    if ((record.attributes & PALM_RECORD_DELETED) != 0)
        return flags;
    return flags | (record.category & PALM_RECORD_CATEGORY);
}

bool Failed(const std::string &what, const std::string &path, std::string *error) {
    *error = "cannot " + what + " " + path + ": " + std::strerror(errno);
    return false;
}

// One file of the backup while it is written: under its unfinished name.
struct BackupFile {
    std::string path;       // the final name
    std::string unfinished; // the name it is written under
    FILE *stream = nullptr;
};

bool OpenBackupFile(const std::string &folder, const char *name, BackupFile *file, std::string *error) {
    file->path = folder + "/" + name;
    file->unfinished = file->path + UNFINISHED;
    file->stream = std::fopen(file->unfinished.c_str(), "wb");
    return file->stream != nullptr || Failed("write", file->unfinished, error);
}

// The bytes, then the file closed once it is on the disk itself.
bool CloseBackupFile(BackupFile *file, std::string *error) {
    bool written = std::fflush(file->stream) == 0 && fsync(fileno(file->stream)) == 0;
    int reason = errno;
    bool closed = std::fclose(file->stream) == 0;
    file->stream = nullptr;
    if (!written)
        errno = reason;
    return (written && closed) || Failed("write", file->unfinished, error);
}

bool Put(BackupFile *file, const void *bytes, size_t size, std::string *error) {
    return size == 0 || std::fwrite(bytes, 1, size, file->stream) == size || Failed("write", file->unfinished, error);
}

// Copies a record's data from the record file into the database file.
bool CopyRecord(FILE *records, const LiveRecord &record, BackupFile *file, std::string *error) {
    std::vector<unsigned char> data(record.dataSize);
    if (record.dataSize > 0 && pread(fileno(records), data.data(), data.size(), (off_t)record.dataAt) !=
                                   (ssize_t)data.size())
        return Failed("read back the records kept in", "the backup folder", error);
    return Put(file, data.data(), data.size(), error);
}

bool WriteDatabase(const HandheldBackup &backup, const LiveCapture &capture, BackupFile *file, std::string *error) {
    if (capture.recordFileFailed || std::fflush(backup.records) != 0)
        return Failed("keep the records read in", backup.folder, error);
    std::vector<PalmRecordEntry> entries;
    for (const auto &indexed : capture.records)
        entries.push_back(PalmRecordEntry{indexed.second.dataSize, FileAttributes(indexed.second), indexed.second.uniqueId});
    if (!OpenBackupFile(backup.folder, DATABASE_FILE, file, error))
        return false;
    Bytes head = MakeRecordDatabaseHead(capture.databaseName, "DATA", "Velt", entries);
    if (!Put(file, head.data(), head.size(), error))
        return false;
    for (const auto &indexed : capture.records)
        if (!CopyRecord(backup.records, indexed.second, file, error))
            return false;
    return CloseBackupFile(file, error);
}

bool WritePreferences(const HandheldBackup &backup, const LiveCapture &capture, BackupFile *file, std::string *error) {
    PalmResource preference{{(char)(capture.preferenceCreator >> 24), (char)(capture.preferenceCreator >> 16),
                             (char)(capture.preferenceCreator >> 8), (char)capture.preferenceCreator},
                            capture.preferenceId,
                            {(unsigned char)(capture.preferenceVersion >> 8), (unsigned char)capture.preferenceVersion}};
    preference.data.insert(preference.data.end(), capture.preference.begin(), capture.preference.end());
    Bytes database = MakeResourceDatabase("Saved Preferences", "sprf", "psys", {preference});
    return OpenBackupFile(backup.folder, PREFERENCES_FILE, file, error) &&
           Put(file, database.data(), database.size(), error) && CloseBackupFile(file, error);
}

// The files written take the place of those of before; a file of before
// that this HotSync did not read goes.
bool PutInPlace(const HandheldBackup &backup, const BackupFile files[2], std::string *error) {
    const char *const names[2] = {DATABASE_FILE, PREFERENCES_FILE};
    for (int i = 0; i < 2; ++i) {
        std::string path = backup.folder + "/" + names[i];
        bool placed = files[i].unfinished.empty() ? (std::remove(path.c_str()) == 0 || errno == ENOENT)
                                                  : std::rename(files[i].unfinished.c_str(), path.c_str()) == 0;
        if (!placed)
            return Failed("put in place", path, error);
    }
    int folder = open(backup.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool flushed = folder >= 0 && fsync(folder) == 0;
    if (folder >= 0)
        close(folder);
    return flushed || Failed("flush", backup.folder, error);
}

void RemoveUnfinished(BackupFile files[2]) {
    for (int i = 0; i < 2; ++i) {
        if (files[i].stream != nullptr)
            std::fclose(files[i].stream);
        if (!files[i].unfinished.empty())
            std::remove(files[i].unfinished.c_str());
    }
}

} // namespace

bool StartHandheldBackup(const std::string &folder, HandheldBackup *backup, std::string *error) {
    backup->folder = folder;
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        *error = "cannot make the backup folder " + folder + ": " + failure.message();
        return false;
    }
    // An unnamed file: gone with the program, however it ends.
    std::string name = folder + "/.VeltrinDB.pdb.records-XXXXXX";
    int descriptor = mkostemp(&name[0], O_CLOEXEC);
    if (descriptor < 0)
        return Failed("keep the records read in", folder, error);
    unlink(name.c_str());
    backup->records = fdopen(descriptor, "w+b");
    if (backup->records == nullptr) {
        close(descriptor);
        return Failed("keep the records read in", folder, error);
    }
    return true;
}

bool FinishHandheldBackup(HandheldBackup *backup, const LiveCapture &capture, std::string *error) {
    BackupFile files[2];
    bool written = (capture.databaseName.empty() || WriteDatabase(*backup, capture, &files[0], error)) &&
                   (!capture.preferenceRead || WritePreferences(*backup, capture, &files[1], error)) &&
                   PutInPlace(*backup, files, error);
    if (!written)
        RemoveUnfinished(files);
    AbandonHandheldBackup(backup);
    return written;
}

void AbandonHandheldBackup(HandheldBackup *backup) {
    if (backup->records != nullptr)
        std::fclose(backup->records);
    backup->records = nullptr;
}
