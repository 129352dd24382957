#pragma once
// What the parts of the VISA double share inside the DLL.

#include <cstdint>

#define DOUBLE_EXPORT extern "C" __declspec(dllexport)

// Records one call in the double's log (see VisaDoubleCall for the fields).
void Log(uint32_t op, uint32_t session, uint64_t address, uint64_t value, uint64_t pointer, uint32_t attribute);

// Closes every session; part of the double's reset.
void ResetSessions();

DOUBLE_EXPORT void visadbl_SetRegister(uint64_t address, uint32_t value);
DOUBLE_EXPORT void visadbl_SetRegisterAfterReads(uint64_t address, uint32_t reads, uint32_t value);
DOUBLE_EXPORT void visadbl_SetAttribute(uint32_t attribute, int32_t status, uint32_t value);
