#pragma once
// VISA statuses by name, as macrorun reports them.

#include <cstdint>
#include <string>

// The standard name of a status ("VI_SUCCESS_SYNC", "VI_ERROR_TMO", ...), or
// "unknown error" / "unknown warning" for a value without one.
const char* VisaStatusName(int32_t status);

// "VI_ERROR_TMO (0xBFFF0015)".
std::string VisaStatusLabel(int32_t status);
