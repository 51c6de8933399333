// What the fuzz targets share: a scratch folder for the files the conduit
// writes and reads, and a reader that takes texts and numbers off an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A folder of this process in /dev/shm (or, without it, under the temporary
// folder), made on first use and removed when the process ends.
const std::string &ScratchFolder();
// Makes the scratch folder the current directory, as the data folder is
// during a run, so that the conduit's bare file names land there; leaving it
// goes back to the folder that was current before (where the fuzzer keeps
// its corpus).
void EnterScratchFolder();
void LeaveScratchFolder();
// Writes the bytes as the file of that name in the scratch folder; false
// when that fails.
bool WriteScratchFile(const std::string &name, const uint8_t *data, size_t size);

// Reads an input from its start. Past its end every byte reads as 0.
struct FuzzInput {
    const uint8_t *data;
    size_t size;
    size_t at;
};

FuzzInput StartFuzzInput(const uint8_t *data, size_t size);
bool FuzzInputLeft(const FuzzInput *input);
uint8_t TakeByte(FuzzInput *input);
uint16_t TakeWord(FuzzInput *input);
uint32_t TakeDWord(FuzzInput *input);
// The bytes up to the next NUL (which is taken too), at most limit of them,
// into text with a NUL after them; text holds limit + 1 bytes.
void TakeText(FuzzInput *input, char *text, size_t limit);
