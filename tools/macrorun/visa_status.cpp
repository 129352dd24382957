#include "tools/macrorun/visa_status.h"

#include <cstdio>

namespace {

struct NamedStatus {
    uint32_t value;
    const char* name;
};

// The statuses that a register macro, the VISA library's native macro
// function or opening a resource commonly report (values of the VISA
// standard).
const NamedStatus kStatuses[] = {
    {0x00000000, "VI_SUCCESS"},
    {0x3FFF0006, "VI_SUCCESS_MAX_CNT"},
    {0x3FFF0077, "VI_WARN_CONFIG_NLOADED"},
    {0x3FFF0084, "VI_WARN_NSUP_ATTR_STATE"},
    {0x3FFF0085, "VI_WARN_UNKNOWN_STATUS"},
    {0x3FFF009B, "VI_SUCCESS_SYNC"},
    {0xBFFF0000, "VI_ERROR_SYSTEM_ERROR"},
    {0xBFFF000E, "VI_ERROR_INV_OBJECT"},
    {0xBFFF000F, "VI_ERROR_RSRC_LOCKED"},
    {0xBFFF0011, "VI_ERROR_RSRC_NFOUND"},
    {0xBFFF0012, "VI_ERROR_INV_RSRC_NAME"},
    {0xBFFF0015, "VI_ERROR_TMO"},
    {0xBFFF001D, "VI_ERROR_NSUP_ATTR"},
    {0xBFFF0038, "VI_ERROR_BERR"},
    {0xBFFF003C, "VI_ERROR_ALLOC"},
    {0xBFFF0067, "VI_ERROR_NSUP_OPER"},
    {0xBFFF0072, "VI_ERROR_RSRC_BUSY"},
    {0xBFFF009E, "VI_ERROR_LIBRARY_NFOUND"},
};

}  // namespace

const char* VisaStatusName(int32_t status) {
    for (const NamedStatus& known : kStatuses) {
        if (known.value == static_cast<uint32_t>(status)) {
            return known.name;
        }
    }
    return status < 0 ? "unknown error" : "unknown warning";
}

std::string VisaStatusLabel(int32_t status) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
    return std::string(VisaStatusName(status)) + " (" + hex + ")";
}
