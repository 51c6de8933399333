// Counting and damaging outgoing packets.
#include "tools/simulator/packet_output.h"

#include "tools/simulator/netsync_message.h"
#include "tools/simulator/padp_fragment.h"
#include "tools/simulator/slp_packet.h"

#include <cstdio>

namespace {

void RepairSlpChecksum(Bytes *packet) { (*packet)[SLP_CHECKSUM_AT] = SlpChecksum(packet->data()); }

void RepairSlpCrc(Bytes *packet) {
    size_t crcAt = packet->size() - SLP_CRC_SIZE;
    PutWord(packet->data() + crcAt, SlpCrc(packet->data(), crcAt));
}

// A first data fragment whose size field says the message is as long as the
// field can say.
bool ClaimOversizedMessage(Bytes *packet) {
    unsigned char *body = packet->data() + SLP_HEADER_SIZE;
    size_t bodySize = packet->size() - SLP_HEADER_SIZE - SLP_CRC_SIZE;
    if ((*packet)[5] != SLP_TYPE_PADP || bodySize < PADP_LONG_HEADER_SIZE || body[0] != PADP_DATA ||
        (body[1] & PADP_FIRST) == 0)
        return false;
    if ((body[1] & PADP_LONG_FORM) != 0)
        PutDWord(body + 2, 0xFFFFFFFFu);
    else
        PutWord(body + 2, 0xFFFF);
    RepairSlpCrc(packet);
    return true;
}

// The faults of the plan for this packet, played on its bytes.
void Damage(PacketOutput *output, Bytes *packet) {
    const FaultPlan &plan = output->faults;
    unsigned number = output->sent;
    bool slp = output->framing == FRAMING_SLP;
    if (slp && HasFault(plan, FAULT_CHECKSUM, number))
        (*packet)[SLP_CHECKSUM_AT] ^= 0xFF;
    if (slp && HasFault(plan, FAULT_CRC, number))
        packet->back() ^= 0xFF;
    if (!slp && HasFault(plan, FAULT_LENGTH, number))
        PutDWord(packet->data() + NETSYNC_LENGTH_AT, GetDWord(packet->data() + NETSYNC_LENGTH_AT) - 1);
    if (HasFault(plan, FAULT_OVERSIZE, number)) {
        if (slp) {
            PutWord(packet->data() + SLP_SIZE_AT, 0xFFFF);
            RepairSlpChecksum(packet);
        } else {
            PutDWord(packet->data() + NETSYNC_LENGTH_AT, 0xFFFFFFFFu);
        }
    }
    if (slp && HasFault(plan, FAULT_PADP_OVERSIZE, number))
        output->padpOversizeDue = true;
    if (slp && output->padpOversizeDue && ClaimOversizedMessage(packet))
        output->padpOversizeDue = false;
}

} // namespace

void TracePacket(const char *marker, const Bytes &packet) {
    std::fprintf(stderr, "%s", marker);
    for (unsigned char byte : packet)
        std::fprintf(stderr, "%02x", byte);
    std::fprintf(stderr, "\n");
}

SendResult SendPacket(PacketOutput *output, const Bytes &packet) {
    if (output->silent)
        return SEND_SILENCED;
    ++output->sent;
    Bytes bytes = packet;
    Damage(output, &bytes);
    int copies = HasFault(output->faults, FAULT_REPEAT, output->sent) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        if (output->verbose)
            TracePacket("handheld: ", bytes);
        if (!WriteAll(output->transport, bytes.data(), bytes.size()))
            return SEND_FAILED;
    }
    if (HasFault(output->faults, FAULT_SECOND, output->sent))
        output->secondDue = true;
    if (HasFault(output->faults, FAULT_CUT, output->sent)) {
        CloseTransport(output->transport);
        return SEND_CUT;
    }
    if (HasFault(output->faults, FAULT_SILENT, output->sent)) {
        output->silent = true;
        return SEND_SILENCED;
    }
    return SENT;
}
