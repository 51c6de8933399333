// Reading the faults of the command line.
#include "tools/simulator/fault_plan.h"

#include <cstdlib>

namespace {

struct FaultName {
    const char *name;
    FaultKind kind;
};

const FaultName FAULT_NAMES[] = {
    {"cut", FAULT_CUT},         {"silent", FAULT_SILENT},     {"repeat", FAULT_REPEAT},
    {"checksum", FAULT_CHECKSUM}, {"crc", FAULT_CRC},         {"length", FAULT_LENGTH},
    {"oversize", FAULT_OVERSIZE}, {"padp-oversize", FAULT_PADP_OVERSIZE},
    {"second", FAULT_SECOND},   {"early-close", FAULT_EARLY_CLOSE},
};

} // namespace

bool ParseFault(const std::string &text, Fault *fault, std::string *error) {
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    for (const FaultName &known : FAULT_NAMES) {
        if (name != known.name)
            continue;
        fault->kind = known.kind;
        fault->packet = 0;
        if (known.kind == FAULT_EARLY_CLOSE) {
            if (colon == std::string::npos)
                return true;
            *error = "early-close takes no packet number";
            return false;
        }
        std::string number = colon == std::string::npos ? "" : text.substr(colon + 1);
        char *end = nullptr;
        unsigned long packet = std::strtoul(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || packet == 0 || packet > 1000000) {
            *error = "fault " + text + " needs a packet number from 1 (" + name + ":K)";
            return false;
        }
        fault->packet = (unsigned)packet;
        return true;
    }
    *error = "unknown fault \"" + name + "\"";
    return false;
}

bool HasFault(const FaultPlan &plan, FaultKind kind, unsigned packet) {
    for (const Fault &fault : plan)
        if (fault.kind == kind && fault.packet == packet)
            return true;
    return false;
}

bool HasFaultKind(const FaultPlan &plan, FaultKind kind) {
    for (const Fault &fault : plan)
        if (fault.kind == kind)
            return true;
    return false;
}
