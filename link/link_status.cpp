// The link's statuses in words.
#include "link/link_status.h"

const char *LinkStatusText(LinkStatus status) {
    switch (status) {
    case LINK_OK: return "no error";
    case LINK_TIMED_OUT: return "the handheld did not answer in time";
    case LINK_CLOSED: return "the connection was closed";
    case LINK_STOPPED: return "the HotSync was interrupted on this computer";
    case LINK_FAILED: return "the connection failed";
    case LINK_NO_ACK: return "the handheld did not acknowledge what was sent";
    case LINK_ABORTED: return "the handheld broke off the connection";
    case LINK_TOO_LARGE: return "the handheld announced a message longer than the protocol allows";
    case LINK_GARBLED: return "the handheld's message was garbled";
    case LINK_GARBLED_ANSWER: return "the handheld's answer was garbled";
    case LINK_OTHER_ANSWER: return "the handheld answered another request";
    case LINK_UNKNOWN_VERSION:
        return "the handheld speaks a version of the serial connection protocol that this program does not know";
    case LINK_SPEED_REFUSED: return "the serial port could not be switched to the agreed speed";
    case LINK_NO_HOTSYNC: return "the connection ended before a HotSync began";
    case LINK_WAIT_OVER: return "no HotSync began in time";
    case LINK_REPLACED: return "another connection came while this one had begun no HotSync";
    case LINK_DEVICE_GONE: return "the handheld left the USB bus";
    case LINK_STALLED: return "the handheld refused a transfer (its endpoint stalled)";
    }
    return "the connection failed";
}
