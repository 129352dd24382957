#pragma once
// The VISA functions this library calls, declared from the published VISA
// conventions: sessions and attributes are 32-bit unsigned, statuses 32-bit
// signed, register addresses pointer-sized.

#include <cstdint>

#include "macro/macroext.h"

using ViSession = uint32_t;
using ViStatus = int32_t;
using ViAttr = uint32_t;
using ViAddr = void*;

#if defined(_WIN32) && !defined(_WIN64)
#define VISA_CALL __stdcall
#else
#define VISA_CALL
#endif

// Session attribute whose non-zero value says the session supports the
// VISA library's native macro function.
constexpr ViAttr VENDOR_MACRO_ATTR = 0x0FFF0016;
// Session time-out in milliseconds.
constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
constexpr uint32_t VI_TMO_INFINITE = 0xFFFFFFFF;

using ViPeek8Function = void(VISA_CALL*)(ViSession vi, ViAddr address, uint8_t* value);
using ViPeek16Function = void(VISA_CALL*)(ViSession vi, ViAddr address, uint16_t* value);
using ViPeek32Function = void(VISA_CALL*)(ViSession vi, ViAddr address, uint32_t* value);
using ViPoke8Function = void(VISA_CALL*)(ViSession vi, ViAddr address, uint8_t value);
using ViPoke16Function = void(VISA_CALL*)(ViSession vi, ViAddr address, uint16_t value);
using ViPoke32Function = void(VISA_CALL*)(ViSession vi, ViAddr address, uint32_t value);
using ViGetAttributeFunction = ViStatus(VISA_CALL*)(ViSession vi, ViAttr attribute, void* value);
using VendorMacroFunction = ViStatus(VISA_CALL*)(ViSession vi, const MacroOp* ops, uint32_t count);
