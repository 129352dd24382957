/*
 * Asks the session for the simulator's bus error attributes, count first and details after, and
 * words the result as a phrase that fits inside a longer sentence.
 */
#include "tools/macrorun/sim_bus_errors.h"

#include <cstdio>

#include "sim/sim_attributes.h"

namespace {

std::string TextAttribute(const VisaLibrary& visa, ViSession session, uint32_t attribute) {
    char text[256] = {};
    if (visa.GetAttribute(session, attribute, text) < 0) {
        return "";
    }
    // Ends the text even if the library filled all 256 bytes.
    text[sizeof text - 1] = '\0';
    return text;
}

}  // namespace

BusErrorReport ReadBusErrorReport(const VisaLibrary& visa, ViSession session) {
    BusErrorReport errors;
    uint32_t count = 0;
    uint64_t address = 0;
    // Nothing is stored until both reads succeed, so a nonzero count comes with its address.
    if (visa.GetAttribute(session, VISASIM_ATTR_BUS_ERRORS, &count) < 0 || count == 0 ||
        visa.GetAttribute(session, VISASIM_ATTR_FIRST_BUS_ERROR_ADDRESS, &address) < 0) {
        return errors;
    }
    errors.count = count;
    errors.address = address;
    errors.op = TextAttribute(visa, session, VISASIM_ATTR_FIRST_BUS_ERROR_OP);
    errors.reason = TextAttribute(visa, session, VISASIM_ATTR_FIRST_BUS_ERROR_REASON);
    return errors;
}

std::string DescribeBusErrors(const BusErrorReport& errors) {
    char address[24];
    std::snprintf(address, sizeof address, "0x%llX", static_cast<unsigned long long>(errors.address));
    // The "a " follows either form: "1 bus error, a peek16 at 0x40 (width)".
    return std::to_string(errors.count) + (errors.count == 1 ? " bus error, " : " bus errors, the first ") + "a " +
           errors.op + " at " + address + " (" + errors.reason + ")";
}
