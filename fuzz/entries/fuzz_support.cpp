// The scratch folder and the input reader of the fuzz targets.
#include "fuzz/entries/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

const char MEMORY_FOLDER[] = "/dev/shm";

void RemoveScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
}

// In memory where the system has a folder there, so that the files written
// for every input never wait for a disk.
std::string ScratchParent() {
    std::error_code failed;
    if (std::filesystem::is_directory(MEMORY_FOLDER, failed) && access(MEMORY_FOLDER, W_OK) == 0)
        return MEMORY_FOLDER;
    return std::filesystem::temp_directory_path().string();
}

std::string MakeScratchFolder() {
    std::string pattern = ScratchParent() + "/veltrin-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("veltrin fuzz: no scratch folder");
        std::abort();
    }
    return pattern;
}

} // namespace

const std::string &ScratchFolder() {
    static const std::string folder = MakeScratchFolder();
    static const bool removedAtExit = std::atexit(RemoveScratchFolder) == 0;
    (void)removedAtExit;
    return folder;
}

namespace {

std::string &FolderLeft() {
    static std::string folder;
    return folder;
}

void ChangeFolderOrStop(const std::string &folder) {
    if (chdir(folder.c_str()) != 0) {
        std::perror(("veltrin fuzz: cannot change to " + folder).c_str());
        std::abort();
    }
}

} // namespace

void EnterScratchFolder() {
    FolderLeft() = std::filesystem::current_path().string();
    ChangeFolderOrStop(ScratchFolder());
}

void LeaveScratchFolder() { ChangeFolderOrStop(FolderLeft()); }

bool WriteScratchFile(const std::string &name, const uint8_t *data, size_t size) {
    FILE *file = std::fopen((ScratchFolder() + "/" + name).c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

FuzzInput StartFuzzInput(const uint8_t *data, size_t size) { return FuzzInput{data, size, 0}; }

bool FuzzInputLeft(const FuzzInput *input) { return input->at < input->size; }

uint8_t TakeByte(FuzzInput *input) { return FuzzInputLeft(input) ? input->data[input->at++] : 0; }

uint16_t TakeWord(FuzzInput *input) {
    uint16_t high = TakeByte(input);
    return (uint16_t)(high << 8 | TakeByte(input));
}

uint32_t TakeDWord(FuzzInput *input) {
    uint32_t high = TakeWord(input);
    return high << 16 | TakeWord(input);
}

void TakeText(FuzzInput *input, char *text, size_t limit) {
    size_t length = 0;
    while (length < limit && FuzzInputLeft(input)) {
        uint8_t byte = TakeByte(input);
        if (byte == 0)
            break;
        text[length++] = (char)byte;
    }
    text[length] = '\0';
}
