#pragma once
// Loads macroext.dll as a client does, with one VISA double variant on the
// DLL search path.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "macro/macroext.h"
#include "tests/doubles/visa/visa_double_client.h"

// The session the tests put in the list header, and the one the client passes.
constexpr uint32_t kListSession = 0x1001;
constexpr uint32_t kClientSession = 0x2002;

// Points the DLL search at one double's folder.
void UseVisaDouble(const char* variant);

// Loads macroext.dll; fails the test when it cannot.
HMODULE LoadMacroExt();
ViMacroExtFunction MacroExtEntry(HMODULE module);

// A list with the header holding kListSession.
std::vector<MacroOp> NewList();
void Append(std::vector<MacroOp>& list, uint16_t opcode, uint64_t address = 0, uint32_t data = 0, uint32_t data2 = 0);

class MacroTest : public testing::Test {
protected:
    // Loads macroext.dll against `variant` and runs one empty list so that the
    // VISA double is bound, then resets its log.
    void Bind(const char* variant, const char* fileName = "ztvisa32.dll");
    int32_t Run(const std::vector<MacroOp>& list);

    HMODULE macroext_ = nullptr;
    ViMacroExtFunction entry_ = nullptr;
    VisaDoubleClient visa_;
};
