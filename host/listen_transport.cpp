// Reading the transport of --listen.
#include "listen_transport.h"

#include "link/serial_port.h"

#include <cstdlib>

namespace {

// A whole decimal number from 1 to highest.
bool ParseNumber(const std::string &text, unsigned long highest, unsigned long *number) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return false;
    *number = std::strtoul(text.c_str(), nullptr, 10);
    return *number >= 1 && *number <= highest;
}

bool ParsePort(const std::string &name, const std::string &rest, uint16_t fallback, ListenTransport *transport,
               std::string *error) {
    transport->port = fallback;
    if (rest.empty())
        return true;
    unsigned long port = 0;
    if (rest[0] != ':' || !ParseNumber(rest.substr(1), 65535, &port)) {
        *error = "--listen " + name + " takes a port from 1 to 65535 after a colon, not \"" + rest + "\"";
        return false;
    }
    transport->port = (uint16_t)port;
    return true;
}

bool ParseSerial(const std::string &rest, ListenTransport *transport, std::string *error) {
    size_t at = rest.rfind('@');
    transport->device = rest.substr(0, at);
    transport->maxBaud = DEFAULT_MAX_BAUD;
    if (transport->device.empty()) {
        *error = "--listen serial: names the serial port, as in serial:/dev/ttyUSB0";
        return false;
    }
    if (at == std::string::npos)
        return true;
    unsigned long baud = 0;
    if (!ParseNumber(rest.substr(at + 1), 4000000, &baud) || !IsSerialSpeed((uint32_t)baud)) {
        *error = "--listen serial: the speed after @ is one of 9600, 19200, 38400, 57600, 115200 and 230400, not \"" +
                 rest.substr(at + 1) + "\"";
        return false;
    }
    transport->maxBaud = (uint32_t)baud;
    return true;
}

// Four hexadecimal digits.
bool ParseUsbId(const std::string &text, uint16_t *id) {
    if (text.size() != 4 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *id = (uint16_t)std::strtoul(text.c_str(), nullptr, 16);
    return true;
}

bool ParseUsb(const std::string &rest, ListenTransport *transport, std::string *error) {
    if (rest.empty())
        return true;
    size_t colon = rest.find(':', 1);
    if (rest[0] != ':' || colon == std::string::npos || !ParseUsbId(rest.substr(1, colon - 1), &transport->usbVendor) ||
        !ParseUsbId(rest.substr(colon + 1), &transport->usbProduct) || transport->usbVendor == 0) {
        *error = "--listen usb takes the vendor and product ids of one handheld, as in usb:0830:0002, not \"usb" +
                 rest + "\"";
        return false;
    }
    return true;
}

} // namespace

bool ParseTransport(const std::string &text, ListenTransport *transport, std::string *error) {
    transport->port = 0;
    transport->maxBaud = DEFAULT_MAX_BAUD;
    if (text.rfind("serial-tcp", 0) == 0) {
        transport->kind = TransportKind::SerialTcp;
        return ParsePort("serial-tcp", text.substr(10), SERIAL_TCP_PORT, transport, error);
    }
    if (text.rfind("net", 0) == 0) {
        transport->kind = TransportKind::Network;
        return ParsePort("net", text.substr(3), NETWORK_PORT, transport, error);
    }
    if (text.rfind("serial:", 0) == 0) {
        transport->kind = TransportKind::Serial;
        return ParseSerial(text.substr(7), transport, error);
    }
    if (text == "usb" || text.rfind("usb:", 0) == 0) {
        transport->kind = TransportKind::Usb;
        return ParseUsb(text.substr(3), transport, error);
    }
    *error = "--listen takes usb[:VENDOR:PRODUCT], serial-tcp[:PORT], net[:PORT] or serial:DEVICE[@BAUD], not \"" +
             text + "\"";
    return false;
}

const char *TransportName(TransportKind kind) {
    switch (kind) {
    case TransportKind::SerialTcp: return "serial-tcp";
    case TransportKind::Network: return "net";
    case TransportKind::Serial: return "serial";
    case TransportKind::Usb: return "usb";
    }
    return "serial";
}
