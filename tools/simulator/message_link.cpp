// Choosing the serial or the network exchange.
#include "tools/simulator/message_link.h"

#include "tools/simulator/cmp_exchange.h"

void SetUpMessageLink(MessageLink *link, bool serial, Transport *transport, PacketOutput *output,
                      const LinkTiming &timing, bool verbose) {
    link->serial = serial;
    link->serialLink.transport = link->netLink.transport = transport;
    link->serialLink.output = link->netLink.output = output;
    link->serialLink.timing = link->netLink.timing = timing;
    link->serialLink.verbose = link->netLink.verbose = verbose;
}

LinkResult OpenMessageLink(MessageLink *link, uint32_t maxBaud, unsigned loopbacks) {
    return link->serial ? OpenSerialLink(&link->serialLink, maxBaud, loopbacks) : OpenNetLink(&link->netLink);
}

LinkResult ReceiveRequest(MessageLink *link, Bytes *request, uint8_t *transaction) {
    return link->serial ? ReceiveSerialMessage(&link->serialLink, request, transaction)
                        : ReceiveNetMessage(&link->netLink, request, transaction);
}

LinkResult SendAnswer(MessageLink *link, uint8_t transaction, const Bytes &answer) {
    return link->serial ? SendSerialMessage(&link->serialLink, transaction, answer, link->serialLink.timing.retries)
                        : SendNetMessage(&link->netLink, transaction, answer);
}

const std::string &LinkFailure(const MessageLink &link) {
    return link.serial ? link.serialLink.failure : link.netLink.failure;
}
