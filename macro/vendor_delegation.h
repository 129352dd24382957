#pragma once
// Whether a register macro goes, as a whole, to the VISA library's native
// macro function.

#include "macro/visa_functions.h"

// Asks the session for VENDOR_MACRO_ATTR on every call, then answers yes when
// the native function is bound, the query did not fail, the attribute is
// non-zero and the 1394 driver gate allows, by the inputs it keeps for
// kDriverGateInputsKeptMilliseconds (CheckKept1394DriverGate). Requires a bound VISA library.
bool ShouldDelegateMacro(ViSession vi);
