// Macros end to end through viMacroExt on the simulator: every sample macro,
// on every instrument of the shipped sample file, once on a session whose
// instrument says no to native macros (macroext.dll runs the list through
// viPeek/viPoke) and once on its twin that says yes (the list goes to
// viZTMacro whole). Both must give the same reads, the same status and the
// same registers afterwards.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "macro/macroext.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/registry_fixture.h"
#include "tests/harness/test_paths.h"
#include "tests/harness/text_lines.h"
#include "tests/sim/sim_library.h"
#include "tools/macrorun/macro_text.h"

namespace {

using Json = nlohmann::ordered_json;

// The shipped instruments, each twice: "SIM::SOFTWARE::n" without native
// macros and "SIM::NATIVE::n" with them, without their aliases.
// Macros reach registers: the shipped message-based instruments (those
// with dialogues) are left out.
void RegisterBasedOnly(Json& shipped) {
    Json kept = Json::array();
    for (const Json& instrument : shipped["instruments"]) {
        if (!instrument.contains("dialogues")) {
            kept.push_back(instrument);
        }
    }
    shipped["instruments"] = kept;
}

Json Twins(const Json& shipped) {
    Json file = {{"visasim", 1}, {"instruments", Json::array()}};
    for (size_t i = 0; i < shipped["instruments"].size(); ++i) {
        for (bool native : {false, true}) {
            Json instrument = shipped["instruments"][i];
            instrument["resource"] = std::string(native ? "SIM::NATIVE::" : "SIM::SOFTWARE::") + std::to_string(i);
            instrument["vendorMacro"] = native;
            instrument.erase("alias");  // an alias names one instrument only
            file["instruments"].push_back(instrument);
        }
    }
    return file;
}

std::vector<std::string> SampleMacros() {
    std::vector<std::string> paths;
    WIN32_FIND_DATAA found;
    const std::string folder = ProgramFolder() + "\\macro-samples\\";
    HANDLE search = FindFirstFileA((folder + "*.macro").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return paths;
    }
    do {
        paths.push_back(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return paths;
}

// What one run of a list left: its status, what each read stored, and every
// register of the instrument read afterwards.
struct Outcome {
    ViStatus status = 0;
    std::vector<uint32_t> reads;
    std::vector<uint32_t> registers;
};

// The native path goes through the driver gate, which resolves the suite
// identity and stores it: each case starts from and leaves a clean registry.
class MacroPaths : public CleanRegistryTest {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        shipped_ = Json::parse(ReadTextFile(SimFolder() + "\\instruments.json"));
        RegisterBasedOnly(shipped_);
        tracePath_ = TestFilePath("paths-trace.jsonl");
        DeleteFileA(tracePath_.c_str());
        UseInstrumentText(Twins(shipped_).dump(2), tracePath_);
        // Loaded by full path first, as macrorun --sim does: macroext.dll
        // then binds this module, already loaded under its file name.
        sim_ = LoadSimLibrary("ztvisa32.dll");
        ASSERT_NE(sim_.module, nullptr);
        macroext_ = LoadLibraryA(MacroExtDllPath().c_str());
        ASSERT_NE(macroext_, nullptr);
        viMacroExt_ = reinterpret_cast<ViMacroExtFunction>(
            reinterpret_cast<void*>(GetProcAddress(macroext_, "viMacroExt")));
        ASSERT_NE(viMacroExt_, nullptr);
        ASSERT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
    }
    void TearDown() override {
        DeleteFileA(tracePath_.c_str());
        DeleteFileA(TestFilePath("instruments.json").c_str());
        CleanRegistryTest::TearDown();
    }

    Outcome Run(const std::vector<MacroTextOp>& text, size_t instrument, bool native) {
        const std::string resource =
            std::string(native ? "SIM::NATIVE::" : "SIM::SOFTWARE::") + std::to_string(instrument);
        ViSession session = 0;
        EXPECT_EQ(sim_.open(manager_, resource.c_str(), 0, 0, &session), VI_SUCCESS);
        LowMemory low(64 * 1024);
        auto* reads = low.as<uint32_t>();
        auto* ops = reinterpret_cast<MacroOp*>(reads + 1024);
        ops[0] = MacroOp{};
        ops[0].data = session;
        for (size_t i = 0; i < text.size(); ++i) {
            MacroOp& op = ops[i + 1];
            op = MacroOp{};
            op.opcode = text[i].opcode;
            op.address = text[i].address;
            op.data = text[i].data;
            op.data2 = text[i].data2;
            reads[i] = 0;
            if (op.opcode == MACRO_OP_PEEK8 || op.opcode == MACRO_OP_PEEK16 || op.opcode == MACRO_OP_PEEK32) {
                op.data = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&reads[i]));
            }
        }
        Outcome outcome;
        outcome.status = viMacroExt_(session, ops, static_cast<uint32_t>(text.size() + 1));
        outcome.reads.assign(reads, reads + text.size());
        for (const Json& reg : shipped_["instruments"][instrument]["registers"]) {
            outcome.registers.push_back(ReadRegister(session, reg));
        }
        sim_.close(session);
        return outcome;
    }

    uint32_t ReadRegister(ViSession session, const Json& reg) {
        const Json& address = reg["address"];
        const uint64_t at = address.is_string() ? std::stoull(address.get<std::string>(), nullptr, 0)
                                                : address.get<uint64_t>();
        const ViAddr where = reinterpret_cast<ViAddr>(static_cast<uintptr_t>(at));
        uint8_t value8 = 0;
        uint16_t value16 = 0;
        ViUInt32 value32 = 0;
        switch (reg["width"].get<int>()) {
        case 8: sim_.peek8(session, where, &value8); return value8;
        case 16: sim_.peek16(session, where, &value16); return value16;
        default: sim_.peek32(session, where, &value32); return value32;
        }
    }

    Json shipped_;
    std::string tracePath_;
    SimLibrary sim_;
    HMODULE macroext_ = nullptr;
    ViMacroExtFunction viMacroExt_ = nullptr;
    ViSession manager_ = 0;
};

TEST_F(MacroPaths, EverySampleGivesTheSameReadsStatusAndEndStateOnBothPaths) {
    const std::vector<std::string> samples = SampleMacros();
    ASSERT_FALSE(samples.empty());
    const size_t instruments = shipped_["instruments"].size();
    for (const std::string& sample : samples) {
        const MacroText text = ParseMacroFile(sample);
        ASSERT_TRUE(text.errors.empty()) << sample;
        for (size_t i = 0; i < instruments; ++i) {
            SCOPED_TRACE(sample + " on " + shipped_["instruments"][i]["resource"].get<std::string>());
            const Outcome software = Run(text.ops, i, false);
            const Outcome native = Run(text.ops, i, true);
            EXPECT_EQ(software.status, native.status);
            EXPECT_EQ(software.reads, native.reads);
            EXPECT_EQ(software.registers, native.registers);
        }
    }
    // Each native run went to viZTMacro in one call; no software run did.
    size_t nativeCalls = 0;
    for (const std::string& line : Lines(ReadTraceText(tracePath_))) {
        if (line.find("\"op\": \"macro\"") != std::string::npos) {
            EXPECT_NE(line.find("SIM::NATIVE::"), std::string::npos) << line;
            ++nativeCalls;
        }
    }
    EXPECT_EQ(nativeCalls, samples.size() * instruments);
}

// The two outcomes the sample instrument and its never-ready twin are for.
TEST_F(MacroPaths, BringUpSucceedsOnTheDemoInstrumentAndTimesOutOnTheNeverReadyOne) {
    const MacroText text = ParseMacroFile(ProgramFolder() + "\\macro-samples\\bring_up.macro");
    ASSERT_TRUE(text.errors.empty());
    for (bool native : {false, true}) {
        const Outcome ready = Run(text.ops, 0, native);
        EXPECT_EQ(ready.status, VI_SUCCESS_SYNC);
        EXPECT_EQ(ready.reads[0], 0x5A17u);
        EXPECT_EQ(ready.registers[1], 0x0101u);  // CTRL: reset, then enabled
        EXPECT_EQ(ready.registers[2] & 0x8000u, 0x8000u);  // STATUS: ready
        const Outcome never = Run(text.ops, 1, native);
        EXPECT_EQ(never.status, VI_ERROR_TMO);
    }
}

}  // namespace

namespace {

// On x86 both paths refuse the whole list when an address does not fit in
// 32 bits; on x64 it reaches the simulator, where no register is.
TEST_F(MacroPaths, AnAddressBeyondFourGiBGivesTheSameStatusOnBothPaths) {
    MacroTextOp poke;
    poke.opcode = MACRO_OP_POKE16;
    poke.address = 0x04;
    poke.data = 0x00C2;  // starts no rule: the end state does not depend on the time taken
    MacroTextOp beyond;
    beyond.opcode = MACRO_OP_PEEK16;
    beyond.address = 0x100000006ull;
    const std::vector<MacroTextOp> ops = {poke, beyond};
    const Outcome software = Run(ops, 0, false);
    const Outcome native = Run(ops, 0, true);
    const ViStatus expected = sizeof(void*) == 4 ? VI_ERROR_INV_OFFSET : VI_SUCCESS_SYNC;
    EXPECT_EQ(software.status, expected);
    EXPECT_EQ(native.status, expected);
    EXPECT_EQ(software.reads, native.reads);
    EXPECT_EQ(software.registers, native.registers);
}

}  // namespace
