// Playing the handheld's side of read-veltrin back.
#include "handheld_replay.h"

#include "support/recordings.h"
#include "support/socket_peer.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// No step of the replay waits longer for the server.
const int PATIENCE_MS = 5000;

unsigned Byte(const std::string &bytes, size_t at) { return (unsigned char)bytes[at]; }

bool IsData(const std::string &packet) { return packet.size() >= 16 && Byte(packet, 5) == 2 && Byte(packet, 10) == 1; }

std::vector<RecordedExchange> LoadExchanges(void) {
    std::vector<RecordedEvent> events = LoadRecording("read-veltrin.serial-net");
    std::vector<std::string> handheld = SerialPackets(SentBy(events, true));
    std::vector<std::string> desktop = SerialPackets(SentBy(events, false));
    std::vector<RecordedExchange> exchanges;
    for (const std::string &packet : desktop) {
        unsigned transaction = Byte(packet, 8);
        if (!IsData(packet) || transaction == 0xFF)
            continue;
        if (!exchanges.empty() && exchanges.back().transaction == transaction)
            continue; // a repetition
        RecordedExchange exchange{transaction, packet.substr(14, packet.size() - 16), "", {}};
        for (const std::string &answer : handheld) {
            if (Byte(answer, 5) != 2 || Byte(answer, 8) != transaction)
                continue;
            exchange.handheldPackets.push_back(answer);
            // A data fragment at the length put together so far, each once.
            unsigned offset = (Byte(answer, 11) & 0x80) != 0 ? 0 : Byte(answer, 12) << 8 | Byte(answer, 13);
            if (IsData(answer) && offset == exchange.answer.size())
                exchange.answer += answer.substr(14, answer.size() - 16);
        }
        exchanges.push_back(exchange);
    }
    return exchanges;
}

} // namespace

const std::vector<RecordedExchange> &ReadVeltrinExchanges(void) {
    static const std::vector<RecordedExchange> exchanges = LoadExchanges();
    return exchanges;
}

const std::vector<std::string> &ReadVeltrinDesktopPackets(void) {
    static const std::vector<std::string> packets = [] {
        std::vector<std::string> distinct;
        for (const std::string &packet : SerialPackets(SentBy(LoadRecording("read-veltrin.serial-net"), false)))
            if (std::find(distinct.begin(), distinct.end(), packet) == distinct.end())
                distinct.push_back(packet);
        return distinct;
    }();
    return packets;
}

HandheldReplay::HandheldReplay(ReplayFraming framing, int fd) : framing_(framing), fd_(fd) {}

HandheldReplay::~HandheldReplay() {
    Finish();
    if (fd_ >= 0)
        close(fd_);
}

void HandheldReplay::Start() { thread_ = std::thread(&HandheldReplay::Run, this); }

void HandheldReplay::Finish() {
    if (thread_.joinable())
        thread_.join();
}

void HandheldReplay::HoldAt(size_t request) {
    if (request != stallAt_)
        return;
    stalled_ = true;
    for (int waited = 0; !resumed_ && waited < PATIENCE_MS; waited += 10)
        usleep(10000);
}

void HandheldReplay::Run() {
    if (framing_ == ReplayFraming::Serial)
        RunSerial();
    else
        RunNetSync();
    close(fd_); // the handheld hangs up after the end of the sync
    fd_ = -1;
}

namespace {

bool SendAll(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send() on a socket, so that a desktop gone away is no SIGPIPE; write() on a terminal.
        ssize_t wrote = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (wrote < 0 && errno == ENOTSOCK)
            wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EAGAIN) {
            struct pollfd out = {fd, POLLOUT, 0};
            poll(&out, 1, PATIENCE_MS);
            continue;
        }
        if (wrote <= 0)
            return false;
        done += (size_t)wrote;
    }
    return true;
}

// Reads more of what the server sends; false when it is silent or hung up.
bool ReadMore(int fd, std::string *received) {
    struct pollfd in = {fd, POLLIN, 0};
    if (poll(&in, 1, PATIENCE_MS) <= 0)
        return false;
    char bytes[4096];
    ssize_t got = read(fd, bytes, sizeof bytes);
    if (got <= 0)
        return false;
    received->append(bytes, (size_t)got);
    return true;
}

// The next whole serial packet of the server.
bool NextSerialPacket(int fd, std::string *received, std::string *packet) {
    while (true) {
        size_t at = received->find("\xbe\xef\xed");
        if (at != std::string::npos && at + 10 <= received->size()) {
            size_t whole = 10 + (Byte(*received, at + 6) << 8 | Byte(*received, at + 7)) + 2;
            if (at + whole <= received->size()) {
                *packet = received->substr(at, whole);
                received->erase(0, at + whole);
                return true;
            }
        }
        if (!ReadMore(fd, received))
            return false;
    }
}

// The server's next data packet, its acknowledgements passed over.
bool NextSerialData(int fd, std::string *received, std::string *packet) {
    while (NextSerialPacket(fd, received, packet))
        if (IsData(*packet))
            return true;
    return false;
}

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
    std::string bytes = HandheldPacket(2, transaction, PadpBody(2, 0xC0, requestSize, ""));
    for (size_t offset = 0; offset < answer.size(); offset += 1024) {
        size_t length = std::min<size_t>(1024, answer.size() - offset);
        unsigned flags = (offset == 0 ? 0x80 : 0) | (offset + length == answer.size() ? 0x40 : 0);
        bytes += HandheldPacket(2, transaction,
                                PadpBody(1, flags, offset == 0 ? answer.size() : offset, answer.substr(offset, length)));
    }
    return bytes;
}

} // namespace

void HandheldReplay::RunSerial() {
    std::vector<std::string> handheld = SerialPackets(SentBy(LoadRecording("read-veltrin.serial-net"), true));
    std::string start, endOfWakeup;
    for (const std::string &packet : handheld) {
        start += packet; // the loopback test packets, then the first wake-up
        if (Byte(packet, 8) == 0xFF)
            break;
    }
    for (const std::string &packet : handheld)
        if (Byte(packet, 5) == 2 && Byte(packet, 8) == 0xFF)
            endOfWakeup += packet; // the wake-up's repetitions and the acknowledgement of the init
    std::string packet;
    if (!SendAll(fd_, start) || !NextSerialData(fd_, &received_, &packet)) {
        failure = "no init came";
        return;
    }
    opening.push_back(packet);
    SendAll(fd_, endOfWakeup);
    while (true) {
        if (!NextSerialData(fd_, &received_, &packet)) {
            failure = "the server stopped before the end of the sync";
            return;
        }
        if ((Byte(packet, 11) & 0xC0) != 0xC0) {
            failure = "a request in more than one fragment";
            return;
        }
        packets.push_back(packet);
        std::string request = packet.substr(14, packet.size() - 16);
        requests.push_back(ToHex(request));
        const RecordedExchange *recorded = Recorded(request);
        if (recorded == nullptr) {
            failure = "a request the handheld never answered: " + ToHex(request);
            return;
        }
        HoldAt(requests.size() - 1);
        unsigned transaction = Byte(packet, 8);
        std::string answer;
        if (recorded->transaction == transaction && recorded->request == request) {
            for (const std::string &recordedPacket : recorded->handheldPackets)
                answer += recordedPacket;
        } else {
            answer = Reframed(transaction, (unsigned)request.size(), recorded->answer);
        }
        if (!SendAll(fd_, answer)) {
            failure = "the server hung up";
            return;
        }
        if (request[0] == 0x2f) {
            NextSerialPacket(fd_, &received_, &packet); // the acknowledgement of the end
            return;
        }
    }
}

void HandheldReplay::RunNetSync() {
    std::vector<RecordedEvent> net = LoadRecording("no-op-test.net");
    std::vector<std::string> openingMessages = NetSyncMessages(SentBy(net, true));
    auto nextMessage = [this](std::string *header, std::string *message) {
        while (true) {
            if (received_.size() >= 6) {
                size_t length = (size_t)Byte(received_, 2) << 24 | Byte(received_, 3) << 16 |
                                Byte(received_, 4) << 8 | Byte(received_, 5);
                if (received_.size() >= 6 + length) {
                    *header = received_.substr(0, 6);
                    *message = received_.substr(6, length);
                    received_.erase(0, 6 + length);
                    return true;
                }
            }
            if (!ReadMore(fd_, &received_))
                return false;
        }
    };
    std::string header, message;
    SendAll(fd_, NetSyncFramed(0xFF, openingMessages[0]));
    for (int step = 1; step <= 2; ++step) {
        if (!nextMessage(&header, &message)) {
            failure = "the opening stopped";
            return;
        }
        opening.push_back(header + message);
        SendAll(fd_, NetSyncFramed(Byte(header, 1), openingMessages[step]));
    }
    while (true) {
        if (!nextMessage(&header, &message)) {
            failure = "the server stopped before the end of the sync";
            return;
        }
        packets.push_back(header + message);
        requests.push_back(ToHex(message));
        const RecordedExchange *recorded = Recorded(message);
        if (recorded == nullptr) {
            failure = "a request the handheld never answered: " + ToHex(message);
            return;
        }
        SendAll(fd_, NetSyncFramed(Byte(header, 1), recorded->answer));
        if (message[0] == 0x2f)
            return;
    }
}
