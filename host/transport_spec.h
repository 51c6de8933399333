// The TRANSPORT of "veltrin-sync --listen TRANSPORT": how the handheld
// connects for a live HotSync.
#pragma once

#include <cstdint>
#include <string>

enum class TransportKind {
    SerialTcp, // a handheld's serial port carried over TCP, as emulators offer it
    Network,   // a network HotSync
    Serial,    // a cradle or cable on a serial port
};

const uint16_t SERIAL_TCP_PORT = 6416;
const uint16_t NETWORK_PORT = 14238;
const uint32_t DEFAULT_MAX_BAUD = 115200;

struct TransportSpec {
    TransportKind kind;
    uint16_t port;    // the TCP transports
    std::string device; // serial
    uint32_t maxBaud; // serial: the fastest speed to agree on
};

// Reads "serial-tcp[:PORT]", "net[:PORT]" or "serial:DEVICE[@BAUD]"; false,
// with the reason, when text is none of them.
bool ParseTransport(const std::string &text, TransportSpec *spec, std::string *error);

// "serial-tcp", "net" or "serial", as messages name them.
const char *TransportName(TransportKind kind);
