// The desktop's opening messages, field by field, and the opening exchanges.
#include "link/netsync_opening.h"
#include "link/netsync_framing.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// The kinds of the handheld's opening messages, in turn, and of the
// desktop's answers to the first two.
const uint8_t HANDHELD_KINDS[3] = {0x90, 0x92, 0x93};
const uint8_t DESKTOP_FIRST_KIND = 0x12;
const uint8_t DESKTOP_SECOND_KIND = 0x13;

// The header: kind, the byte 1, four zero bytes, the number 32, the length of
// the body after the header.
const size_t HEADER_SIZE = 14;
const uint8_t HEADER_ONE = 1;
const uint32_t HEADER_THIRTY_TWO = 32;
const size_t HEADER_BODY_LENGTH_AT = 10;

// Both of the desktop's bodies begin with four bytes of all ones and two
// 16-bit numbers of 60: little-endian in the first message, big-endian in the
// second, as the recorded desktops wrote them.
const uint32_t ALL_ONES = 0xFFFFFFFF;
const uint16_t SIXTY = 60;
const size_t SIXTIES_AT = 18;

// The first message's body is 36 bytes: after the numbers, eight zero bytes,
// the desktop's address and port, fourteen zero bytes.
const size_t FIRST_BODY_SIZE = 36;
const size_t ADDRESS_AT = 30;
const size_t PORT_AT = 34;
// The second's is 32: after the numbers, four zero bytes, the number 1,
// sixteen zero bytes.
const size_t SECOND_BODY_SIZE = 32;
const size_t SECOND_ONE_AT = 26;

const size_t HANDHELD_OPENING_STEPS = 3;

LinkMessage OpeningMessage(uint8_t kind, size_t bodySize) {
    LinkMessage message(HEADER_SIZE + bodySize, 0);
    message[0] = kind;
    message[1] = HEADER_ONE;
    PutBigEndian32(&message[6], HEADER_THIRTY_TWO);
    PutBigEndian32(&message[HEADER_BODY_LENGTH_AT], (uint32_t)bodySize);
    PutBigEndian32(&message[HEADER_SIZE], ALL_ONES);
    return message;
}

void PutLittleEndian16(uint8_t *bytes, uint16_t value) {
    bytes[0] = (uint8_t)value;
    bytes[1] = (uint8_t)(value >> 8);
}

} // namespace

NetSyncAddress DesktopAddressOf(const ByteStream &stream) {
    NetSyncAddress address;
    struct sockaddr_storage local;
    socklen_t length = sizeof local;
    if (stream.fd < 0 || getsockname(stream.fd, (struct sockaddr *)&local, &length) != 0)
        return address;
    if (local.ss_family == AF_INET) {
        const struct sockaddr_in *ipv4 = (const struct sockaddr_in *)&local;
        std::memcpy(address.ipv4, &ipv4->sin_addr, sizeof address.ipv4);
        address.port = ntohs(ipv4->sin_port);
    } else if (local.ss_family == AF_INET6) {
        const struct sockaddr_in6 *ipv6 = (const struct sockaddr_in6 *)&local;
        if (IN6_IS_ADDR_V4MAPPED(&ipv6->sin6_addr)) {
            std::memcpy(address.ipv4, ipv6->sin6_addr.s6_addr + 12, sizeof address.ipv4);
            address.port = ntohs(ipv6->sin6_port);
        }
    }
    return address;
}

LinkMessage DesktopFirstOpening(const NetSyncAddress &desktop) {
    LinkMessage message = OpeningMessage(DESKTOP_FIRST_KIND, FIRST_BODY_SIZE);
    PutLittleEndian16(&message[SIXTIES_AT], SIXTY);
    PutLittleEndian16(&message[SIXTIES_AT + 2], SIXTY);
    std::memcpy(&message[ADDRESS_AT], desktop.ipv4, sizeof desktop.ipv4);
    PutBigEndian16(&message[PORT_AT], desktop.port);
    return message;
}

LinkMessage DesktopSecondOpening(void) {
    LinkMessage message = OpeningMessage(DESKTOP_SECOND_KIND, SECOND_BODY_SIZE);
    PutBigEndian16(&message[SIXTIES_AT], SIXTY);
    PutBigEndian16(&message[SIXTIES_AT + 2], SIXTY);
    PutBigEndian32(&message[SECOND_ONE_AT], 1);
    return message;
}

bool IsNetSyncOpening(int step, const LinkMessage &message) {
    return step >= 0 && (size_t)step < HANDHELD_OPENING_STEPS && !message.empty() &&
           message[0] == HANDHELD_KINDS[step];
}

LinkStatus AnswerNetSyncOpening(ByteStream *stream, Deadline firstDeadline, int replyMs, uint8_t *transaction,
                                bool *began) {
    const LinkMessage answers[2] = {DesktopFirstOpening(DesktopAddressOf(*stream)), DesktopSecondOpening()};
    Deadline deadline = firstDeadline;
    uint8_t sent = 0;
    *began = false;
    for (size_t step = 0; step < HANDHELD_OPENING_STEPS; ++step) {
        LinkMessage message;
        uint8_t received = 0;
        LinkStatus status = ReadNetSyncMessage(stream, deadline, replyMs, &received, &message);
        if (status != LINK_OK)
            return status;
        if (!IsNetSyncOpening((int)step, message))
            return LINK_GARBLED;
        *began = true;
        stream->replaceableAt = NO_DEADLINE; // a HotSync has begun on it
        if (step == HANDHELD_OPENING_STEPS - 1)
            break;
        sent = NextTransactionId(sent);
        status = WriteNetSyncMessage(stream, sent, answers[step].data(), answers[step].size(), replyMs);
        if (status != LINK_OK)
            return status;
        deadline = DeadlineAfter(replyMs);
    }
    *transaction = sent;
    return LINK_OK;
}
