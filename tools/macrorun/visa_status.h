#pragma once
// VISA statuses by name, as macrorun reports them.

#include <cstdint>
#include <string>

// The standard name of a status ("VI_SUCCESS_SYNC", "VI_ERROR_TMO", ...), or
// "unknown error" / "unknown warning" for a value without one.
const char* VisaStatusName(int32_t status);

// Our own description of a status that macroext.dll itself reports
// (VI_ERROR_LIBRARY_NFOUND, VI_ERROR_ALLOC, VI_ERROR_INV_OFFSET), for when no VISA library can
// describe it; empty for every other status.
const char* VisaStatusOwnDescription(int32_t status);

// "VI_ERROR_TMO (0xBFFF0015)".
std::string VisaStatusLabel(int32_t status);
