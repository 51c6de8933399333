// The Desktop Link connection over either framing.
#include "link/dlp_link.h"
#include "link/cmp_handshake.h"
#include "link/netsync_framing.h"
#include "link/netsync_opening.h"
#include "link/serial_port.h"

namespace {

// Fails the link for good with status; the sentence is the status's, with
// what it leaves unsaid after it.
LinkStatus Fail(DlpLink *link, LinkStatus status, const std::string &more = "") {
    link->status = status;
    link->failure = LinkStatusText(status) + more;
    return status;
}

void StartLink(DlpLink *link, LinkKind kind, ByteStream *stream, const LinkTiming &timing) {
    link->kind = kind;
    link->stream = stream;
    link->timing = timing;
    link->padp = PadpLink();
    link->padp.stream = stream;
    link->padp.timing = timing;
    link->transaction = 0;
    link->status = LINK_OK;
    link->failure.clear();
}

// One exchange over the serial stack.
LinkStatus ExchangeSerial(DlpLink *link, const LinkMessage &request, LinkMessage *answer) {
    LinkStatus status = SendPadpMessage(&link->padp, link->transaction, request.data(), request.size());
    if (status == LINK_OK)
        status = ReceivePadpMessage(&link->padp, false, &link->transaction, answer,
                                    DeadlineAfter(link->timing.replyTimeoutMs));
    return status;
}

// One exchange over NetSync; the answer must carry the request's transaction id.
LinkStatus ExchangeNetwork(DlpLink *link, const LinkMessage &request, LinkMessage *answer) {
    int replyMs = link->timing.replyTimeoutMs;
    LinkStatus status = WriteNetSyncMessage(link->stream, link->transaction, request.data(), request.size(), replyMs);
    uint8_t transaction = 0;
    if (status == LINK_OK)
        status = ReadNetSyncMessage(link->stream, DeadlineAfter(replyMs), replyMs, &transaction, answer);
    if (status == LINK_OK && transaction != link->transaction)
        status = LINK_GARBLED;
    return status;
}

// Once the opening is over, the HotSync's exchanges are bounded by their own
// time-outs, and a connection that comes is turned away.
void EndOpening(ByteStream *stream) {
    stream->bound = NO_DEADLINE;
    stream->replaceableAt = NO_DEADLINE;
}

// What the wake-up's exchange answered, seen from the start of a HotSync:
// the connection's end before a wake-up is no HotSync, and a wait that
// ended without one is over.
LinkStatus SerialOpening(LinkStatus status, const CmpOpening &opening) {
    if (!opening.wokeUp && status == LINK_CLOSED)
        return LINK_NO_HOTSYNC;
    if (!opening.wokeUp && status == LINK_TIMED_OUT)
        return LINK_WAIT_OVER;
    return status;
}

// The same for a network HotSync, which began once its first opening message
// came: before it, whatever came or failed was no HotSync.
LinkStatus NetworkOpening(LinkStatus status, bool began) {
    if (began || status == LINK_OK || status == LINK_STOPPED || status == LINK_REPLACED)
        return status;
    return status == LINK_TIMED_OUT ? LINK_WAIT_OVER : LINK_NO_HOTSYNC;
}

} // namespace

LinkStatus OpenSerialLink(DlpLink *link, ByteStream *stream, const LinkTiming &timing, uint32_t maxBaud,
                          bool changeSpeed, Deadline wakeupDeadline) {
    StartLink(link, LINK_SERIAL, stream, timing);
    CmpOpening opening;
    stream->bound = wakeupDeadline;
    LinkStatus status = AnswerCmpWakeup(&link->padp, maxBaud, wakeupDeadline, &opening);
    EndOpening(stream);
    status = SerialOpening(status, opening);
    if (status == LINK_UNKNOWN_VERSION)
        return Fail(link, status,
                    " (version " + std::to_string(opening.wakeup.major) + "." + std::to_string(opening.wakeup.minor) +
                        ")");
    if (status != LINK_OK)
        return Fail(link, status);
    std::string error;
    if (changeSpeed && opening.baud != SERIAL_START_BAUD && !SetSerialSpeed(stream, opening.baud, &error))
        return Fail(link, LINK_SPEED_REFUSED, " (" + error + ")");
    link->baud = opening.baud;
    link->lastExchange = MonotonicMilliseconds();
    return LINK_OK;
}

LinkStatus OpenNetworkLink(DlpLink *link, ByteStream *stream, const LinkTiming &timing, Deadline openingDeadline) {
    StartLink(link, LINK_NETWORK, stream, timing);
    bool began = false;
    stream->bound = openingDeadline;
    LinkStatus status =
        AnswerNetSyncOpening(stream, openingDeadline, timing.replyTimeoutMs, &link->transaction, &began);
    EndOpening(stream);
    status = NetworkOpening(status, began);
    if (status != LINK_OK)
        return Fail(link, status);
    link->lastExchange = MonotonicMilliseconds();
    return LINK_OK;
}

LinkStatus CallDlp(DlpLink *link, const DlpRequest &request, LinkMessage *answer, DlpMessageView *view) {
    if (link->status != LINK_OK)
        return link->status;
    link->transaction = NextTransactionId(link->transaction);
    LinkMessage message = EncodeDlpRequest(request);
    bool stopWakes = link->stream->stopWakes;
    link->stream->stopWakes = false;
    LinkStatus status = link->kind == LINK_SERIAL ? ExchangeSerial(link, message, answer)
                                                  : ExchangeNetwork(link, message, answer);
    link->stream->stopWakes = stopWakes;
    if (status == LINK_OK)
        status = DecodeDlpAnswer(*answer, request.function, view);
    if (status != LINK_OK)
        return Fail(link, status);
    link->lastExchange = MonotonicMilliseconds();
    return LINK_OK;
}

void KeepDlpLinkAlive(DlpLink *link) {
    if (link->status != LINK_OK || MonotonicMilliseconds() - link->lastExchange < link->timing.keepAliveMs)
        return;
    if (link->kind == LINK_SERIAL) {
        LinkStatus status = SendPadpTickle(&link->padp, link->transaction);
        if (status != LINK_OK)
            Fail(link, status);
        link->lastExchange = MonotonicMilliseconds();
        return;
    }
    LinkMessage answer;
    DlpMessageView view;
    CallDlp(link, OpenConduitRequest(), &answer, &view);
}
