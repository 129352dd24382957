#pragma once
// Runs a register macro over the simulated instruments for the native macro
// function, with the results that the product's own interpreter gives for the
// same list: the same reads and writes, VI_ERROR_TMO for a wait that the
// session's time-out ended, VI_ERROR_INV_OFFSET in an x86 process for an
// address beyond 32 bits, VI_SUCCESS_SYNC otherwise.

#include <cstdint>

#include "macro/visa_functions.h"

ViStatus RunMacroList(const MacroOp* ops, uint32_t count);
