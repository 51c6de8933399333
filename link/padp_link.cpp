// PADP over a byte stream: fragments out with their acknowledgements awaited,
// fragments in with theirs sent.
#include "link/padp_link.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The next PADP packet addressed to the desktop's socket.
LinkStatus ReadPadpPacket(PadpLink *link, SlpPacket *packet, PadpHeader *header, Deadline deadline) {
    while (true) {
        while (SlpNextPacket(&link->scanner, packet))
            if (packet->type == SLP_TYPE_PADP && packet->destination == SLP_SOCKET_DLP &&
                DecodePadpHeader(packet->body, packet->size, header))
                return LINK_OK;
        uint8_t bytes[SLP_MAX_PACKET];
        size_t room = std::min(sizeof bytes, SlpScannerRoom(link->scanner));
        size_t got = 0;
        LinkStatus status = ReadSome(link->stream, bytes, room, &got, deadline);
        if (status != LINK_OK)
            return status;
        SlpPush(&link->scanner, bytes, got);
    }
}

LinkStatus WriteFragment(PadpLink *link, uint8_t transaction, const PadpHeader &header, const uint8_t *payload,
                           size_t length) {
    uint8_t body[SLP_MAX_BODY];
    size_t headerSize = EncodePadpHeader(header, body);
    if (length > 0)
        std::memcpy(body + headerSize, payload, length);
    uint8_t packet[SLP_MAX_PACKET];
    size_t size = EncodeSlpPacket(SLP_TYPE_PADP, transaction, body, headerSize + length, packet);
    return WriteAll(link->stream, packet, size, DeadlineAfter(link->timing.replyTimeoutMs));
}

LinkStatus Acknowledge(PadpLink *link, const SlpPacket &packet, const PadpHeader &header) {
    link->acknowledged = true;
    link->acknowledgedTransaction = packet.transaction;
    link->acknowledgedCrc = packet.crc;
    return WriteFragment(link, packet.transaction, AcknowledgementOf(header), nullptr, 0);
}

bool RepeatsAcknowledged(const PadpLink &link, const SlpPacket &packet) {
    return link.acknowledged && packet.transaction == link.acknowledgedTransaction &&
           packet.crc == link.acknowledgedCrc;
}

// Waits for the acknowledgement of the fragment just sent. Meanwhile a
// repetition of something received earlier is acknowledged again; a data
// fragment of the awaited transaction (an answer that overtook the
// acknowledgement) is left unacknowledged, so that it is sent again.
LinkStatus AwaitAcknowledgement(PadpLink *link, uint8_t transaction) {
    Deadline deadline = DeadlineAfter(link->timing.ackTimeoutMs);
    while (true) {
        SlpPacket packet;
        PadpHeader header;
        LinkStatus status = ReadPadpPacket(link, &packet, &header, deadline);
        if (status != LINK_OK)
            return status == LINK_TIMED_OUT ? LINK_NO_ACK : status; // no acknowledgement in time
        if (header.type == PADP_ACK && packet.transaction == transaction)
            return LINK_OK;
        if (header.type == PADP_ABORT)
            return LINK_ABORTED;
        if (header.type == PADP_DATA && (packet.transaction != transaction || RepeatsAcknowledged(*link, packet))) {
            status = Acknowledge(link, packet, header);
            if (status != LINK_OK)
                return status;
        }
    }
}

LinkStatus SendFragment(PadpLink *link, uint8_t transaction, const PadpHeader &header, const uint8_t *payload,
                        size_t length) {
    for (int attempt = 0; attempt < link->timing.sendTries; ++attempt) {
        if (attempt > 0 && link->stream->news != nullptr)
            link->stream->news("the handheld did not acknowledge within " + std::to_string(link->timing.ackTimeoutMs) +
                               " ms: sent again, try " + std::to_string(attempt + 1) + " of " +
                               std::to_string(link->timing.sendTries));
        LinkStatus written = WriteFragment(link, transaction, header, payload, length);
        if (written != LINK_OK)
            return written;
        LinkStatus acknowledged = AwaitAcknowledgement(link, transaction);
        if (acknowledged != LINK_NO_ACK)
            return acknowledged;
    }
    return LINK_NO_ACK;
}

} // namespace

LinkStatus SendPadpMessage(PadpLink *link, uint8_t transaction, const uint8_t *message, size_t size) {
    size_t offset = 0;
    do {
        size_t length = std::min(PADP_MAX_FRAGMENT, size - offset);
        PadpHeader header;
        header.type = PADP_DATA;
        header.flags = (uint8_t)((offset == 0 ? PADP_FIRST : 0) | (offset + length == size ? PADP_LAST : 0));
        header.size = (uint32_t)(offset == 0 ? size : offset);
        if (size > 0xFFFF)
            header.flags |= PADP_LONG_FORM;
        LinkStatus status = SendFragment(link, transaction, header, message + offset, length);
        if (status != LINK_OK)
            return status;
        offset += length;
    } while (offset < size);
    return LINK_OK;
}

LinkStatus ReceivePadpMessage(PadpLink *link, bool anyTransaction, uint8_t *transaction, LinkMessage *message,
                              Deadline firstDeadline) {
    PadpAssembly assembly;
    Deadline deadline = firstDeadline;
    Deadline whole = NO_DEADLINE; // the whole message's, from its first fragment
    while (true) {
        SlpPacket packet;
        PadpHeader header;
        LinkStatus status = ReadPadpPacket(link, &packet, &header, deadline);
        if (status != LINK_OK)
            return status;
        if (header.type == PADP_ABORT)
            return LINK_ABORTED;
        if (header.type != PADP_DATA)
            continue; // acknowledgements come late, tickles give no more time: the time-out bounds the wait

        bool ours = (anyTransaction && !assembly.started) || packet.transaction == *transaction;
        FragmentResult result = FRAGMENT_REPEATED; // another transaction's data: a repetition
        if (ours)
            result = TakePadpFragment(&assembly, header, packet.body + header.headerSize,
                                      packet.size - header.headerSize);
        switch (result) {
        case FRAGMENT_TOO_LARGE: return LINK_TOO_LARGE;
        case FRAGMENT_MALFORMED: return LINK_GARBLED;
        case FRAGMENT_AHEAD: continue;
        case FRAGMENT_TAKEN:
        case FRAGMENT_COMPLETE:
            *transaction = packet.transaction;
            if (whole == NO_DEADLINE)
                whole = DeadlineAfter(MessageAllowanceMs(link->timing.replyTimeoutMs, assembly.total));
            deadline = EarlierDeadline(DeadlineAfter(link->timing.replyTimeoutMs), whole);
            break;
        case FRAGMENT_REPEATED: break;
        }
        status = Acknowledge(link, packet, header);
        if (status != LINK_OK)
            return status;
        if (result == FRAGMENT_COMPLETE) {
            message->swap(assembly.data);
            return LINK_OK;
        }
    }
}

LinkStatus SendPadpTickle(PadpLink *link, uint8_t transaction) {
    PadpHeader header{PADP_TICKLE, PADP_FIRST | PADP_LAST, 0, PADP_SHORT_HEADER};
    return WriteFragment(link, transaction, header, nullptr, 0);
}
