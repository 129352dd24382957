/*
 * Loads macroext.dll against a chosen VISA double and runs lists through its entry point. The
 * order in Bind matters: the search folder is set first, the empty call then makes the DLL bind
 * its VISA library, and only after that can a client attach to the double and reset it.
 */
#include "tests/macro/macro_fixture.h"

#include "tests/harness/test_paths.h"

void UseVisaDouble(const char* variant) {
    ASSERT_TRUE(SetDllDirectoryA(VisaDoubleFolder(variant).c_str()));
}

HMODULE LoadMacroExt() {
    HMODULE module = LoadLibraryA(MacroExtDllPath().c_str());
    EXPECT_NE(module, nullptr) << "cannot load " << MacroExtDllPath();
    return module;
}

ViMacroExtFunction MacroExtEntry(HMODULE module) {
    return reinterpret_cast<ViMacroExtFunction>(reinterpret_cast<void*>(GetProcAddress(module, "viMacroExt")));
}

std::vector<MacroOp> NewList() {
    MacroOp header = {};
    header.data = kListSession;
    return {header};
}

void Append(std::vector<MacroOp>& list, uint16_t opcode, uint64_t address, uint32_t data, uint32_t data2) {
    list.push_back(Op(opcode, address, data, data2));
}

// A failed allocation leaves ops() null, so callers check it before they use the list.
LowList::LowList(const std::vector<MacroOp>& list)
    : memory_(list.size() * sizeof(MacroOp)), count_(static_cast<uint32_t>(list.size())) {
    if (memory_.get() != nullptr) {
        std::copy(list.begin(), list.end(), memory_.as<MacroOp>());
    }
}

void MacroTest::Bind(const char* variant) {
    UseVisaDouble(variant);
    macroext_ = LoadMacroExt();
    ASSERT_NE(macroext_, nullptr);
    entry_ = MacroExtEntry(macroext_);
    ASSERT_NE(entry_, nullptr);
    ASSERT_EQ(entry_(kClientSession, nullptr, 0), VI_SUCCESS_SYNC);
    visa_ = VisaDoubleClient::Attach("ztvisa32.dll");
    // The double may be loaded under either name, so the second is tried when the first is not
    // found.
    if (!visa_.valid()) {
        visa_ = VisaDoubleClient::Attach("visa32.dll");
    }
    ASSERT_TRUE(visa_.valid());
    visa_.Reset();
}

int32_t MacroTest::Run(const std::vector<MacroOp>& list) {
    return entry_(kClientSession, list.data(), static_cast<uint32_t>(list.size()));
}

int32_t MacroTest::Run(const LowList& list) {
    return entry_(kClientSession, list.ops(), list.count());
}

std::vector<VisaDoubleCall> MacroTest::DeviceCalls() const {
    std::vector<VisaDoubleCall> calls;
    for (const VisaDoubleCall& call : visa_.Calls()) {
        // Other attribute queries stay in the result, so a wait's time-out query still counts as a
        // device call.
        if (!(call.op == VISADBL_GET_ATTRIBUTE && call.attribute == kVendorMacroAttr)) {
            calls.push_back(call);
        }
    }
    return calls;
}
