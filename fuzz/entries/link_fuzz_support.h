// What the fuzz targets of the HotSync protocols share: the input as all a
// handheld sends on a connection. It lies waiting in one end of a socket pair,
// whose handheld side is then shut for writing, so that the desktop reads the
// input and then the end of the connection without waiting; what the desktop
// answers goes into the socket's buffer.
#pragma once

#include "platform/posix/link/byte_stream.h"
#include "platform/posix/link/link_timing.h"

#include <cstddef>
#include <cstdint>

struct FuzzConnection {
    ByteStream desktop;
    int handheld = -1;
};

// False when the socket pair cannot be made.
bool OpenFuzzConnection(const uint8_t *data, size_t size, FuzzConnection *connection);
void CloseFuzzConnection(FuzzConnection *connection);

// Time-outs of a few milliseconds: the input is all there, so a wait only
// comes when the desktop waits for what the handheld never sends.
LinkTiming FuzzLinkTiming(void);
