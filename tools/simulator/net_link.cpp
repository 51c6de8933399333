// The NetSync opening and message exchange. What the opening messages mean
// is not published; the handheld's are sent as handhelds send them, with the
// handheld's own address and port where they carry those.
#include "tools/simulator/net_link.h"

#include "tools/simulator/netsync_message.h"

#include <algorithm>
#include <cstring>

namespace {

const uint8_t GREETING_TRANSACTION = 0xFF;

const unsigned char GREETING[22] = {0x90, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0x08, 0x02, 0, 0, 0, 0, 0, 0, 0};

// The answer to the desktop's first opening message (which begins 0x12).
const uint8_t FIRST_OPENING_ID = 0x12;
const unsigned char FIRST_ANSWER[50] = {0x92, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0, 0, 0x24, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0x3C, 0x00, 0x3C, 0x00, 0, 0, 0, 0x40, 0, 0, 0, 0x02};
const size_t ANSWER_ADDRESS_AT = 30; // the handheld's IPv4 address, then its port

// The answer to the desktop's second opening message (which begins 0x13).
const uint8_t SECOND_OPENING_ID = 0x13;
const unsigned char SECOND_ANSWER[8] = {0x93, 0, 0, 0, 0, 0, 0, 0};

LinkResult ReadMore(NetLink *link, Deadline deadline) {
    return LinkResultOf(ReadInto(link->transport, &link->pending, deadline), &link->failure);
}

Bytes FirstAnswer(const Transport &transport) {
    Bytes answer(FIRST_ANSWER, FIRST_ANSWER + sizeof FIRST_ANSWER);
    uint16_t port;
    LocalAddress(transport, answer.data() + ANSWER_ADDRESS_AT, &port);
    PutWord(answer.data() + ANSWER_ADDRESS_AT + 4, port);
    return answer;
}

// One opening exchange: the desktop's message, which must begin with id,
// answered in its transaction.
LinkResult AnswerOpening(NetLink *link, uint8_t id, const Bytes &answer) {
    Bytes message;
    uint8_t transaction = 0;
    LinkResult received = ReceiveNetMessage(link, &message, &transaction);
    if (received != LINK_OK)
        return received;
    if (message.empty() || message[0] != id)
        return Failed(&link->failure, "the desktop did not open the network HotSync as expected");
    return SendNetMessage(link, transaction, answer);
}

} // namespace

LinkResult OpenNetLink(NetLink *link) {
    LinkResult opened =
        SendNetMessage(link, GREETING_TRANSACTION, Bytes(GREETING, GREETING + sizeof GREETING));
    if (opened == LINK_OK)
        opened = AnswerOpening(link, FIRST_OPENING_ID, FirstAnswer(*link->transport));
    if (opened == LINK_OK)
        opened = AnswerOpening(link, SECOND_OPENING_ID, Bytes(SECOND_ANSWER, SECOND_ANSWER + sizeof SECOND_ANSWER));
    return opened;
}

LinkResult ReceiveNetMessage(NetLink *link, Bytes *message, uint8_t *transaction) {
    Deadline deadline = DeadlineAfter(link->timing.idleTimeout);
    for (;;) {
        switch (TakeNetSyncMessage(&link->pending, transaction, message)) {
        case NETSYNC_MESSAGE:
            if (link->verbose)
                TracePacket("desktop: ", EncodeNetSyncMessage(*transaction, *message));
            return LINK_OK;
        case NETSYNC_BAD_HEADER:
            return Failed(&link->failure, "the desktop sent a NetSync header of another type or a length past the limit");
        case NETSYNC_NEED_MORE: break;
        }
        LinkResult read = ReadMore(link, deadline);
        if (read != LINK_OK)
            return read;
    }
}

LinkResult SendNetMessage(NetLink *link, uint8_t transaction, const Bytes &message) {
    return LinkResultOf(SendPacket(link->output, EncodeNetSyncMessage(transaction, message)));
}
