// Encoding SLP packets, and finding them in a received byte stream: a header
// is believed only when its checksum holds and its length is one the handheld
// takes; a body is believed only when the CRC holds.
#include "tools/simulator/slp_packet.h"

#include <algorithm>
#include <array>

namespace {

const unsigned char SIGNATURE[3] = {0xBE, 0xEF, 0xED};

// Where a signature starts at or after from; pending.size() when none does.
// A signature cut off at the end still counts, so that its rest can follow.
size_t FindSignature(const Bytes &pending, size_t from) {
    for (size_t at = from; at < pending.size(); ++at) {
        size_t left = std::min(sizeof SIGNATURE, pending.size() - at);
        if (std::equal(SIGNATURE, SIGNATURE + left, pending.begin() + (long)at))
            return at;
    }
    return pending.size();
}

// What eight steps of the CRC (CCITT polynomial 0x1021, highest bit first)
// make of each byte in the register's high half, so that the CRC takes a
// byte per step: a handheld sends every byte of a HotSync's records through
// it, and computed bit by bit it was most of the simulator's time.
const std::array<uint16_t, 256> &ShiftedBytes() {
    static const std::array<uint16_t, 256> shifted = [] {
        std::array<uint16_t, 256> values{};
        for (unsigned byte = 0; byte < values.size(); ++byte) {
            unsigned crc = byte << 8;
            for (int step = 0; step < 8; ++step)
                crc = crc & 0x8000 ? (crc << 1 ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
            values[byte] = (uint16_t)crc;
        }
        return values;
    }();
    return shifted;
}

} // namespace

uint16_t SlpCrc(const unsigned char *bytes, size_t size) {
    const std::array<uint16_t, 256> &shifted = ShiftedBytes();
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (uint16_t)(crc << 8 ^ shifted[(unsigned)(crc >> 8 ^ bytes[i])]);
    return crc;
}

uint8_t SlpChecksum(const unsigned char *header) {
    unsigned sum = 0;
    for (size_t i = 0; i < SLP_CHECKSUM_AT; ++i)
        sum += header[i];
    return (uint8_t)sum;
}

Bytes EncodeSlpPacket(const SlpPacket &packet) {
    Bytes bytes(SIGNATURE, SIGNATURE + sizeof SIGNATURE);
    bytes.push_back(packet.destination);
    bytes.push_back(packet.source);
    bytes.push_back(packet.type);
    AppendWord(&bytes, (uint16_t)packet.body.size());
    bytes.push_back(packet.transaction);
    bytes.push_back(SlpChecksum(bytes.data()));
    bytes.insert(bytes.end(), packet.body.begin(), packet.body.end());
    AppendWord(&bytes, SlpCrc(bytes.data(), bytes.size()));
    return bytes;
}

bool TakeSlpPacket(SlpReader *reader, SlpPacket *packet) {
    Bytes &pending = reader->pending;
    size_t start = FindSignature(pending, 0);
    while (start < pending.size()) {
        size_t left = pending.size() - start;
        if (left < SLP_HEADER_SIZE)
            break;
        const unsigned char *header = pending.data() + start;
        size_t size = GetWord(header + SLP_SIZE_AT);
        if (SlpChecksum(header) != header[SLP_CHECKSUM_AT] || size > SLP_MAX_BODY) {
            ++reader->badHeaders;
            start = FindSignature(pending, start + 1);
            continue;
        }
        size_t whole = SLP_HEADER_SIZE + size + SLP_CRC_SIZE;
        if (left < whole)
            break;
        size_t end = start + whole;
        if (SlpCrc(header, whole - SLP_CRC_SIZE) != GetWord(header + whole - SLP_CRC_SIZE)) {
            // The header held, so the packet's end is known: drop all of it.
            ++reader->badCrcs;
            start = FindSignature(pending, end);
            continue;
        }
        packet->destination = header[3];
        packet->source = header[4];
        packet->type = header[5];
        packet->transaction = header[8];
        packet->body.assign(header + SLP_HEADER_SIZE, header + SLP_HEADER_SIZE + size);
        pending.erase(pending.begin(), pending.begin() + (long)end);
        return true;
    }
    pending.erase(pending.begin(), pending.begin() + (long)start);
    return false;
}
