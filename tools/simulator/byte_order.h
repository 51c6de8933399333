// Numbers as the HotSync protocols carry them: most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef std::vector<unsigned char> Bytes;

inline uint16_t GetWord(const unsigned char *at) { return (uint16_t)(at[0] << 8 | at[1]); }

inline uint32_t GetDWord(const unsigned char *at) {
    return (uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | at[3];
}

inline void AppendWord(Bytes *bytes, uint16_t value) {
    bytes->push_back((unsigned char)(value >> 8));
    bytes->push_back((unsigned char)value);
}

inline void AppendDWord(Bytes *bytes, uint32_t value) {
    AppendWord(bytes, (uint16_t)(value >> 16));
    AppendWord(bytes, (uint16_t)value);
}

inline void PutWord(unsigned char *at, uint16_t value) {
    at[0] = (unsigned char)(value >> 8);
    at[1] = (unsigned char)value;
}

inline void PutDWord(unsigned char *at, uint32_t value) {
    PutWord(at, (uint16_t)(value >> 16));
    PutWord(at + 2, (uint16_t)value);
}
