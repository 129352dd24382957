#pragma once
// What this product adds to the VISA declarations of visa/visa.h: the maker's
// macro attribute and native macro function, and the types of the VISA
// functions that the DLL, the tools and the test doubles look up at run time.
// Every VISA type, constant and prototype itself comes from visa/visa.h.

#include <cstdint>

#include "visa/visa.h"
#include "macro/macroext.h"

// A register macro's `address` is 64 bits wide in every build; whether every
// such address reaches the VISA library unchanged depends on this process's
// ViAddr. Where it is narrower, an address that does not fit is refused.
constexpr bool kViAddrNarrowerThanRecordAddress = sizeof(ViAddr) < sizeof(uint64_t);

// Session attribute whose non-zero value says the session supports the
// VISA library's native macro function.
constexpr ViAttr VENDOR_MACRO_ATTR = 0x0FFF0016;

using ViPeek8Function = decltype(&viPeek8);
using ViPeek16Function = decltype(&viPeek16);
using ViPeek32Function = decltype(&viPeek32);
using ViPoke8Function = decltype(&viPoke8);
using ViPoke16Function = decltype(&viPoke16);
using ViPoke32Function = decltype(&viPoke32);
using ViGetAttributeFunction = decltype(&viGetAttribute);

// The maker's native macro function (ztvisa32.dll only): runs the list on the
// session the way viMacroExt does.
extern "C" ViStatus _VI_FUNC viZTMacro(ViSession vi, const MacroOp* ops, ViUInt32 count);
using VendorMacroFunction = decltype(&viZTMacro);

// Opening and closing sessions: the tools and the VISA double use these; the
// DLL itself works only on sessions its client opened.
using ViOpenDefaultRMFunction = decltype(&viOpenDefaultRM);
using ViOpenFunction = decltype(&viOpen);
using ViCloseFunction = decltype(&viClose);
using ViStatusDescFunction = decltype(&viStatusDesc);
