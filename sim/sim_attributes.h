#pragma once
// The simulator's own session attributes, in the range VISA leaves to a
// library's maker, which macrorun --sim reads after a run: the bus errors
// that the instrument of the session met since the library was loaded (an
// access where no register is, or of another width). A program's own test
// may read them too. Each is read-only.

#include <cstdint>

// ViUInt32: how many accesses met a bus error (held at 0xFFFFFFFF).
constexpr uint32_t VISASIM_ATTR_BUS_ERRORS = 0x0FFF4000;
// ViUInt64: the address of the first one (0 while there is none).
constexpr uint32_t VISASIM_ATTR_FIRST_BUS_ERROR_ADDRESS = 0x0FFF4001;
// ViChar[256]: its operation as the trace names it ("peek16"), and why
// ("no register" or "width"); empty texts while there is none.
constexpr uint32_t VISASIM_ATTR_FIRST_BUS_ERROR_OP = 0x0FFF4002;
constexpr uint32_t VISASIM_ATTR_FIRST_BUS_ERROR_REASON = 0x0FFF4003;
