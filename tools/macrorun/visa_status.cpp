/*
 * Turns 32-bit VISA status codes into text by searching one fixed table. Find does the search for
 * both the name and the description, and VisaStatusLabel adds the hexadecimal value to the name.
 * No function here fails: a value outside the table gets a generic name and an empty description.
 */
#include "tools/macrorun/visa_status.h"

#include <cstdio>

namespace {

// The value is unsigned because the error codes have the top bit set and would not fit an int32_t
// initializer.
struct NamedStatus {
    uint32_t value;
    const char* name;
    const char* description;  // ours, for when the VISA library gives none; may be null
};

// The statuses that a register macro, the VISA library's native macro
// function or opening a resource commonly report (values of the VISA
// standard).
const NamedStatus kStatuses[] = {
    {0x00000000, "VI_SUCCESS", nullptr},
    {0x3FFF0006, "VI_SUCCESS_MAX_CNT", nullptr},
    {0x3FFF0077, "VI_WARN_CONFIG_NLOADED", nullptr},
    {0x3FFF0084, "VI_WARN_NSUP_ATTR_STATE", nullptr},
    {0x3FFF0085, "VI_WARN_UNKNOWN_STATUS", nullptr},
    {0x3FFF009B, "VI_SUCCESS_SYNC", nullptr},
    {0xBFFF0000, "VI_ERROR_SYSTEM_ERROR", nullptr},
    {0xBFFF000E, "VI_ERROR_INV_OBJECT", nullptr},
    {0xBFFF000F, "VI_ERROR_RSRC_LOCKED", nullptr},
    {0xBFFF0011, "VI_ERROR_RSRC_NFOUND", nullptr},
    {0xBFFF0012, "VI_ERROR_INV_RSRC_NAME", nullptr},
    {0xBFFF0015, "VI_ERROR_TMO", nullptr},
    {0xBFFF001D, "VI_ERROR_NSUP_ATTR", nullptr},
    {0xBFFF0038, "VI_ERROR_BERR", nullptr},
    {0xBFFF0051, "VI_ERROR_INV_OFFSET",
     "A register address does not fit in this 32-bit process's VISA addresses; nothing was accessed."},
    {0xBFFF003C, "VI_ERROR_ALLOC", "Not enough memory for the operation."},
    {0xBFFF0067, "VI_ERROR_NSUP_OPER", nullptr},
    {0xBFFF0072, "VI_ERROR_RSRC_BUSY", nullptr},
    {0xBFFF009E, "VI_ERROR_LIBRARY_NFOUND",
     "No complete VISA library (ztvisa32.dll or visa32.dll) could be loaded."},
};

const NamedStatus* Find(int32_t status) {
    for (const NamedStatus& known : kStatuses) {
        // Compared as unsigned, so the negative status -1073807339 matches its table entry
        // 0xBFFF0015.
        if (known.value == static_cast<uint32_t>(status)) {
            return &known;
        }
    }
    return nullptr;
}

}  // namespace

const char* VisaStatusName(int32_t status) {
    const NamedStatus* known = Find(status);
    if (known != nullptr) {
        return known->name;
    }
    // The sign bit separates errors from the rest: 0xBFFF1234 is negative as int32_t and becomes
    // "unknown error", 0x3FFF1234 "unknown warning".
    return status < 0 ? "unknown error" : "unknown warning";
}

const char* VisaStatusOwnDescription(int32_t status) {
    const NamedStatus* known = Find(status);
    // Never null, so a caller can put the result straight into a std::string.
    return known != nullptr && known->description != nullptr ? known->description : "";
}

std::string VisaStatusLabel(int32_t status) {
    // "0x", eight digits and the terminator take 11 of the 16 bytes.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
    return std::string(VisaStatusName(status)) + " (" + hex + ")";
}
