// Playing the handheld's side of read-veltrin back.
#include "handheld_replay.h"

#include "read_veltrin.h"

#include <algorithm>
#include <unistd.h>

namespace {

// No step of the replay waits longer for the server.
const double PATIENCE_SECONDS = 5;

unsigned Byte(const std::string &bytes, size_t at) { return (unsigned char)bytes[at]; }

const unsigned END_OF_SYNC = 0x2f;

// The recorded exchange of the request: the same request, or for a log entry the recorded one.
const RecordedExchange *Recorded(const std::string &request) {
    for (const RecordedExchange &exchange : ReadVeltrinExchanges())
        if (exchange.request == request)
            return &exchange;
    for (const RecordedExchange &exchange : ReadVeltrinExchanges())
        if (!request.empty() && exchange.request[0] == request[0])
            return &exchange;
    return nullptr;
}

// The recorded answer framed again under another transaction id: the
// acknowledgement of the request, then the answer in fragments of 1024 bytes.
std::string Reframed(unsigned transaction, unsigned requestSize, const std::string &answer) {
    const unsigned WHOLE = PADP_FIRST_FLAG | PADP_LAST_FLAG;
    std::string bytes = MakeSlpPacket(SLP_PADP, transaction, MakePadpBody(PADP_ACK_FRAGMENT, WHOLE, requestSize, ""));
    for (size_t offset = 0; offset < answer.size(); offset += 1024) {
        size_t length = std::min<size_t>(1024, answer.size() - offset);
        unsigned flags = (offset == 0 ? PADP_FIRST_FLAG : 0) | (offset + length == answer.size() ? PADP_LAST_FLAG : 0);
        bytes += MakeSlpPacket(SLP_PADP, transaction,
                               MakePadpBody(PADP_DATA_FRAGMENT, flags, offset == 0 ? answer.size() : offset,
                                            answer.substr(offset, length)));
    }
    return bytes;
}

} // namespace

HandheldReplay::HandheldReplay(ReplayFraming framing, int fd, const std::string &opening)
    : framing_(framing), openingRecording_(opening), server_(framing == ReplayFraming::Serial, fd) {}

HandheldReplay::~HandheldReplay() { Finish(); }

void HandheldReplay::Start() { thread_ = std::thread(&HandheldReplay::Run, this); }

void HandheldReplay::Finish() {
    if (thread_.joinable())
        thread_.join();
}

void HandheldReplay::HoldAt(size_t request) {
    if (request != stallAt_)
        return;
    stalled_ = true;
    for (int waited = 0; !resumed_ && waited < PATIENCE_SECONDS * 1000; waited += 10)
        usleep(10000);
}

bool HandheldReplay::Instead(const std::string &request, std::string *answer) {
    return answerInstead_ && answerInstead_(request, answer);
}

void HandheldReplay::Run() {
    if (framing_ == ReplayFraming::Serial)
        RunSerial();
    else
        RunNetSync();
    server_.Close(); // the handheld hangs up after the end of the sync
}

bool HandheldReplay::NextSerialData(std::string *packet) {
    PacketCheck check;
    while (server_.NextPacket(packet, &check, PATIENCE_SECONDS)) {
        if (check != PACKET_WHOLE) {
            failure = "the server sent a packet the rules refuse: " + ToHex(*packet);
            return false;
        }
        if (SlpType(*packet) == SLP_PADP && packet->size() >= 16 && Byte(*packet, 10) == PADP_DATA_FRAGMENT)
            return true;
    }
    return false;
}

bool HandheldReplay::NextNetSyncMessage(std::string *message) {
    PacketCheck check;
    if (!server_.NextPacket(message, &check, PATIENCE_SECONDS))
        return false;
    if (check != PACKET_WHOLE) {
        failure = "the server sent a message the rules refuse: " + ToHex(*message);
        return false;
    }
    return true;
}

void HandheldReplay::RunSerial() {
    std::vector<std::string> handheld = SerialPackets(SentBy(LoadRecording("read-veltrin.serial-net"), true));
    std::string start, endOfWakeup;
    for (const std::string &packet : handheld) {
        start += packet; // the loopback test packets, then the first wake-up
        if (SlpTransaction(packet) == 0xFF)
            break;
    }
    for (const std::string &packet : handheld)
        if (SlpType(packet) == SLP_PADP && SlpTransaction(packet) == 0xFF)
            endOfWakeup += packet; // the wake-up's repetitions and the acknowledgement of the init
    std::string packet;
    if (!server_.Send(start) || !NextSerialData(&packet)) {
        failure = failure.empty() ? "no init came" : failure;
        return;
    }
    opening.push_back(packet);
    server_.Send(endOfWakeup);
    while (true) {
        if (!NextSerialData(&packet)) {
            failure = failure.empty() ? "the server stopped before the end of the sync" : failure;
            return;
        }
        if ((Byte(packet, 11) & (PADP_FIRST_FLAG | PADP_LAST_FLAG)) != (PADP_FIRST_FLAG | PADP_LAST_FLAG)) {
            failure = "a request in more than one fragment";
            return;
        }
        packets.push_back(packet);
        std::string request = PayloadOf(packet);
        requests.push_back(ToHex(request));
        std::string lie;
        bool lying = Instead(request, &lie);
        if (lying && lie.empty())
            return;
        const RecordedExchange *recorded = Recorded(request);
        if (recorded == nullptr && !lying) {
            failure = "a request the handheld never answered: " + ToHex(request);
            return;
        }
        HoldAt(requests.size() - 1);
        unsigned transaction = SlpTransaction(packet);
        std::string answer;
        if (lying) {
            answer = Reframed(transaction, (unsigned)request.size(), lie);
        } else if (recorded->transaction == transaction && recorded->request == request) {
            for (const std::string &recordedPacket : recorded->handheldPackets)
                answer += recordedPacket;
        } else {
            answer = Reframed(transaction, (unsigned)request.size(), recorded->answer);
        }
        if (!server_.Send(answer)) {
            failure = "the server hung up";
            return;
        }
        if (Byte(request, 0) == END_OF_SYNC) {
            PacketCheck check;
            server_.NextPacket(&packet, &check, PATIENCE_SECONDS); // the acknowledgement of the end
            return;
        }
    }
}

void HandheldReplay::RunNetSync() {
    std::vector<std::string> openingMessages = NetSyncMessages(SentBy(LoadRecording(openingRecording_), true));
    std::string message;
    server_.Send(MakeNetSyncMessage(0xFF, openingMessages[0]));
    for (int step = 1; step <= 2; ++step) {
        if (!NextNetSyncMessage(&message)) {
            failure = failure.empty() ? "the opening stopped" : failure;
            return;
        }
        opening.push_back(message);
        server_.Send(MakeNetSyncMessage(Byte(message, 1), openingMessages[step]));
    }
    while (true) {
        if (!NextNetSyncMessage(&message)) {
            failure = failure.empty() ? "the server stopped before the end of the sync" : failure;
            return;
        }
        packets.push_back(message);
        std::string request = message.substr(6);
        requests.push_back(ToHex(request));
        std::string lie;
        bool lying = Instead(request, &lie);
        if (lying && lie.empty())
            return;
        const RecordedExchange *recorded = Recorded(request);
        if (recorded == nullptr && !lying) {
            failure = "a request the handheld never answered: " + ToHex(request);
            return;
        }
        HoldAt(requests.size() - 1);
        server_.Send(MakeNetSyncMessage(Byte(message, 1), lying ? lie : recorded->answer));
        if (Byte(request, 0) == END_OF_SYNC)
            return;
    }
}
