#pragma once
// The VISA types and functions this product calls, declared from the
// published VISA conventions: sessions, objects and attributes are 32-bit
// unsigned, statuses 32-bit signed, register addresses pointer-sized (32 bits
// in an x86 process, 64 in an x64 one). Every VISA function is __stdcall on
// x86 (_VI_FUNC). The DLL, the tools, the test doubles and the simulator all
// declare VISA from this one header.

#include <cstdint>

#include "macro/macroext.h"
#include "platform/module_bitness.h"

using ViSession = uint32_t;
using ViObject = uint32_t;
using ViStatus = int32_t;
using ViAttr = uint32_t;
using ViAddr = void*;

#define _VI_FUNC STDCALL_ON_X86

// A register macro's `address` is 64 bits wide in every build; whether every
// such address reaches the VISA library unchanged depends on this process's
// ViAddr. Where it is narrower, an address that does not fit is refused.
constexpr bool kViAddrNarrowerThanRecordAddress = sizeof(ViAddr) < sizeof(uint64_t);

// Session attribute whose non-zero value says the session supports the
// VISA library's native macro function.
constexpr ViAttr VENDOR_MACRO_ATTR = 0x0FFF0016;
// Session time-out in milliseconds.
constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
constexpr uint32_t VI_TMO_INFINITE = 0xFFFFFFFF;

using ViPeek8Function = void(_VI_FUNC*)(ViSession vi, ViAddr address, uint8_t* value);
using ViPeek16Function = void(_VI_FUNC*)(ViSession vi, ViAddr address, uint16_t* value);
using ViPeek32Function = void(_VI_FUNC*)(ViSession vi, ViAddr address, uint32_t* value);
using ViPoke8Function = void(_VI_FUNC*)(ViSession vi, ViAddr address, uint8_t value);
using ViPoke16Function = void(_VI_FUNC*)(ViSession vi, ViAddr address, uint16_t value);
using ViPoke32Function = void(_VI_FUNC*)(ViSession vi, ViAddr address, uint32_t value);
using ViGetAttributeFunction = ViStatus(_VI_FUNC*)(ViSession vi, ViAttr attribute, void* value);
using VendorMacroFunction = ViStatus(_VI_FUNC*)(ViSession vi, const MacroOp* ops, uint32_t count);

// Opening and closing sessions: the tools and the VISA double use these; the
// DLL itself works only on sessions its client opened.
using ViOpenDefaultRMFunction = ViStatus(_VI_FUNC*)(ViSession* manager);
using ViOpenFunction = ViStatus(_VI_FUNC*)(ViSession manager, const char* name, uint32_t accessMode,
                                           uint32_t openTimeout, ViSession* session);
using ViCloseFunction = ViStatus(_VI_FUNC*)(ViObject object);
using ViStatusDescFunction = ViStatus(_VI_FUNC*)(ViObject object, ViStatus status, char description[256]);
