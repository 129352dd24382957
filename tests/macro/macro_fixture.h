#pragma once
// Loads macroext.dll as a client does, with one VISA double variant on the
// DLL search path.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "macro/macroext.h"
#include "tests/doubles/visa/macro_record.h"
#include "tests/doubles/visa/visa_double_client.h"
#include "tests/harness/low_memory.h"

// The session the tests put in the list header, and the one the client passes.
constexpr uint32_t kListSession = 0x1001;
constexpr uint32_t kClientSession = 0x2002;

// VISA attributes the library asks for.
constexpr uint32_t kVendorMacroAttr = 0x0FFF0016;
constexpr uint32_t kTimeoutAttr = 0x3FFF001A;

// Points the DLL search at one double's folder.
void UseVisaDouble(const char* variant);

// Loads macroext.dll; fails the test when it cannot.
HMODULE LoadMacroExt();
ViMacroExtFunction MacroExtEntry(HMODULE module);

// A list whose header holds kListSession.
std::vector<MacroOp> NewList();
void Append(std::vector<MacroOp>& list, uint16_t opcode, uint64_t address = 0, uint32_t data = 0, uint32_t data2 = 0);

// Copies a list into memory below 4 GiB, where the list's own reads can
// point into it.
class LowList {
public:
    explicit LowList(const std::vector<MacroOp>& list);
    MacroOp* ops() const { return memory_.as<MacroOp>(); }
    uint32_t count() const { return count_; }
    // The low 32-bit address of a field of record i, for a read's `data`.
    template <typename Field>
    uint32_t AddressOf(Field MacroOp::*field, uint32_t i) const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&(ops()[i].*field)));
    }

private:
    LowMemory memory_;
    uint32_t count_ = 0;
};

class MacroTest : public testing::Test {
protected:
    // Loads macroext.dll against `variant` and runs one empty list so that the
    // VISA double is bound, then resets the double it bound.
    void Bind(const char* variant);
    int32_t Run(const std::vector<MacroOp>& list);
    int32_t Run(const LowList& list);
    // The double's calls, without the vendor-macro attribute queries that
    // every call makes once delegation is possible.
    std::vector<VisaDoubleCall> DeviceCalls() const;

    HMODULE macroext_ = nullptr;
    ViMacroExtFunction entry_ = nullptr;
    VisaDoubleClient visa_;
};
