#pragma once
// What the simulator saw that the list could not: on the software path a
// read reports no bus error (viPeek* returns nothing, and reads all ones),
// so macrorun --sim asks the simulator after the run how many accesses met
// one, and which was the first.

#include <cstdint>
#include <string>

#include "tools/macrorun/visa_session.h"

struct BusErrorReport {
    uint32_t count = 0;
    std::string op;      // of the first, as the trace names it ("peek16")
    uint64_t address = 0;
    std::string reason;  // "no register" or "width"
};

// The bus errors of the instrument of `session` so far; none when the
// library cannot tell.
BusErrorReport ReadBusErrorReport(const VisaLibrary& visa, ViSession session);

// "3 bus errors, the first a peek16 at 0x40 (no register)".
std::string DescribeBusErrors(const BusErrorReport& errors);
