/*
 * Combines the VISA binding, a fresh attribute query and the driver gate into one answer, asking
 * the gate last.
 */
#include "macro/vendor_delegation.h"

#include "macro/driver_gate.h"
#include "macro/visa_binding.h"

bool ShouldDelegateMacro(ViSession vi) {
    const VisaBinding& visa = GetVisaBinding();
    uint32_t supported = 0;
    const ViStatus status = visa.viGetAttribute(vi, VENDOR_MACRO_ATTR, &supported);
    return visa.vendorMacro != nullptr && status >= 0 && supported != 0 && CheckKept1394DriverGate() != 0;
}
