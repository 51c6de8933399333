// Decoding DLP requests and encoding responses.
#include "tools/simulator/dlp_message.h"

#include <cstdio>
#include <string>

namespace {

const uint8_t SMALL_WRAPPER = 0x80;
const uint8_t LONG_WRAPPER = 0x40;
const size_t TINY_LIMIT = 0xFF;
const size_t SMALL_LIMIT = 0xFFFF;

struct RequestName {
    uint8_t function;
    const char *name;
};

const RequestName REQUEST_NAMES[] = {
    {DLP_READ_USER_INFO, "ReadUserInfo"},        {DLP_READ_SYS_INFO, "ReadSysInfo"},
    {DLP_OPEN_DB, "OpenDB"},                     {DLP_CLOSE_DB, "CloseDB"},
    {DLP_READ_RECORD, "ReadRecord"},             {DLP_ADD_SYNC_LOG_ENTRY, "AddSyncLogEntry"},
    {DLP_READ_OPEN_DB_INFO, "ReadOpenDBInfo"},   {DLP_OPEN_CONDUIT, "OpenConduit"},
    {DLP_END_OF_SYNC, "EndOfSync"},              {DLP_READ_APP_PREFERENCE, "ReadAppPreference"},
};

// One argument from at; false when its wrapper or its data run past the end.
bool DecodeArgument(const Bytes &bytes, size_t *at, DlpArgument *argument) {
    size_t left = bytes.size() - *at;
    const unsigned char *wrapper = bytes.data() + *at;
    size_t headerSize, size;
    if (left < 2)
        return false;
    if ((wrapper[0] & SMALL_WRAPPER) != 0) {
        if (left < 4)
            return false;
        argument->id = (uint8_t)(wrapper[0] & ~SMALL_WRAPPER);
        headerSize = 4;
        size = GetWord(wrapper + 2);
    } else if ((wrapper[0] & LONG_WRAPPER) != 0) {
        if (left < 6)
            return false;
        argument->id = (uint8_t)(wrapper[0] & ~LONG_WRAPPER);
        headerSize = 6;
        size = GetDWord(wrapper + 2);
    } else {
        argument->id = wrapper[0];
        headerSize = 2;
        size = wrapper[1];
    }
    if (size > left - headerSize)
        return false;
    argument->data.assign(wrapper + headerSize, wrapper + headerSize + size);
    *at += headerSize + size;
    return true;
}

void AppendArgument(Bytes *bytes, const DlpArgument &argument) {
    size_t size = argument.data.size();
    if (size <= TINY_LIMIT) {
        bytes->push_back(argument.id);
        bytes->push_back((unsigned char)size);
    } else if (size <= SMALL_LIMIT) {
        bytes->push_back((unsigned char)(argument.id | SMALL_WRAPPER));
        bytes->push_back(0);
        AppendWord(bytes, (uint16_t)size);
    } else {
        bytes->push_back((unsigned char)(argument.id | LONG_WRAPPER));
        bytes->push_back(0);
        AppendDWord(bytes, (uint32_t)size);
    }
    bytes->insert(bytes->end(), argument.data.begin(), argument.data.end());
}

} // namespace

bool DecodeDlpRequest(const Bytes &bytes, DlpRequest *request) {
    if (bytes.size() < 2)
        return false;
    request->function = bytes[0];
    request->arguments.clear();
    size_t at = 2;
    for (unsigned i = 0; i < bytes[1]; ++i) {
        DlpArgument argument;
        if (!DecodeArgument(bytes, &at, &argument))
            return false;
        request->arguments.push_back(argument);
    }
    return true;
}

Bytes EncodeDlpResponse(const DlpResponse &response) {
    Bytes bytes{(unsigned char)(response.function | DLP_RESPONSE_FLAG), (unsigned char)response.arguments.size()};
    AppendWord(&bytes, response.error);
    for (const DlpArgument &argument : response.arguments)
        AppendArgument(&bytes, argument);
    return bytes;
}

const DlpArgument *FindDlpArgument(const DlpRequest &request, uint8_t id) {
    for (const DlpArgument &argument : request.arguments)
        if (argument.id == id)
            return &argument;
    return nullptr;
}

std::string DlpRequestName(uint8_t function) {
    for (const RequestName &known : REQUEST_NAMES)
        if (known.function == function)
            return known.name;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", function);
    return hex;
}
