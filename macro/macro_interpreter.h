#pragma once
// Executes a register macro in software through the bound VISA library's
// peek and poke functions.

#include <cstdint>

#include "macro/visa_api.h"

// Runs records 1 to count-1 in list order on the session held in the header's
// `data`. Requires a bound VISA library. Returns VI_SUCCESS_SYNC, or
// VI_ERROR_TMO when a wait gave up (the records after it are not executed).
ViStatus ExecuteMacroList(const MacroOp* ops, uint32_t count);
