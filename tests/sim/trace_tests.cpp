// The simulator's trace file and its life with the library: a wait's polls
// counted on one line, the file cut at its last line when the resource
// manager closes and when the library is unloaded, nothing lost when the
// program crashes, and nothing left behind by a program that loads and
// unloads the simulator again and again.

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/harness/child_process.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/text_lines.h"
#include "tests/sim/sim_library.h"

namespace {

const char kInstruments[] = R"({"visasim": 1, "instruments": [
  {"resource": "VXI0::8::INSTR",
   "registers": [
     {"name": "CTRL", "address": "0x04", "width": 16},
     {"name": "STATUS", "address": "0x06", "width": 16, "reset": "0x0042"}],
   "rules": [{"when": {"write": "CTRL", "mask": "0x0100", "equals": "0x0100"},
              "then": {"register": "STATUS", "set": "0x8000", "afterUs": 500}}]}]})";

ViAddr At(uintptr_t address) {
    return reinterpret_cast<ViAddr>(address);
}

// The simulator's clock, driven by the test through the library's imports
// of the performance counter (in microseconds).
LONGLONG g_microseconds = 0;

BOOL WINAPI TestCounter(LARGE_INTEGER* counter) {
    counter->QuadPart = g_microseconds;
    return TRUE;
}

BOOL WINAPI TestFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = 1000000;
    return TRUE;
}

class SimTrace : public ::testing::Test {
protected:
    void SetUp() override {
        trace_ = TestFilePath("trace.jsonl");
        DeleteFileA(trace_.c_str());
        UseInstrumentText(kInstruments, trace_);
    }
    void TearDown() override {
        Unload();
        DeleteFileA(trace_.c_str());
        DeleteFileA(TestFilePath("instruments.json").c_str());
    }

    // Loads visa32.dll, drives its clock from g_microseconds when asked,
    // and opens the instrument.
    ViSession Load(bool testClock = false) {
        sim_ = LoadSimLibrary("visa32.dll");
        EXPECT_NE(sim_.module, nullptr);
        if (testClock) {
            counter_ = std::make_unique<ImportPatch>(sim_.module, "kernel32.dll", "QueryPerformanceCounter",
                                                     reinterpret_cast<void*>(&TestCounter));
            frequency_ = std::make_unique<ImportPatch>(sim_.module, "kernel32.dll", "QueryPerformanceFrequency",
                                                       reinterpret_cast<void*>(&TestFrequency));
            EXPECT_TRUE(counter_->installed() && frequency_->installed());
            g_microseconds = 0;
        }
        EXPECT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
        ViSession session = 0;
        EXPECT_EQ(sim_.open(manager_, "VXI0::8::INSTR", 0, 0, &session), VI_SUCCESS);
        return session;
    }
    void Unload() {
        counter_.reset();
        frequency_.reset();
        if (sim_.module != nullptr) {
            FreeLibrary(sim_.module);
            sim_.module = nullptr;
        }
    }
    std::string TraceBytes() { return ReadTextFile(trace_); }

    std::string trace_;
    SimLibrary sim_;
    ViSession manager_ = 0;
    std::unique_ptr<ImportPatch> counter_;
    std::unique_ptr<ImportPatch> frequency_;
};

// A wait that polls STATUS until the rule sets its ready bit: the polls that
// read the same value are one line, with their count and the time of the
// first and the last.
TEST_F(SimTrace, RepeatedIdenticalReadsAreOneLineWithTheirCountAndTimes) {
    const ViSession session = Load(true);
    g_microseconds = 100;
    sim_.poke16(session, At(0x04), 0x0100);
    uint16_t status = 0;
    for (LONGLONG us = 110; us <= 600; us += 10) {
        g_microseconds = us;
        sim_.peek16(session, At(0x06), &status);
    }
    sim_.in16(session, VI_A16_SPACE, 0x06, &status);
    sim_.peek16(session, At(0x06), &status);
    const std::vector<std::string> lines = Lines(ReadTraceText(trace_));
    ASSERT_EQ(lines.size(), 5u) << ReadTraceText(trace_);
    EXPECT_NE(lines[0].find(R"("op": "poke16")"), std::string::npos) << lines[0];
    // The rule is due at 600: the polls from 110 to 590 read 0x42.
    EXPECT_EQ(lines[1],
              R"({"us": 110.0, "resource": "VXI0::8::INSTR", "op": "peek16", "address": "0x6", "register": "STATUS", )"
              R"("value": "0x42", "count": 49, "lastUs": 590.0})");
    EXPECT_EQ(lines[2].rfind(R"({"us": 600.0, )", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(R"("op": "peek16", "address": "0x6", "register": "STATUS", "value": "0x8042"})"),
              std::string::npos)
        << "another value is another line: " << lines[2];
    EXPECT_NE(lines[3].find(R"("op": "in16")"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(R"("op": "peek16", "address": "0x6", "register": "STATUS", "value": "0x8042"})"),
              std::string::npos)
        << "a run ends at any other line: " << lines[4];
}

// The file ends at its last line once the program closed its manager, and
// tracing goes on after a new one is opened.
TEST_F(SimTrace, TheFileEndsAtItsLastLineWhenTheManagerCloses) {
    const ViSession session = Load();
    sim_.poke16(session, At(0x04), 1);
    EXPECT_NE(TraceBytes().find('\0'), std::string::npos) << "while open, the file is mapped a window ahead";
    ASSERT_EQ(sim_.close(manager_), VI_SUCCESS);
    std::string bytes = TraceBytes();
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    EXPECT_EQ(Lines(bytes).size(), 1u) << bytes;
    ViSession again = 0;
    ASSERT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
    ASSERT_EQ(sim_.open(manager_, "VXI0::8::INSTR", 0, 0, &again), VI_SUCCESS);
    sim_.poke16(again, At(0x04), 2);
    ASSERT_EQ(sim_.close(manager_), VI_SUCCESS);
    bytes = TraceBytes();
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    const std::vector<std::string> lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 2u) << bytes;
    EXPECT_NE(lines[1].find(R"("value": "0x2"})"), std::string::npos) << lines[1];
}

// A program that unloads the simulator can delete its trace, which ends at
// its last line; loading it again appends after that line.
TEST_F(SimTrace, AfterTheLibraryIsUnloadedTheFileEndsAtItsLastLineAndCanBeDeleted) {
    ViSession session = Load();
    sim_.poke16(session, At(0x04), 1);
    Unload();
    std::string bytes = TraceBytes();
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
    session = Load();
    sim_.poke16(session, At(0x04), 2);
    Unload();
    bytes = TraceBytes();
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    EXPECT_EQ(Lines(bytes).size(), 2u) << bytes;
    EXPECT_TRUE(DeleteFileA(trace_.c_str())) << GetLastError();
}

// Each load opens the trace and reads the file anew; each unload must give
// both back. 20 rounds on a file of 20,000 registers leave no handle and
// keep the working set flat (the state of one round is several MiB).
TEST_F(SimTrace, LoadingAndUnloadingAgainAndAgainLeavesNothingBehind) {
    std::string text = R"({"visasim": 1, "instruments": [{"resource": "VXI0::8::INSTR", "space": "A32", "registers": [)";
    for (int i = 0; i < 20000; ++i) {
        text += std::string(i == 0 ? "" : ",") + "\n {\"name\": \"REGISTER_" + std::to_string(i) +
                "\", \"address\": " + std::to_string(i * 4) + ", \"width\": 32, \"reads\": [1, 2, 3, 4, 5, 6]}";
    }
    UseInstrumentText(text + "]}]}", trace_);
    const auto round = [&] {
        const ViSession session = Load();
        sim_.poke32(session, At(0x04), 1);
        Unload();
    };
    round();  // what stays loaded for good (the C runtime's own) is loaded now
    DWORD handlesBefore = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    PROCESS_MEMORY_COUNTERS before = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    for (int i = 0; i < 20; ++i) {
        round();
    }
    DWORD handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    PROCESS_MEMORY_COUNTERS after = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    EXPECT_LE(handlesAfter, handlesBefore);
    EXPECT_LT(after.WorkingSetSize, before.PeakWorkingSetSize + (16u << 20))
        << "before " << before.WorkingSetSize << ", peak " << before.PeakWorkingSetSize << ", after "
        << after.WorkingSetSize;
    EXPECT_EQ(Lines(TraceBytes()).size(), 21u);
}

// The child traces 2,000 writes and a wait's 300 polls, then ends itself
// as a crash does, with no detach, or returns and ends as a program does,
// the simulator still loaded.
MACROEXT_CHILD_CASE(TraceThenEnd) {
    const bool crash = !args.empty() && args[0] == "crash";
    SimLibrary sim = LoadSimLibrary("visa32.dll");
    ViSession manager = 0;
    ViSession session = 0;
    if (sim.module == nullptr || sim.openDefaultRM(&manager) != VI_SUCCESS ||
        sim.open(manager, "VXI0::8::INSTR", 0, 0, &session) != VI_SUCCESS) {
        return 1;
    }
    for (uint16_t i = 0; i < 2000; ++i) {
        sim.poke16(session, At(0x04), static_cast<uint16_t>(i & 0xFF));
    }
    uint16_t status = 0;
    for (int i = 0; i < 300; ++i) {
        sim.peek16(session, At(0x06), &status);
    }
    if (crash) {
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 4;
}

TEST_F(SimTrace, AProgramThatEndsWithTheLibraryLoadedLeavesTheFileEndingAtItsLastLine) {
    const ChildResult child = RunChildCase("TraceThenEnd");
    ASSERT_EQ(child.exitCode, 4u) << child.output;
    const std::string bytes = TraceBytes();
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    const std::vector<std::string> lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 2001u);
    EXPECT_NE(lines[2000].find(R"("value": "0x42", "count": 300, "lastUs": )"), std::string::npos) << lines[2000];
}

// Every line the crashed program traced is in the file, up to the zero
// bytes after the last one; the next program appends after that line, and
// the file then ends at its last line.
TEST_F(SimTrace, ACrashLosesNoLineAndTheNextProgramAppendsAfterTheLast) {
    ChildOptions crash;
    crash.args = {"crash"};
    const ChildResult child = RunChildCase("TraceThenEnd", crash);
    ASSERT_EQ(child.exitCode, 3u) << child.output;
    const std::string crashed = TraceBytes();
    const std::string text = ReadTraceText(trace_);
    EXPECT_LT(text.size(), crashed.size()) << "the mapped window's zeros stay after a crash";
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 2001u);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_NE(lines[static_cast<size_t>(i)].find("\"op\": \"poke16\""), std::string::npos) << i;
    }
    EXPECT_NE(lines[2000].find(R"("value": "0x42", "count": 300, "lastUs": )"), std::string::npos) << lines[2000];

    const ViSession session = Load();
    sim_.poke16(session, At(0x04), 0x77);
    Unload();
    const std::string bytes = TraceBytes();
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 2002u);
    EXPECT_NE(lines[2001].find(R"("value": "0x77"})"), std::string::npos) << lines[2001];
}

}  // namespace
