// The read-veltrin session, cut with the tests' own framing rules.
#include "read_veltrin.h"

#include "framing.h"

#include <gtest/gtest.h>

namespace {

const char READ_VELTRIN[] = "read-veltrin.serial-net";

unsigned Byte(const std::string &bytes, size_t at) { return (unsigned char)bytes[at]; }

bool IsPadp(const std::string &packet, unsigned padpType, unsigned transaction) {
    return packet.size() >= 14 && SlpType(packet) == SLP_PADP && SlpTransaction(packet) == transaction &&
           Byte(packet, 10) == padpType;
}

bool IsData(const std::string &packet) {
    return packet.size() >= 16 && SlpType(packet) == SLP_PADP && Byte(packet, 10) == PADP_DATA_FRAGMENT;
}

std::vector<std::string> PacketsOf(bool handheld) {
    std::vector<std::string> packets;
    for (const RecordedBytes &packet : SerialSession())
        if (packet.fromHandheld == handheld)
            packets.push_back(packet.bytes);
    return packets;
}

std::vector<RecordedExchange> LoadExchanges() {
    std::vector<RecordedBytes> events = LoadRecording(READ_VELTRIN);
    std::vector<std::string> handheld = SerialPackets(SentBy(events, true));
    std::vector<RecordedExchange> exchanges;
    for (const std::string &packet : ReadVeltrinPackets(false)) {
        unsigned transaction = SlpTransaction(packet);
        if (!IsData(packet) || transaction == 0xFF)
            continue; // the CMP init
        RecordedExchange exchange{transaction, PayloadOf(packet), "", {}};
        for (const std::string &answer : handheld) {
            if (SlpType(answer) != SLP_PADP || SlpTransaction(answer) != transaction)
                continue;
            exchange.handheldPackets.push_back(answer);
            // A data fragment at the length put together so far, each once.
            unsigned type, flags;
            uint32_t size;
            std::string data = PadpData(SlpBody(answer), &type, &flags, &size);
            uint32_t offset = flags & PADP_FIRST_FLAG ? 0 : size;
            if (type == PADP_DATA_FRAGMENT && offset == exchange.answer.size())
                exchange.answer += data;
        }
        exchanges.push_back(exchange);
    }
    return exchanges;
}

} // namespace

const std::vector<RecordedBytes> &SerialSession() {
    static const std::vector<RecordedBytes> session = WithoutRepeats(RecordedPackets(READ_VELTRIN));
    return session;
}

std::vector<RecordedBytes> NetSession() {
    std::vector<RecordedBytes> recorded = RecordedPackets("no-op-test.net");
    std::vector<RecordedBytes> session(recorded.begin(), recorded.begin() + 5);
    std::vector<RecordedBytes> messages = RecordedMessages(READ_VELTRIN);
    uint8_t transaction = 3;
    for (size_t i = 2; i + 1 < messages.size(); i += 2, ++transaction) {
        session.push_back({false, MakeNetSyncMessage(transaction, messages[i].bytes)});
        session.push_back({true, MakeNetSyncMessage(transaction, messages[i + 1].bytes)});
    }
    return session;
}

size_t HandheldPacketAt(const std::vector<RecordedBytes> &session, size_t k) {
    for (size_t i = 0; i < session.size(); ++i)
        if (session[i].fromHandheld && --k == 0)
            return i;
    ADD_FAILURE() << "the session has fewer handheld packets";
    return session.size();
}

size_t HandheldPacketsBefore(const std::vector<RecordedBytes> &session, size_t end) {
    size_t count = 0;
    for (size_t i = 0; i < end; ++i)
        count += session[i].fromHandheld;
    return count;
}

const std::vector<std::string> &ReadVeltrinPackets(bool handheld) {
    static const std::vector<std::string> sides[2] = {PacketsOf(false), PacketsOf(true)};
    return sides[handheld];
}

std::string RecordedPadp(bool handheld, unsigned padpType, unsigned transaction, unsigned flags) {
    for (const std::string &packet : ReadVeltrinPackets(handheld))
        if (IsPadp(packet, padpType, transaction) && Byte(packet, 11) == flags)
            return packet;
    ADD_FAILURE() << "no such packet in read-veltrin";
    return "";
}

std::vector<std::string> RecordedPadpAll(bool handheld, unsigned padpType, unsigned transaction) {
    std::vector<std::string> found;
    for (const std::string &packet : ReadVeltrinPackets(handheld))
        if (IsPadp(packet, padpType, transaction))
            found.push_back(packet);
    return found;
}

std::string PayloadOf(const std::string &packet) { return packet.substr(14, packet.size() - 16); }

const std::vector<RecordedExchange> &ReadVeltrinExchanges() {
    static const std::vector<RecordedExchange> exchanges = LoadExchanges();
    return exchanges;
}
