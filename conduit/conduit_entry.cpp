// The library entry and the exports that answer the host's questions.
#include "conduit/conduit_exports.h"
#include "conduit/module_instance.h"
#include "conduit/product.h"

#include <cstring>

namespace {

const uint32_t MFC_VERSION_ANSWER = 0x10000000; // bit 28 alone

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    moduleInstance = instance;
    return TRUE;
}

extern "C" int32_t GetConduitName(char *name) {
    std::memcpy(name, CONDUIT_NAME, sizeof CONDUIT_NAME);
    return 0;
}

extern "C" uint32_t GetConduitVersion(void) { return CONDUIT_VERSION_NUMBER; }

extern "C" int32_t GetConduitInfo(uint32_t query, const void *input, void *output, uint32_t *size) {
    if (output == nullptr)
        return CONDUIT_INFO_NO_OUTPUT;
    if (size == nullptr)
        return CONDUIT_INFO_NO_SIZE;
    if (query > CONDUIT_QUERY_DEFAULT_ACTION)
        return CONDUIT_INFO_UNKNOWN_QUERY;
    switch (query) {
    case CONDUIT_QUERY_NAME: {
        if (input == nullptr)
            return CONDUIT_INFO_NO_INPUT;
        ConduitNameQuery request;
        std::memcpy(&request, input, sizeof request);
        if (request.version != 1 || request.size != 80)
            return CONDUIT_INFO_BAD_INPUT;
        // As many bytes as the caller's size says, padded with NUL; a size
        // below the name's length leaves it cut short and unterminated.
        std::strncpy((char *)output, CONDUIT_NAME, *size);
        return CONDUIT_INFO_OK;
    }
    case CONDUIT_QUERY_MFC_VERSION: {
        if (*size != sizeof(uint32_t))
            return CONDUIT_INFO_BAD_SIZE;
        uint32_t answer = MFC_VERSION_ANSWER;
        std::memcpy(output, &answer, sizeof answer);
        return CONDUIT_INFO_OK;
    }
    default: {
        if (*size != sizeof(int32_t)) {
            *size = sizeof(int32_t);
            return CONDUIT_INFO_BAD_SIZE;
        }
        int32_t answer = 0; // fast sync
        std::memcpy(output, &answer, sizeof answer);
        return CONDUIT_INFO_OK;
    }
    }
}
