// The TRANSPORT of "veltrin-sync --listen TRANSPORT": how the handheld
// connects for a live HotSync.
#pragma once

#include <cstdint>
#include <string>

enum class TransportKind {
    SerialTcp, // a handheld's serial port carried over TCP, as emulators offer it
    Network,   // a network HotSync
    Serial,    // a cradle or cable on a serial port
    Usb,       // a cradle or cable on USB
};

const uint16_t SERIAL_TCP_PORT = 6416;
const uint16_t NETWORK_PORT = 14238;
const uint32_t DEFAULT_MAX_BAUD = 115200;

struct ListenTransport {
    TransportKind kind;
    uint16_t port;    // the TCP transports
    std::string device; // serial
    uint32_t maxBaud; // serial: the fastest speed to agree on
    uint16_t usbVendor = 0;  // usb: the one handheld to take; 0 for every known one
    uint16_t usbProduct = 0;
};

// Reads "serial-tcp[:PORT]", "net[:PORT]", "serial:DEVICE[@BAUD]" or
// "usb[:VENDOR:PRODUCT]" (four hexadecimal digits each); false,
// with the reason, when text is none of them.
bool ParseTransport(const std::string &text, ListenTransport *transport, std::string *error);

// "serial-tcp", "net", "serial" or "usb", as messages name them.
const char *TransportName(TransportKind kind);
