// Session attributes.

#include <cstring>

#include "macro/visa_functions.h"
#include "sim/simulator.h"
#include "visa/visa.h"

#ifndef VISASIM_NATIVE_MACRO
#define VISASIM_NATIVE_MACRO 0
#endif

namespace {

// Whether this file is the maker's, with the native macro function: a
// function rather than the bare macro in a condition, which compilers would
// call constant.
bool IsMakersLibrary() {
    return VISASIM_NATIVE_MACRO != 0;
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viGetAttribute(ViSession vi, ViAttr attribute, void* value) {
    const std::shared_ptr<SimSession> session = SimSessionOf(vi);
    if (session == nullptr || session->kind != SimObjectKind::Instrument) {
        return VI_ERROR_INV_OBJECT;
    }
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    uint32_t answer = 0;
    if (attribute == VI_ATTR_TMO_VALUE) {
        answer = session->timeoutMs.load(std::memory_order_relaxed);
    } else if (IsMakersLibrary() && attribute == VENDOR_MACRO_ATTR) {
        answer = session->instrument->definition.vendorMacro ? 1 : 0;
    } else {
        return VI_ERROR_NSUP_ATTR;
    }
    std::memcpy(value, &answer, sizeof answer);
    return VI_SUCCESS;
}

ViStatus _VI_FUNC viSetAttribute(ViSession vi, ViAttr attribute, ViAttrState value) {
    const std::shared_ptr<SimSession> session = SimSessionOf(vi);
    if (session == nullptr || session->kind != SimObjectKind::Instrument) {
        return VI_ERROR_INV_OBJECT;
    }
    if (attribute == VI_ATTR_TMO_VALUE) {
        if (value > 0xFFFFFFFFu) {
            return VI_ERROR_NSUP_ATTR_STATE;
        }
        session->timeoutMs.store(static_cast<ViUInt32>(value), std::memory_order_relaxed);
        return VI_SUCCESS;
    }
    if (IsMakersLibrary() && attribute == VENDOR_MACRO_ATTR) {
        return VI_ERROR_ATTR_READONLY;
    }
    return VI_ERROR_NSUP_ATTR;
}

}  // extern "C"
