// Desktop Link Protocol messages. A request is a function id and a count of
// arguments; a response repeats the id with 0x80 added, then the count and a
// 16-bit error code. Each argument is wrapped with its id and size: tiny (id
// from 0x20, one size byte), small (id | 0x80, an unused byte, two size
// bytes) or long (id | 0x40, an unused byte, four size bytes).
#pragma once

#include "tools/simulator/byte_order.h"

#include <string>
#include <vector>

const uint8_t DLP_RESPONSE_FLAG = 0x80;
const uint8_t DLP_FIRST_ARGUMENT = 0x20;

// The requests of a HotSync of maps.
const uint8_t DLP_READ_USER_INFO = 0x10;
const uint8_t DLP_READ_SYS_INFO = 0x12;
const uint8_t DLP_OPEN_DB = 0x17;
const uint8_t DLP_CLOSE_DB = 0x19;
const uint8_t DLP_READ_RECORD = 0x20;
const uint8_t DLP_ADD_SYNC_LOG_ENTRY = 0x2A;
const uint8_t DLP_READ_OPEN_DB_INFO = 0x2B;
const uint8_t DLP_OPEN_CONDUIT = 0x2E;
const uint8_t DLP_END_OF_SYNC = 0x2F;
const uint8_t DLP_READ_APP_PREFERENCE = 0x34;

// The error codes of a response.
enum DlpError : uint16_t {
    DLP_ERR_NONE = 0,
    DLP_ERR_SYSTEM = 1,
    DLP_ERR_PARAM = 4,
    DLP_ERR_NOT_FOUND = 5,
    DLP_ERR_NONE_OPEN = 6,
    DLP_ERR_TOO_MANY_OPEN = 8,
    DLP_ERR_CANT_OPEN = 10,
    DLP_ERR_NOT_SUPPORTED = 13,
    DLP_ERR_LIMIT_EXCEEDED = 17,
    DLP_ERR_BAD_WRAPPER = 19,
    DLP_ERR_ARG_MISSING = 20,
    DLP_ERR_ARG_SIZE = 21,
};

struct DlpArgument {
    uint8_t id;
    Bytes data;
};

struct DlpRequest {
    uint8_t function;
    std::vector<DlpArgument> arguments;
};

struct DlpResponse {
    uint8_t function; // the request's; the response flag is added when encoded
    uint16_t error;
    std::vector<DlpArgument> arguments;
};

// False when the bytes are not a request whose arguments all lie inside it.
bool DecodeDlpRequest(const Bytes &bytes, DlpRequest *request);

// Each argument in the smallest wrapper that holds it.
Bytes EncodeDlpResponse(const DlpResponse &response);

// The request's argument of that id, or nullptr.
const DlpArgument *FindDlpArgument(const DlpRequest &request, uint8_t id);

// The request's name ("ReadRecord"), or its id in hexadecimal for one the
// handheld does not serve.
std::string DlpRequestName(uint8_t function);
