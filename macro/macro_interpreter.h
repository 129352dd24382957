#pragma once
// Executes a register macro in software through the bound VISA library's
// peek and poke functions.

#include <cstdint>

#include "macro/visa_functions.h"

// Runs records 1 to count-1 in list order on the session held in the header's
// `data`. Requires a bound VISA library. Returns VI_SUCCESS_SYNC, or
// VI_ERROR_TMO when a wait gave up (the records after it are not executed).
// In a process whose ViAddr is 32 bits wide, a list with a register access
// whose address does not fit in 32 bits is refused whole, nothing accessed,
// with VI_ERROR_INV_OFFSET; a read into the list that widens a later address
// stops the list at that record with the same status.
ViStatus ExecuteMacroList(const MacroOp* ops, uint32_t count);
