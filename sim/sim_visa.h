#pragma once
// The VISA functions that the simulator exports, declared from the VISA
// standard's published signatures. The session, status and attribute types
// and the calling convention are the product's own (macro/visa_api.h).

#include <cstdint>

#include "macro/visa_api.h"

// Widths that follow the process: a bus address and a window size are 32
// bits in an x86 process and 64 in an x64 one, as is an attribute's value.
using ViBusAddress = uintptr_t;
using ViBusSize = uintptr_t;
using ViAttrState = uintptr_t;
using ViUInt16 = uint16_t;
using ViBoolean = uint16_t;

// Address spaces of a register-based instrument.
constexpr ViUInt16 VI_A16_SPACE = 1;
constexpr ViUInt16 VI_A24_SPACE = 2;
constexpr ViUInt16 VI_A32_SPACE = 3;

constexpr ViStatus VI_SUCCESS = 0;
constexpr ViStatus VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;
constexpr ViStatus VI_ERROR_SYSTEM_ERROR = static_cast<ViStatus>(0xBFFF0000u);
constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000Eu);
constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011u);
constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001Du);
constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = static_cast<ViStatus>(0xBFFF001Eu);
constexpr ViStatus VI_ERROR_ATTR_READONLY = static_cast<ViStatus>(0xBFFF001Fu);
constexpr ViStatus VI_ERROR_BERR = static_cast<ViStatus>(0xBFFF0038u);
// VI_ERROR_ALLOC comes with the client header (macro/macroext.h).
constexpr ViStatus VI_ERROR_INV_SPACE = static_cast<ViStatus>(0xBFFF004Eu);
constexpr ViStatus VI_ERROR_USER_BUF = static_cast<ViStatus>(0xBFFF0071u);

extern "C" {
ViStatus _VI_FUNC viOpenDefaultRM(ViSession* manager);
ViStatus _VI_FUNC viOpen(ViSession manager, const char* name, uint32_t accessMode, uint32_t openTimeout,
                         ViSession* session);
ViStatus _VI_FUNC viClose(uint32_t object);
ViStatus _VI_FUNC viStatusDesc(uint32_t object, ViStatus status, char description[256]);
ViStatus _VI_FUNC viGetAttribute(ViSession vi, ViAttr attribute, void* value);
ViStatus _VI_FUNC viSetAttribute(ViSession vi, ViAttr attribute, ViAttrState value);

void _VI_FUNC viPeek8(ViSession vi, ViAddr address, uint8_t* value);
void _VI_FUNC viPeek16(ViSession vi, ViAddr address, uint16_t* value);
void _VI_FUNC viPeek32(ViSession vi, ViAddr address, uint32_t* value);
void _VI_FUNC viPoke8(ViSession vi, ViAddr address, uint8_t value);
void _VI_FUNC viPoke16(ViSession vi, ViAddr address, uint16_t value);
void _VI_FUNC viPoke32(ViSession vi, ViAddr address, uint32_t value);

ViStatus _VI_FUNC viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, uint8_t* value);
ViStatus _VI_FUNC viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, uint16_t* value);
ViStatus _VI_FUNC viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, uint32_t* value);
ViStatus _VI_FUNC viOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, uint8_t value);
ViStatus _VI_FUNC viOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, uint16_t value);
ViStatus _VI_FUNC viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, uint32_t value);

ViStatus _VI_FUNC viMapAddress(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize size,
                               ViBoolean access, ViAddr suggested, ViAddr* address);
ViStatus _VI_FUNC viUnmapAddress(ViSession vi);

// The maker's native macro function (ztvisa32.dll only).
ViStatus _VI_FUNC viZTMacro(ViSession vi, const MacroOp* ops, uint32_t count);
}
