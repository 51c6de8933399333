// Handheld records built by hand.
#include "record_builder.h"

#include <cstring>

RecordBuffer::RecordBuffer(uint16_t nodeCount) {
    std::strcpy(record()->name, "Map");
    std::strcpy(record()->author, "Ann");
    PutBigEndian(record()->nodeCount, nodeCount, 2);
}

RecordBuffer &RecordBuffer::Node(int x, int y, const char *text) {
    MapRecord *r = record();
    int i = r->nodeCount[0] << 8 | r->nodeCount[1];
    PutBigEndian(r->nodes[i].x, (uint16_t)x, 2);
    PutBigEndian(r->nodes[i].y, (uint16_t)y, 2);
    std::strncpy(r->nodes[i].text, text, NODE_TEXT_SIZE);
    PutBigEndian(r->nodeCount, (uint32_t)(i + 1), 2);
    return *this;
}

RecordBuffer &RecordBuffer::Link(int from, int to, const char *label) {
    record()->nodes[from].links[to] = 1;
    std::strncpy(record()->nodes[from].labels[to], label, NODE_TEXT_SIZE);
    return *this;
}
