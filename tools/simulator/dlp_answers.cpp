// One function per request, each checking its arguments before it uses them.
#include "tools/simulator/dlp_answers.h"

#include <algorithm>
#include <cstring>

namespace {

const uint8_t SYS_INFO_VERSION_ARGUMENT = 0x21;
const uint8_t READ_BY_INDEX_ARGUMENT = 0x21;
const uint8_t CLOSE_ALL_ARGUMENT = 0x21;
const uint8_t CLOSE_EX_ARGUMENT = 0x22;
const uint8_t PREFERENCE_SAVED = 0x80;
const uint16_t READ_TO_THE_END = 0xFFFF;
const size_t RECORD_HEADER_SIZE = 10;     // of the read record response
const size_t PREFERENCE_HEADER_SIZE = 6;  // of the preference response
const size_t PREFERENCE_VERSION_SIZE = 2; // before the preference's bytes in its resource
const size_t LARGEST_ARGUMENT = 0xFFFF;   // a handheld sends no long argument wrapper

DlpResponse Answer(const DlpRequest &request, uint16_t error) { return DlpResponse{request.function, error, {}}; }

DlpResponse AnswerWith(const DlpRequest &request, const Bytes &data) {
    return DlpResponse{request.function, DLP_ERR_NONE, {DlpArgument{DLP_FIRST_ARGUMENT, data}}};
}

// The request's first argument when it holds at least size bytes; error
// says why there is none.
const Bytes *FirstArgument(const DlpRequest &request, size_t size, uint16_t *error) {
    const DlpArgument *argument = FindDlpArgument(request, DLP_FIRST_ARGUMENT);
    *error = argument == nullptr ? DLP_ERR_ARG_MISSING : argument->data.size() < size ? DLP_ERR_ARG_SIZE : DLP_ERR_NONE;
    return *error == DLP_ERR_NONE ? &argument->data : nullptr;
}

// A text up to its NUL, or to the end of the bytes.
std::string TextOf(const unsigned char *at, size_t size) {
    const void *nul = std::memchr(at, 0, size);
    return std::string((const char *)at, nul != nullptr ? (const char *)nul : (const char *)at + size);
}

DlpResponse ReadSysInfo(const HandheldSession &session, const DlpRequest &request) {
    const HandheldIdentity &id = session.identity;
    Bytes system;
    AppendDWord(&system, id.romVersion);
    AppendDWord(&system, id.localization);
    system.push_back(0);
    system.push_back(4); // the product id's size
    AppendDWord(&system, id.productId);
    DlpResponse response = AnswerWith(request, system);
    // A desktop that tells its DLP version hears the handheld's.
    if (FindDlpArgument(request, DLP_FIRST_ARGUMENT) != nullptr) {
        Bytes versions;
        for (uint16_t number : {id.dlpMajor, id.dlpMinor, id.compatMajor, id.compatMinor})
            AppendWord(&versions, number);
        AppendDWord(&versions, id.maxRecordSize);
        response.arguments.push_back(DlpArgument{SYS_INFO_VERSION_ARGUMENT, versions});
    }
    return response;
}

DlpResponse ReadUserInfo(const HandheldSession &session, const DlpRequest &request) {
    const HandheldIdentity &id = session.identity;
    Bytes user;
    AppendDWord(&user, id.userId);
    AppendDWord(&user, id.viewerId);
    AppendDWord(&user, id.lastSyncPc);
    user.insert(user.end(), id.successfulSync, id.successfulSync + sizeof id.successfulSync);
    user.insert(user.end(), id.lastSync, id.lastSync + sizeof id.lastSync);
    user.push_back((unsigned char)(id.userName.empty() ? 0 : id.userName.size() + 1));
    user.push_back(0); // no password
    if (!id.userName.empty()) {
        user.insert(user.end(), id.userName.begin(), id.userName.end());
        user.push_back(0);
    }
    return AnswerWith(request, user);
}

// Card number, open mode, then the name.
DlpResponse OpenDb(HandheldSession *session, const DlpRequest &request) {
    uint16_t error;
    const Bytes *argument = FirstArgument(request, 3, &error);
    if (argument == nullptr)
        return Answer(request, error);
    uint8_t handle = 0;
    error = OpenStoredDatabase(&session->store, TextOf(argument->data() + 2, argument->size() - 2), &handle);
    return error != DLP_ERR_NONE ? Answer(request, error) : AnswerWith(request, Bytes{handle});
}

// The database of the handle in an argument's first byte, or the error.
const PalmDatabase *DatabaseOf(const HandheldSession &session, uint8_t handle, uint16_t *error) {
    const PalmDatabase *database = StoredDatabase(session.store, handle);
    *error = database != nullptr ? DLP_ERR_NONE : session.store.open.empty() ? DLP_ERR_NONE_OPEN : DLP_ERR_PARAM;
    return database;
}

DlpResponse ReadOpenDbInfo(const HandheldSession &session, const DlpRequest &request) {
    uint16_t error;
    const Bytes *argument = FirstArgument(request, 1, &error);
    const PalmDatabase *database = argument != nullptr ? DatabaseOf(session, (*argument)[0], &error) : nullptr;
    if (database == nullptr)
        return Answer(request, error);
    Bytes count;
    AppendWord(&count, (uint16_t)database->entries.size());
    return AnswerWith(request, count);
}

// The record's id, index, size, attributes and category, then the bytes
// asked for: from an offset, a number of them or (0xFFFF) all the rest.
Bytes RecordAnswer(const PalmDatabase &database, uint16_t index, uint16_t offset, uint16_t wanted) {
    const PalmEntry &record = database.entries[index];
    size_t rest = record.length - offset;
    size_t size = std::min(wanted == READ_TO_THE_END ? rest : std::min<size_t>(wanted, rest),
                           LARGEST_ARGUMENT - RECORD_HEADER_SIZE);
    Bytes answer;
    AppendDWord(&answer, record.uniqueId);
    AppendWord(&answer, index);
    AppendWord(&answer, (uint16_t)record.length);
    answer.push_back(DlpRecordAttributes(record));
    answer.push_back(record.category);
    auto start = database.bytes.begin() + record.offset + offset;
    answer.insert(answer.end(), start, start + (long)size);
    return answer;
}

// By index: handle, unused byte, index, offset, number of bytes. By unique
// id the handheld does not read for the desktop.
DlpResponse ReadRecord(const HandheldSession &session, const DlpRequest &request) {
    const DlpArgument *argument = FindDlpArgument(request, READ_BY_INDEX_ARGUMENT);
    if (argument == nullptr)
        return Answer(request, FindDlpArgument(request, DLP_FIRST_ARGUMENT) != nullptr ? DLP_ERR_NOT_SUPPORTED
                                                                                       : DLP_ERR_ARG_MISSING);
    const Bytes &asked = argument->data;
    if (asked.size() < 8)
        return Answer(request, DLP_ERR_ARG_SIZE);
    uint16_t error;
    const PalmDatabase *database = DatabaseOf(session, asked[0], &error);
    if (database == nullptr)
        return Answer(request, error);
    uint16_t index = GetWord(&asked[2]), offset = GetWord(&asked[4]), wanted = GetWord(&asked[6]);
    if (index >= database->entries.size())
        return Answer(request, DLP_ERR_NOT_FOUND);
    const PalmEntry &record = database->entries[index];
    if (record.length > 0xFFFF)
        return Answer(request, DLP_ERR_LIMIT_EXCEEDED);
    if (offset > record.length)
        return Answer(request, DLP_ERR_PARAM);
    return AnswerWith(request, RecordAnswer(*database, index, offset, wanted));
}

// Creator, id, bytes wanted (0xFFFF: all), flags (0x80: the saved
// preferences), an unused byte.
DlpResponse ReadAppPreference(const HandheldSession &session, const DlpRequest &request) {
    uint16_t error;
    const Bytes *argument = FirstArgument(request, 10, &error);
    if (argument == nullptr)
        return Answer(request, error);
    const unsigned char *asked = argument->data();
    Bytes resource;
    error = ReadStoredPreference(session.store, GetDWord(asked), GetWord(asked + 4),
                                 (asked[8] & PREFERENCE_SAVED) != 0, &resource);
    if (error != DLP_ERR_NONE)
        return Answer(request, error);
    if (resource.size() < PREFERENCE_VERSION_SIZE)
        return Answer(request, DLP_ERR_SYSTEM);
    size_t actual = resource.size() - PREFERENCE_VERSION_SIZE;
    uint16_t wanted = GetWord(asked + 6);
    size_t returned = std::min(wanted == READ_TO_THE_END ? actual : std::min<size_t>(wanted, actual),
                               LARGEST_ARGUMENT - PREFERENCE_HEADER_SIZE);
    Bytes answer(resource.begin(), resource.begin() + PREFERENCE_VERSION_SIZE);
    AppendWord(&answer, (uint16_t)std::min<size_t>(actual, 0xFFFF));
    AppendWord(&answer, (uint16_t)returned);
    answer.insert(answer.end(), resource.begin() + PREFERENCE_VERSION_SIZE,
                  resource.begin() + (long)(PREFERENCE_VERSION_SIZE + returned));
    return AnswerWith(request, answer);
}

// One database by its handle, all of them, or one with option flags.
DlpResponse CloseDb(HandheldSession *session, const DlpRequest &request) {
    if (FindDlpArgument(request, CLOSE_ALL_ARGUMENT) != nullptr) {
        CloseAllStoredDatabases(&session->store);
        return Answer(request, DLP_ERR_NONE);
    }
    const DlpArgument *argument = FindDlpArgument(request, DLP_FIRST_ARGUMENT);
    if (argument == nullptr)
        argument = FindDlpArgument(request, CLOSE_EX_ARGUMENT);
    if (argument == nullptr)
        return Answer(request, DLP_ERR_ARG_MISSING);
    if (argument->data.empty())
        return Answer(request, DLP_ERR_ARG_SIZE);
    return Answer(request, CloseStoredDatabase(&session->store, argument->data[0]));
}

DlpResponse AddSyncLogEntry(HandheldSession *session, const DlpRequest &request) {
    uint16_t error;
    const Bytes *argument = FirstArgument(request, 0, &error);
    if (argument == nullptr)
        return Answer(request, error);
    AddSyncLogText(&session->record, TextOf(argument->data(), argument->size()));
    return Answer(request, DLP_ERR_NONE);
}

DlpResponse EndOfSync(HandheldSession *session, const DlpRequest &request) {
    uint16_t error;
    const Bytes *argument = FirstArgument(request, 2, &error);
    if (argument == nullptr)
        return Answer(request, error);
    session->record.ended = true;
    session->record.endCode = GetWord(argument->data());
    CloseAllStoredDatabases(&session->store);
    return Answer(request, DLP_ERR_NONE);
}

DlpResponse AnswerRequest(HandheldSession *session, const DlpRequest &request) {
    switch (request.function) {
    case DLP_READ_SYS_INFO: return ReadSysInfo(*session, request);
    case DLP_READ_USER_INFO: return ReadUserInfo(*session, request);
    case DLP_OPEN_CONDUIT: return Answer(request, DLP_ERR_NONE);
    case DLP_OPEN_DB: return OpenDb(session, request);
    case DLP_READ_OPEN_DB_INFO: return ReadOpenDbInfo(*session, request);
    case DLP_READ_RECORD: return ReadRecord(*session, request);
    case DLP_READ_APP_PREFERENCE: return ReadAppPreference(*session, request);
    case DLP_CLOSE_DB: return CloseDb(session, request);
    case DLP_ADD_SYNC_LOG_ENTRY: return AddSyncLogEntry(session, request);
    case DLP_END_OF_SYNC: return EndOfSync(session, request);
    }
    return Answer(request, DLP_ERR_NOT_SUPPORTED);
}

} // namespace

Bytes AnswerDlpRequest(HandheldSession *session, const Bytes &message) {
    DlpRequest request;
    if (!DecodeDlpRequest(message, &request)) {
        uint8_t function = message.empty() ? 0 : (uint8_t)(message[0] & ~DLP_RESPONSE_FLAG);
        return EncodeDlpResponse(DlpResponse{function, DLP_ERR_BAD_WRAPPER, {}});
    }
    session->record.requests.push_back(request.function);
    return EncodeDlpResponse(AnswerRequest(session, request));
}
