// Encoding and decoding PADP fragment headers.
#include "tools/simulator/padp_fragment.h"

bool DecodePadpHeader(const Bytes &body, PadpHeader *header, size_t *dataAt) {
    if (body.size() < PADP_SHORT_HEADER_SIZE)
        return false;
    header->type = body[0];
    header->flags = body[1];
    if ((header->flags & PADP_LONG_FORM) == 0) {
        header->size = GetWord(body.data() + 2);
        *dataAt = PADP_SHORT_HEADER_SIZE;
        return true;
    }
    if (body.size() < PADP_LONG_HEADER_SIZE)
        return false;
    header->size = GetDWord(body.data() + 2);
    *dataAt = PADP_LONG_HEADER_SIZE;
    return true;
}

Bytes EncodePadpFragment(const PadpHeader &header, const unsigned char *data, size_t size) {
    Bytes bytes{header.type, header.flags};
    if ((header.flags & PADP_LONG_FORM) != 0)
        AppendDWord(&bytes, header.size);
    else
        AppendWord(&bytes, (uint16_t)header.size);
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}

Bytes EncodePadpAck(const PadpHeader &fragment, bool longForm) {
    PadpHeader ack{PADP_ACK, (uint8_t)(longForm ? fragment.flags | PADP_LONG_FORM : fragment.flags & ~PADP_LONG_FORM),
                   fragment.size};
    Bytes bytes = EncodePadpFragment(ack, nullptr, 0);
    bytes.resize(PADP_LONG_HEADER_SIZE, 0);
    return bytes;
}
