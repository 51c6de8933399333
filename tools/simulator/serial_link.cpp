// Fragments, acknowledgements and retries of the serial HotSync.
#include "tools/simulator/serial_link.h"

#include "tools/simulator/message_limit.h"

#include <algorithm>

namespace {


// A PADP packet as it came in: the SLP packet and its fragment header.
struct Incoming {
    SlpPacket slp;
    PadpHeader header;
    size_t dataAt;
};

LinkResult ReadMore(SerialLink *link, Deadline deadline) {
    return LinkResultOf(ReadInto(link->transport, &link->reader.pending, deadline), &link->failure);
}

// The next PADP packet addressed to the DLP socket, from those held back
// (when asked) or from the line; loop-back tests and other packets are
// passed over.
LinkResult NextPadpPacket(SerialLink *link, Deadline deadline, bool heldBack, Incoming *in) {
    for (;;) {
        if (heldBack && !link->pending.empty()) {
            in->slp = link->pending.front();
            link->pending.pop_front();
        } else if (!TakeSlpPacket(&link->reader, &in->slp)) {
            LinkResult read = ReadMore(link, deadline);
            if (read != LINK_OK)
                return read;
            continue;
        } else if (link->verbose) {
            TracePacket("desktop: ", EncodeSlpPacket(in->slp));
        }
        if (in->slp.type == SLP_TYPE_PADP && in->slp.destination == SLP_SOCKET_DLP &&
            DecodePadpHeader(in->slp.body, &in->header, &in->dataAt))
            return LINK_OK;
    }
}

LinkResult SendAck(SerialLink *link, const Incoming &in) {
    return SendSlpPacket(link, SlpPacket{SLP_SOCKET_DLP, SLP_SOCKET_DLP, SLP_TYPE_PADP, in.slp.transaction,
                                         EncodePadpAck(in.header, link->longForm)});
}

bool IsRepeatedFragment(const SerialLink &link, const Incoming &in) {
    return link.fragmentReceived && in.slp.transaction == link.fragmentTransaction &&
           in.header.flags == link.fragmentHeader.flags && in.header.size == link.fragmentHeader.size;
}

LinkResult AcknowledgeFragment(SerialLink *link, const Incoming &in) {
    link->fragmentReceived = true;
    link->fragmentTransaction = in.slp.transaction;
    link->fragmentHeader = in.header;
    return SendAck(link, in);
}

// The fragment's place in the message being received: a first fragment
// starts it (its length checked before anything is kept), a later one must
// continue it where it stands.
enum FragmentFit { FRAGMENT_STARTS, FRAGMENT_CONTINUES, FRAGMENT_STRAY, FRAGMENT_TOO_LONG };

FragmentFit FitFragment(const Incoming &in, size_t dataSize, bool started, uint8_t transaction,
                        uint32_t total, size_t received) {
    if ((in.header.flags & PADP_FIRST) != 0) {
        if (in.header.size > MAX_MESSAGE_SIZE || dataSize > in.header.size)
            return FRAGMENT_TOO_LONG;
        return FRAGMENT_STARTS;
    }
    if (!started || in.slp.transaction != transaction || in.header.size != received)
        return FRAGMENT_STRAY;
    return received + dataSize > total ? FRAGMENT_TOO_LONG : FRAGMENT_CONTINUES;
}

} // namespace

LinkResult SendSlpPacket(SerialLink *link, const SlpPacket &packet) {
    return LinkResultOf(SendPacket(link->output, EncodeSlpPacket(packet)));
}

LinkResult ReceiveSerialMessage(SerialLink *link, Bytes *message, uint8_t *transaction) {
    Deadline deadline = DeadlineAfter(link->timing.idleTimeout);
    bool started = false;
    uint32_t total = 0;
    for (;;) {
        Incoming in;
        LinkResult next = NextPadpPacket(link, deadline, true, &in);
        if (next != LINK_OK)
            return next;
        if (in.header.type == PADP_TICKLE) {
            deadline = DeadlineAfter(link->timing.idleTimeout);
            continue;
        }
        if (in.header.type == PADP_ABORT)
            return Failed(&link->failure, "the desktop aborted the HotSync");
        if (in.header.type != PADP_DATA)
            continue; // a late acknowledgement
        if (IsRepeatedFragment(*link, in)) {
            LinkResult acked = SendAck(link, in);
            if (acked != LINK_OK)
                return acked;
            continue;
        }
        size_t dataSize = in.slp.body.size() - in.dataAt;
        switch (FitFragment(in, dataSize, started, *transaction, total, message->size())) {
        case FRAGMENT_STRAY: continue;
        case FRAGMENT_TOO_LONG:
            return Failed(&link->failure, "the desktop sent a message longer than it announced or than the handheld takes");
        case FRAGMENT_STARTS:
            started = true;
            total = in.header.size;
            *transaction = in.slp.transaction;
            message->clear();
            break;
        case FRAGMENT_CONTINUES: break;
        }
        message->insert(message->end(), in.slp.body.begin() + (long)in.dataAt, in.slp.body.end());
        LinkResult acked = AcknowledgeFragment(link, in);
        if (acked != LINK_OK)
            return acked;
        if ((in.header.flags & PADP_LAST) != 0) {
            if (message->size() != total)
                return Failed(&link->failure, "the desktop ended a message before its announced length");
            return LINK_OK;
        }
        deadline = DeadlineAfter(link->timing.idleTimeout);
    }
}

LinkResult SendSerialMessage(SerialLink *link, uint8_t transaction, const Bytes &message, unsigned attempts) {
    size_t offset = 0;
    do {
        size_t size = std::min(PADP_MAX_FRAGMENT, message.size() - offset);
        uint8_t flags = (uint8_t)((offset == 0 ? PADP_FIRST : 0) | (offset + size == message.size() ? PADP_LAST : 0) |
                                  (link->longForm ? PADP_LONG_FORM : 0));
        PadpHeader header{PADP_DATA, flags, (uint32_t)(offset == 0 ? message.size() : offset)};
        SlpPacket packet{SLP_SOCKET_DLP, SLP_SOCKET_DLP, SLP_TYPE_PADP, transaction,
                         EncodePadpFragment(header, message.data() + offset, size)};
        bool acknowledged = false;
        for (unsigned attempt = 0; !acknowledged; ++attempt) {
            if (attempt == attempts)
                return Failed(&link->failure, "the desktop did not acknowledge a fragment sent " + std::to_string(attempts) +
                                      " times");
            LinkResult sent = SendSlpPacket(link, packet);
            if (sent != LINK_OK)
                return sent;
            Deadline deadline = DeadlineAfter(link->timing.ackTimeout);
            while (!acknowledged) {
                Incoming in;
                // What the desktop sends besides the acknowledgement waits
                // for the next message to be received.
                LinkResult next = NextPadpPacket(link, deadline, false, &in);
                if (next == LINK_TIMEOUT)
                    break;
                if (next != LINK_OK)
                    return next;
                if (in.header.type == PADP_ABORT)
                    return Failed(&link->failure, "the desktop aborted the HotSync");
                if (in.header.type == PADP_ACK)
                    acknowledged = in.slp.transaction == transaction && in.header.size == header.size;
                else if (in.header.type == PADP_DATA && IsRepeatedFragment(*link, in)) {
                    LinkResult acked = SendAck(link, in);
                    if (acked != LINK_OK)
                        return acked;
                } else if (in.header.type == PADP_DATA)
                    link->pending.push_back(in.slp);
            }
        }
        offset += size;
    } while (offset < message.size());
    return LINK_OK;
}
