// The wait for a handheld on each transport, and the loop of HotSyncs.
#include "live_listener.h"

#include "host_session.h"
#include "interruption.h"
#include "link_timing_setting.h"
#include "live_session.h"
#include "peer_notices.h"
#include "listen_transport.h"

#include "link/framing_choice.h"
#include "link/link_stop.h"
#include "link/serial_port.h"
#include "link/tcp_listener.h"
#include "link/usb/usb_bridge.h"
#include "link/usb/usb_handheld.h"
#include "link/wakeup_listener.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Arrival {
    HotSync,
    Refused,     // a handheld whose HotSync could not begin
    WaitOver,
    Interrupted,
    Failed,      // the transport itself: nothing more can come
};

// What is waited on: a listener and its current connection (and for a
// network HotSync the wake-ups beside it), a serial port, or the USB bus and
// the handheld on it.
struct Waiting {
    ListenTransport transport;
    SyncOptions options;
    TcpListener listener;
    WakeUpListener wakeUps; // fd -1 when there is none
    PeerNotices notices;    // the peers refused or ignored that were named
    UsbWatch *usb = nullptr;
    UsbHandheld *handheld = nullptr; // set up, its endpoints bridged to the stream
    UsbBridge bridge;
    ByteStream stream;     // the connection, the port or the bridge's end; fd -1 when there is none
    std::string peer;      // who is connected, for messages
    std::string where;     // "serial-tcp 127.0.0.1:6416", as messages name it
    LinkTiming timing;
    bool carriedHotSync = false; // the connection has carried a HotSync: its end is no news
    std::string refusal;   // why the HotSync that arrived refused could not begin
};

void Notice(const Waiting &waiting, const std::string &text) {
    if (!waiting.options.quiet)
        PrintMessage(text);
}

// "a connection from 127.0.0.1:40112", "the handheld Palm m505 (0830:0002) on USB bus 1 device 2"
std::string Who(const Waiting &waiting) {
    return (waiting.transport.kind == TransportKind::Usb ? "the handheld " : "a connection from ") + waiting.peer;
}

Deadline WaitDeadline(const SyncOptions &options) {
    return options.waitSeconds >= 0 ? DeadlineAfter(options.waitSeconds * 1000) : NO_DEADLINE;
}

void SayWaiting(const Waiting &waiting) {
    if (!waiting.options.quiet)
        std::fprintf(stderr, "Waiting for a HotSync on %s ... press the HotSync button\n", waiting.where.c_str());
}

// Told by the stream of each handheld that connected while a HotSync was in progress.
void TellTurnedAway(const std::string &peer) {
    PrintMessage("turned away a connection from " + peer + ": a HotSync is in progress");
}

// A handheld's network HotSync wakes the desktop on the UDP port below its
// TCP port first. Without that port the HotSync still comes, a few seconds
// later, so a port that cannot be had is only warned of.
void OpenWakeUps(Waiting *waiting) {
    if (waiting->transport.kind != TransportKind::Network || waiting->transport.port < 2)
        return;
    std::string error;
    if (!OpenWakeUpListener(waiting->listener.fd, (uint16_t)(waiting->transport.port - 1), &waiting->wakeUps, &error))
        Notice(*waiting, "warning: " + error + "; a handheld then waits about 5 seconds before it connects");
}

bool OpenTransport(Waiting *waiting) {
    std::string error;
    if (waiting->transport.kind == TransportKind::Usb) {
        UsbFilter filter;
        filter.vendor = waiting->transport.usbVendor;
        filter.product = waiting->transport.usbProduct;
        waiting->where = "USB";
        if (filter.vendor != 0) {
            char ids[16];
            std::snprintf(ids, sizeof ids, " %04x:%04x", filter.vendor, filter.product);
            waiting->where += ids;
        }
        if (OpenUsbWatch(filter, &waiting->usb, &error))
            return true;
    } else if (waiting->transport.kind == TransportKind::Serial) {
        waiting->where = "serial " + waiting->transport.device;
        waiting->peer = waiting->transport.device;
        if (OpenSerialPort(waiting->transport.device, &waiting->stream, &error))
            return true;
    } else {
        if (OpenTcpListener(waiting->options.bind, waiting->transport.port, &waiting->listener, &error)) {
            waiting->where = std::string(TransportName(waiting->transport.kind)) + " " + waiting->listener.address;
            waiting->listener.allowed = waiting->options.allowed;
            OpenWakeUps(waiting);
            return true;
        }
    }
    PrintMessage(error);
    return false;
}

// Answers the wake-ups waiting, naming once each address whose datagrams
// were not answered.
void ServeWakeUps(Waiting *waiting) {
    std::vector<IgnoredDatagram> ignored;
    AnswerWakeUps(&waiting->wakeUps, waiting->listener.allowed, &ignored);
    for (const IgnoredDatagram &datagram : ignored)
        TellOncePerPeer(&waiting->notices, datagram.peer,
                        datagram.outsideAllowList
                            ? "ignored a wake-up from " + datagram.peer + ", an address --allow does not take" +
                                  " (said once per address)"
                            : "ignored a datagram from " + datagram.peer + " on " + waiting->wakeUps.address + ": " +
                                  datagram.why + " (said once per address)");
}

// How the connection ends: the HotSync reached its end (a handheld that
// leaves the bus then does what handhelds do), or not (its leaving, or a
// refused transfer, is what went wrong, and is told).
enum class Ending { Finished, Broken };

// Lets the USB handheld go: the bridge ended, the device closed. With more
// HotSyncs to come, the wait lasts until this one has left the bus, so that
// it is not taken again.
void LetUsbHandheldGo(Waiting *waiting, bool waitToLeave, Ending ending) {
    if (waiting->handheld == nullptr)
        return;
    StopUsbBridge(&waiting->bridge);
    LinkStatus ended = waiting->bridge.ended;
    if (ended != LINK_OK && ending == Ending::Broken)
        PrintMessage("the handheld " + UsbHandheldName(waiting->handheld) + ": " + LinkStatusText(ended));
    CloseUsbHandheld(waiting->handheld);
    if (waitToLeave) {
        Notice(*waiting, "waiting for the handheld to leave the USB bus");
        WaitForUsbHandheldToLeave(waiting->usb, waiting->handheld, WaitDeadline(waiting->options));
    }
    FreeUsbHandheld(waiting->handheld);
    waiting->handheld = nullptr;
}

void HangUp(Waiting *waiting, Ending ending = Ending::Broken) {
    if (waiting->transport.kind != TransportKind::Serial)
        CloseByteStream(&waiting->stream);
    LetUsbHandheldGo(waiting, waiting->options.keepListening && !LinkStopRequested(), ending);
}

// Waits for a handheld on the USB bus and sets it up, until one is ready
// for its HotSync; one that cannot be used is told about (and, when more
// may come, waited past once it has left).
Arrival ConnectUsb(Waiting *waiting, Deadline deadline) {
    while (true) {
        std::string message;
        switch (WaitForUsbHandheld(waiting->usb, deadline, &waiting->handheld, &message)) {
        case UsbArrival::Arrived: break;
        case UsbArrival::WaitOver: return Arrival::WaitOver;
        case UsbArrival::Stopped: return Arrival::Interrupted;
        case UsbArrival::Failed:
            PrintMessage("cannot watch the USB bus: " + message);
            return Arrival::Failed;
        }
        waiting->peer = UsbHandheldName(waiting->handheld);
        waiting->carriedHotSync = false;
        UsbSetUp setUp = SetUpUsbHandheld(waiting->handheld, &message);
        if (setUp == UsbSetUp::Ready) {
            for (const std::string &note : UsbHandheldNotes(waiting->handheld))
                Notice(*waiting, waiting->peer + ": " + note);
            int linkFd = -1;
            if (!StartUsbBridge(&waiting->bridge, UsbHandheldTransport(waiting->handheld), &linkFd, &message) ||
                !AttachByteStream(linkFd, &waiting->stream)) {
                PrintMessage(message);
                LetUsbHandheldGo(waiting, false, Ending::Broken);
                return Arrival::Failed;
            }
            return Arrival::HotSync;
        }
        if (setUp == UsbSetUp::Gone) {
            Notice(*waiting, message);
            FreeUsbHandheld(waiting->handheld);
            waiting->handheld = nullptr;
            continue;
        }
        waiting->refusal = message;
        LetUsbHandheldGo(waiting, waiting->options.keepListening, Ending::Broken);
        return Arrival::Refused;
    }
}

// A connection just taken: the others that come wait behind it for a few
// seconds, then take its place while it has begun no HotSync; once it has,
// they are turned away.
void TakeConnection(Waiting *waiting) {
    waiting->carriedHotSync = false;
    waiting->stream.turnAwayFd = waiting->listener.fd;
    waiting->stream.turnedAway = waiting->options.quiet ? nullptr : TellTurnedAway;
    waiting->stream.turnAwayTold = &waiting->listener.allowed;
    waiting->stream.replaceableAt = DeadlineAfter(waiting->timing.replaceAfterMs);
}

void TellRefused(Waiting *waiting, const std::string &peer) {
    TellOncePerPeer(&waiting->notices, peer,
                    "refused a connection from " + peer + ", an address --allow does not take (said once per address)");
}

// A connection came while the one taken had begun no HotSync: it takes that
// one's place. One that --allow refuses leaves the place to the one taken,
// for another few seconds.
void Replace(Waiting *waiting) {
    ByteStream next;
    std::string peer;
    switch (AcceptTcpConnection(&waiting->listener, DeadlineAfter(0), &next, &peer)) {
    case ACCEPTED:
        Notice(*waiting, "a connection from " + waiting->peer + " had begun no HotSync when one from " + peer +
                             " came; it was closed, and the new one taken");
        CloseByteStream(&waiting->stream);
        waiting->stream = next;
        waiting->peer = peer;
        TakeConnection(waiting);
        return;
    case ACCEPT_REFUSED: TellRefused(waiting, peer); break;
    default: break;
    }
    waiting->stream.replaceableAt = DeadlineAfter(waiting->timing.replaceAfterMs);
}

// Waits for a connection on the listener or a handheld on USB; the serial
// port is always there.
Arrival Connect(Waiting *waiting, Deadline deadline) {
    if (waiting->stream.fd >= 0)
        return Arrival::HotSync;
    if (waiting->transport.kind == TransportKind::Usb)
        return ConnectUsb(waiting, deadline);
    while (true) {
        switch (AcceptTcpConnection(&waiting->listener, deadline, &waiting->stream, &waiting->peer,
                                    waiting->wakeUps.fd)) {
        case ACCEPTED:
            TakeConnection(waiting);
            return Arrival::HotSync;
        case ACCEPT_REFUSED:
            TellRefused(waiting, waiting->peer);
            break;
        case ACCEPT_OTHER_READY: ServeWakeUps(waiting); break;
        case ACCEPT_TIMED_OUT: return Arrival::WaitOver;
        case ACCEPT_STOPPED: return Arrival::Interrupted;
        case ACCEPT_FAILED:
            PrintMessage("cannot take a connection on " + waiting->where + ": " + std::strerror(errno));
            return Arrival::Failed;
        }
    }
}

// The stack the connection speaks: fixed for the TCP transports; on USB and
// on a serial port (the kernel's USB serial port carries either) told by the
// handheld's first byte. A serial port whose first byte is neither is taken
// as the serial stack, which passes over line noise.
LinkFraming FramingOf(Waiting *waiting, Deadline deadline, LinkStatus *status) {
    *status = LINK_OK;
    if (waiting->transport.kind == TransportKind::Network)
        return LinkFraming::NetSync;
    if (waiting->transport.kind == TransportKind::SerialTcp)
        return LinkFraming::Serial;
    uint8_t first = 0;
    *status = PeekByte(&waiting->stream, &first, deadline);
    LinkFraming framing = *status == LINK_OK ? FramingOfFirstByte(first) : LinkFraming::Unknown;
    if (waiting->transport.kind == TransportKind::Serial)
        return framing == LinkFraming::NetSync ? framing : LinkFraming::Serial;
    if (*status == LINK_OK && framing == LinkFraming::Unknown)
        PrintMessage("the handheld " + waiting->peer + " began with a byte of neither HotSync protocol (" +
                     std::to_string(first) + "); it was let go");
    else if (*status == LINK_OK)
        Notice(*waiting, waiting->peer + " speaks the " + LinkFramingName(framing) +
                             " protocol (its kind is known for " + UsbHandheldStackHint(waiting->handheld) + ")");
    return framing;
}

// The link's opening on the stack the connection speaks.
LinkStatus OpenLink(Waiting *waiting, DlpLink *link, Deadline deadline) {
    bool network = waiting->transport.kind == TransportKind::Network;
    Deadline opening = network || waiting->transport.kind == TransportKind::Usb
                           ? EarlierDeadline(deadline, DeadlineAfter(waiting->timing.openingTimeoutMs))
                           : deadline;
    LinkStatus peeked;
    LinkFraming framing = FramingOf(waiting, opening, &peeked);
    if (peeked == LINK_TIMED_OUT)
        return LINK_WAIT_OVER;
    if (peeked == LINK_STOPPED)
        return LINK_STOPPED;
    if (peeked != LINK_OK || framing == LinkFraming::Unknown)
        return LINK_NO_HOTSYNC;
    if (framing == LinkFraming::NetSync)
        return OpenNetworkLink(link, &waiting->stream, waiting->timing, opening);
    return OpenSerialLink(link, &waiting->stream, waiting->timing, waiting->transport.maxBaud,
                          waiting->transport.kind == TransportKind::Serial, deadline);
}

// The transport's opening on the connection or port, until a HotSync begins
// on it; connections that go before one begins are noted and waited past.
Arrival AwaitHotSync(Waiting *waiting, DlpLink *link, Deadline deadline) {
    while (true) {
        Arrival connected = Connect(waiting, deadline);
        if (connected != Arrival::HotSync)
            return connected;
        switch (OpenLink(waiting, link, deadline)) {
        case LINK_OK: return Arrival::HotSync;
        case LINK_STOPPED: return Arrival::Interrupted;
        case LINK_REPLACED:
            Replace(waiting);
            continue;
        case LINK_NO_HOTSYNC:
            if (waiting->transport.kind == TransportKind::Serial) {
                PrintMessage("the serial port " + waiting->transport.device + " was closed");
                return Arrival::Failed;
            }
            // An emulator closes the connection that carried its HotSync;
            // only one that ends before any HotSync is worth a word.
            if (!waiting->carriedHotSync)
                Notice(*waiting, Who(*waiting) + " ended before a HotSync began");
            break;
        case LINK_WAIT_OVER:
            if (MonotonicMilliseconds() >= deadline)
                return Arrival::WaitOver;
            Notice(*waiting, Who(*waiting) + " began no HotSync; it was let go");
            break;
        default:
            waiting->refusal = "a HotSync from " + waiting->peer + " could not begin: " + link->failure;
            HangUp(waiting);
            return Arrival::Refused;
        }
        HangUp(waiting);
    }
}

// After a HotSync: a network HotSync's connection is closed; over a serial
// link the next one starts at 9600 baud on the same line, unless the link
// failed and its state is unknown.
void AfterHotSync(Waiting *waiting, const DlpLink &link) {
    waiting->carriedHotSync = true;
    bool failed = link.status != LINK_OK;
    if (waiting->transport.kind == TransportKind::Network || waiting->transport.kind == TransportKind::Usb ||
        (failed && waiting->transport.kind == TransportKind::SerialTcp)) {
        HangUp(waiting, failed ? Ending::Broken : Ending::Finished);
        return;
    }
    // A port whose speed never changed keeps it. A pseudo-terminal whose other
    // side has gone refuses any change (EIO): nothing is wrong, and no HotSync
    // can come on it until a program opens that side again, at 9600 baud.
    std::string error;
    if (waiting->transport.kind == TransportKind::Serial && link.baud != SERIAL_START_BAUD &&
        !SetSerialSpeed(&waiting->stream, SERIAL_START_BAUD, &error)) {
        int reason = errno;
        if (reason != EIO)
            Notice(*waiting, error);
    }
}

// How the handheld is connected, for the message that names it.
std::string Connection(const Waiting &waiting, const DlpLink &link) {
    if (waiting.transport.kind == TransportKind::Usb)
        return waiting.peer;
    std::string connection = waiting.where;
    if (waiting.transport.kind != TransportKind::Serial)
        connection += " from " + waiting.peer;
    if (link.baud != 0)
        connection += " at " + std::to_string(link.baud) + " baud";
    return connection;
}

std::string Seconds(int seconds) { return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"); }

// The wait of the program, for the step before an interrupted HotSync ends it.
Waiting *programWaiting = nullptr;

// Lets the handheld go (a USB handheld's last bytes passed on) and closes
// the transport.
void EndWaiting(Waiting *waiting) {
    waiting->options.keepListening = false;
    HangUp(waiting, Ending::Finished);
    CloseUsbWatch(waiting->usb);
    waiting->usb = nullptr;
}

void EndProgramWaiting(void) { EndWaiting(programWaiting); }

// The HotSyncs, one after the other while --keep-listening says so.
int ServeHotSyncs(Waiting *waiting, HostSession *session) {
    const SyncOptions &options = waiting->options;
    int worst = EXIT_SUCCESS;
    int synced = 0; // HotSyncs that count for the exit status
    while (true) {
        SayWaiting(*waiting);
        DlpLink link;
        Arrival arrival = AwaitHotSync(waiting, &link, WaitDeadline(options));
        if (arrival == Arrival::WaitOver) {
            PrintMessage("no handheld began a HotSync on " + waiting->where + " within " +
                         Seconds(options.waitSeconds));
            return synced > 0 ? worst : EXIT_FAILURE;
        }
        if (arrival == Arrival::Interrupted)
            return options.keepListening ? worst : EXIT_FAILURE;
        if (arrival == Arrival::Failed)
            return EXIT_FAILURE;
        if (!StartNextSession(session))
            return EXIT_FAILURE;
        if (arrival == Arrival::HotSync) {
            bool conduitRan = false;
            int status = RunLiveSession(session, &link, Connection(*waiting, link), &conduitRan);
            AfterHotSync(waiting, link);
            // A service that keeps listening counts only the HotSyncs that
            // reached the conduit: anyone who can connect can make one fail
            // before it, and that says nothing of the service.
            if (conduitRan || !options.keepListening) {
                worst = std::max(worst, status);
                ++synced;
            }
        } else {
            int status = TurnDownSession(session, waiting->refusal);
            if (!options.keepListening)
                worst = std::max(worst, status);
        }
        if (!options.keepListening || LinkStopRequested())
            return worst;
    }
}

} // namespace

int RunLiveHotSyncs(SyncOptions options) {
    Waiting waiting;
    waiting.options = options;
    waiting.notices.quiet = options.quiet;
    std::string error;
    if (!ParseTransport(options.listen, &waiting.transport, &error)) {
        PrintMessage(error);
        return EXIT_USAGE;
    }
    std::string unknown;
    waiting.timing = LinkTimingFromEnvironment(&unknown);
    if (!unknown.empty())
        PrintMessage("warning: VELTRIN_LINK_TIMEOUTS: left out what is not understood: " + unknown);
    HostSession session;
    session.options = options;
    if (int status = PrepareSession(&session))
        return status;
    CatchStopSignals();
    if (!OpenTransport(&waiting))
        return EXIT_FAILURE;
    programWaiting = &waiting;
    SetStepBeforeExit(EndProgramWaiting);
    int status = ServeHotSyncs(&waiting, &session);
    // A handheld still bridged (the wait ended during its opening) is let go.
    SetStepBeforeExit(nullptr);
    EndWaiting(&waiting);
    return status;
}
