// One end of a socket pair as a USB handheld's pair of bulk endpoints, for
// the USB bridge in the live tests and in its benchmark: an IN transfer ends
// with what has come (the other end sends each message whole, as a handheld
// ends it on a short packet), an OUT transfer carries at most what libusb
// puts in one; the other end's hanging up is the handheld leaving the bus.
#pragma once

#include "link/usb/usb_transport.h"

#include <cstddef>

// The most libusb puts in one bulk OUT transfer of a long write.
const size_t LIBRARY_OUT_LIMIT = 16384;

// The endpoints over the socket *fd, which must outlive them.
UsbTransport SocketUsbEndpoints(int *fd);
