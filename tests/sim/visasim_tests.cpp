// The simulator DLLs through their VISA functions, as a program loads them.
// Each case is its own process, so the file is read anew in each.

#include <gtest/gtest.h>

#include "tests/harness/import_patch.h"
#include "tests/harness/text_lines.h"
#include "tests/sim/sim_library.h"

namespace {

// The instruments that the fixture's tests share, so their expected numbers come from here. A
// write to CTRL matches the rule when value & 0x0100 is 0x0100, and 50,000 us later STATUS gains
// 0x8000: 0x0042 becomes 0x8042. The first instrument names no space and is expected to answer in
// A16; the second names A24 and has no timeout, macro flag or registers.
const char kInstruments[] = R"({"visasim": 1, "instruments": [
  {"resource": "VXI0::8::INSTR", "timeoutMs": 250, "vendorMacro": true,
   "registers": [
     {"name": "CTRL", "address": "0x04", "width": 16},
     {"name": "STATUS", "address": "0x06", "width": 16, "reset": "0x0042"},
     {"name": "LEVEL", "address": "0x08", "width": 8, "reset": 5},
     {"name": "WORD", "address": "0x10", "width": 32, "reset": "0x12345678"}],
   "rules": [{"when": {"write": "CTRL", "mask": "0x0100", "equals": "0x0100"},
              "then": {"register": "STATUS", "set": "0x8000", "afterUs": 50000}}]},
  {"resource": "VXI0::9::INSTR", "space": "A24"}
]})";

// SetUp only prepares the files; no library is loaded until the test body asks for it. That leaves
// room to patch a loaded library before its first openDefaultRM, as the timed test must.
class Visasim : public ::testing::Test {
protected:
    void SetUp() override {
        tracePath_ = TestFilePath("trace.jsonl");
        // Tests compare exact numbers of trace lines, so lines left by an earlier run must not be
        // there to count.
        DeleteFileA(tracePath_.c_str());
        UseInstrumentText(kInstruments, tracePath_);
    }
    void TearDown() override {
        // The module is null when a load failed. It is freed before the files are deleted, so that
        // a handle it still holds cannot block the deletion.
        if (sim_.module != nullptr) {
            FreeLibrary(sim_.module);
        }
        DeleteFileA(tracePath_.c_str());
        DeleteFileA(TestFilePath("instruments.json").c_str());
    }

    // Loads `file` and opens `resource` on it.
    ViSession Open(const char* file, const char* resource = "VXI0::8::INSTR") {
        // This overwrites sim_ without freeing what it held, so a test that opens a second library
        // must free the first itself. The checks are EXPECT because a failed ASSERT returns no
        // value, which a function returning a session cannot do.
        sim_ = LoadSimLibrary(file);
        EXPECT_NE(sim_.module, nullptr);
        EXPECT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
        ViSession session = 0;
        EXPECT_EQ(sim_.open(manager_, resource, 0, 0, &session), VI_SUCCESS);
        return session;
    }
    // Reads the file as it stands at the call, so call it after the last access that the test
    // wants to see.
    std::vector<std::string> TraceLines() { return Lines(ReadTraceText(tracePath_)); }

    SimLibrary sim_;
    ViSession manager_ = 0;
    std::string tracePath_;
};

TEST_F(Visasim, OpensAResourceInAnyCaseAndRefusesAnUnknownOne) {
    const ViSession session = Open("visa32.dll", "vxi0::8::instr");
    EXPECT_NE(session, 0u);
    ViSession other = 0;
    EXPECT_EQ(sim_.open(manager_, "VXI0::7::INSTR", 0, 0, &other), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(sim_.close(session), VI_SUCCESS);
    // The first close ended the session, so its number no longer names an object and a second
    // close is an error.
    EXPECT_EQ(sim_.close(session), VI_ERROR_INV_OBJECT);
}

TEST_F(Visasim, ClosingTheManagerClosesItsSessions) {
    const ViSession session = Open("visa32.dll");
    EXPECT_EQ(sim_.close(manager_), VI_SUCCESS);
    uint16_t value = 0;
    // in16 is used here because it returns a status; a peek returns none and could not report the
    // dead session.
    EXPECT_EQ(sim_.in16(session, VI_A16_SPACE, 0x06, &value), VI_ERROR_INV_OBJECT);
}

TEST_F(Visasim, SessionsShareOneStateThatAReopenKeeps) {
    const ViSession first = Open("visa32.dll");
    ViSession second = 0;
    ASSERT_EQ(sim_.open(manager_, "VXI0::8::INSTR", 0, 0, &second), VI_SUCCESS);
    // The register's offset serves directly as the address, with no mapAddress first. 0x00C3 &
    // 0x0100 is 0, so this write does not start the STATUS rule.
    sim_.poke16(first, reinterpret_cast<ViAddr>(0x04), 0x00C3);
    uint16_t value = 0;
    sim_.peek16(second, reinterpret_cast<ViAddr>(0x04), &value);
    EXPECT_EQ(value, 0x00C3);
    sim_.close(first);
    sim_.close(second);
    ViSession again = 0;
    // Both sessions are closed by now but the manager is still open. Reading 0x00C3 again shows
    // that register values belong to neither session.
    ASSERT_EQ(sim_.open(manager_, "VXI0::8::INSTR", 0, 0, &again), VI_SUCCESS);
    sim_.peek16(again, reinterpret_cast<ViAddr>(0x04), &value);
    EXPECT_EQ(value, 0x00C3);
}

TEST_F(Visasim, MapsAWindowInTheInstrumentsSpaceOnly) {
    const ViSession session = Open("visa32.dll");
    ViAddr address = reinterpret_cast<ViAddr>(1);
    EXPECT_EQ(sim_.mapAddress(session, VI_A16_SPACE, 0x06, 0x10, 0, nullptr, &address), VI_SUCCESS);
    EXPECT_NE(address, nullptr);
    uint16_t value = 0;
    // The window starts at offset 0x06, so the first address in it is STATUS, which still holds
    // its reset value 0x0042.
    sim_.peek16(session, address, &value);
    EXPECT_EQ(value, 0x0042);
    EXPECT_EQ(sim_.unmapAddress(session), VI_SUCCESS);
    // Another space is refused in the same way for a mapping, a read and a write, even though 0x06
    // is a valid offset in A16.
    EXPECT_EQ(sim_.mapAddress(session, VI_A24_SPACE, 0, 0x10, 0, nullptr, &address), VI_ERROR_INV_SPACE);
    EXPECT_EQ(sim_.in16(session, VI_A32_SPACE, 0x06, &value), VI_ERROR_INV_SPACE);
    EXPECT_EQ(sim_.out16(session, VI_A24_SPACE, 0x06, 1), VI_ERROR_INV_SPACE);

    ViSession a24 = 0;
    ASSERT_EQ(sim_.open(manager_, "VXI0::9::INSTR", 0, 0, &a24), VI_SUCCESS);
    EXPECT_EQ(sim_.mapAddress(a24, VI_A24_SPACE, 0x100, 0x10, 0, nullptr, &address), VI_SUCCESS);
    // The A24 window from the call before is still mapped here, and the wrong space is
    // nevertheless the error reported.
    EXPECT_EQ(sim_.mapAddress(a24, VI_A16_SPACE, 0x100, 0x10, 0, nullptr, &address), VI_ERROR_INV_SPACE);
}

// A bus error has two causes here: no register at the address, or an access whose width differs
// from the register's. The last two reads show that the refused writes left STATUS at 0x0042 and
// LEVEL at 5.
TEST_F(Visasim, BusErrorsReadAllOnesChangeNothingAndAreTraced) {
    const ViSession session = Open("visa32.dll");
    uint16_t value16 = 0;
    uint8_t value8 = 0;
    // No register lies at 0x20. A peek has no status to return, so the all-ones value is the
    // caller's only sign of the error.
    sim_.peek16(session, reinterpret_cast<ViAddr>(0x20), &value16);
    EXPECT_EQ(value16, 0xFFFF);
    EXPECT_EQ(sim_.in8(session, VI_A16_SPACE, 0x06, &value8), VI_ERROR_BERR);
    EXPECT_EQ(value8, 0xFF);
    // LEVEL is 8 bits wide, so a 16-bit write is refused whole rather than cut down to its low
    // byte.
    EXPECT_EQ(sim_.out16(session, VI_A16_SPACE, 0x08, 0x0000), VI_ERROR_BERR);
    sim_.poke8(session, reinterpret_cast<ViAddr>(0x06), 0x00);
    EXPECT_EQ(sim_.in16(session, VI_A16_SPACE, 0x06, &value16), VI_SUCCESS);
    EXPECT_EQ(value16, 0x0042);
    EXPECT_EQ(sim_.in8(session, VI_A16_SPACE, 0x08, &value8), VI_SUCCESS);
    EXPECT_EQ(value8, 5);

    const std::vector<std::string> lines = TraceLines();
    // One line for each of the six accesses, in call order, refused ones included; index 3 is the
    // poke8.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find(R"("op": "peek16", "address": "0x20", "value": "0xFFFF", "error": "no register"})"),
              std::string::npos)
        << lines[0];
    // A width error still names the register, because the address was found; the "no register"
    // line above has no such key. Addresses and values are written in hex without padding, so 0x06
    // appears as 0x6.
    EXPECT_NE(lines[1].find(R"("op": "in8", "address": "0x6", "register": "STATUS", "value": "0xFF", "error": "width"})"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(R"("op": "out16", "address": "0x8", "register": "LEVEL", "value": "0x0", "error": "width"})"),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[4].find(R"("op": "in16", "address": "0x6", "register": "STATUS", "value": "0x42"})"),
              std::string::npos)
        << lines[4];
    // rfind with position 0 can match only at the start, so this checks that the line begins with
    // its time.
    EXPECT_EQ(lines[5].rfind(R"({"us": )", 0), 0u) << lines[5];
    EXPECT_NE(lines[5].find(R"(, "resource": "VXI0::8::INSTR", "op": "in8")"), std::string::npos) << lines[5];
}

// The simulator's clock, driven by the test: its calls of the performance
// counter reach these, so that a timed rule is judged at exact times however
// busy the machine is.
LONGLONG g_testMicroseconds = 0;

// The signature and WINAPI must match the real function, because the library calls this through
// its own import. That signature has no room for an object, so the time is kept in a global.
BOOL WINAPI TestCounter(LARGE_INTEGER* counter) {
    counter->QuadPart = g_testMicroseconds;
    return TRUE;
}

// At a million ticks a second one tick is one microsecond, so the values given to Set need no
// conversion.
BOOL WINAPI TestFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = 1000000;
    return TRUE;
}

// Redirects both counter functions in the given module's imports. Create it after the library is
// loaded and before the first openDefaultRM, which fixes the origin of the simulator's time.
class TestClock {
public:
    explicit TestClock(HMODULE sim)
        : counter_(sim, "kernel32.dll", "QueryPerformanceCounter", reinterpret_cast<void*>(&TestCounter)),
          frequency_(sim, "kernel32.dll", "QueryPerformanceFrequency", reinterpret_cast<void*>(&TestFrequency)) {}
    // Both patches are needed: a real count divided by the test's frequency, or the reverse, would
    // give meaningless times.
    bool installed() const { return counter_.installed() && frequency_.installed(); }
    void Set(LONGLONG microseconds) { g_testMicroseconds = microseconds; }

private:
    ImportPatch counter_;
    ImportPatch frequency_;
};

// The rule's delay is 50 ms: its register changes at the write's time plus
// 50,000 us on the simulator's clock, not a microsecond before.
TEST_F(Visasim, ATimedRuleIsMetOnlyAfterItsDelay) {
    // Open cannot be used here, since it calls openDefaultRM at once and the origin would come
    // from the real counter.
    sim_ = LoadSimLibrary("visa32.dll");
    ASSERT_NE(sim_.module, nullptr);
    TestClock clock(sim_.module);
    ASSERT_TRUE(clock.installed());
    clock.Set(7000000);  // the clock's origin: the first viOpenDefaultRM
    ASSERT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
    ViSession session = 0;
    ASSERT_EQ(sim_.open(manager_, "VXI0::8::INSTR", 0, 0, &session), VI_SUCCESS);
    clock.Set(7000000 + 1000);
    uint16_t status = 0;
    EXPECT_EQ(sim_.out16(session, VI_A16_SPACE, 0x04, 0x0100), VI_SUCCESS);
    // The write came at 1,000 us, so the change is due at 51,000 us; this read is at 50,999 us.
    clock.Set(7000000 + 1000 + 49999);
    EXPECT_EQ(sim_.in16(session, VI_A16_SPACE, 0x06, &status), VI_SUCCESS);
    EXPECT_EQ(status, 0x0042) << "met before its delay";
    clock.Set(7000000 + 1000 + 50000);
    EXPECT_EQ(sim_.in16(session, VI_A16_SPACE, 0x06, &status), VI_SUCCESS);
    // The rule sets bits and keeps the others: 0x0042 | 0x8000 is 0x8042.
    EXPECT_EQ(status, 0x8042);
    const std::vector<std::string> lines = TraceLines();
    // The write and two reads make three lines. The reads stay apart because their values differ,
    // and the rule's own change adds no line.
    ASSERT_EQ(lines.size(), 3u);
    // Trace times count from the origin: 7,001,000 - 7,000,000 gives 1000.0, and the last read at
    // 7,051,000 gives 51000.0.
    EXPECT_EQ(lines[0].rfind(R"({"us": 1000.0, )", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2].rfind(R"({"us": 51000.0, )", 0), 0u) << lines[2];
}

TEST_F(Visasim, TheTimeOutAttributeStartsFromTheFileAndCanBeSet) {
    const ViSession session = Open("visa32.dll");
    uint32_t timeout = 0;
    EXPECT_EQ(sim_.getAttribute(session, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 250u);
    EXPECT_EQ(sim_.setAttribute(session, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
    EXPECT_EQ(sim_.getAttribute(session, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 1000u);
    ViSession other = 0;
    ASSERT_EQ(sim_.open(manager_, "VXI0::8::INSTR", 0, 0, &other), VI_SUCCESS);
    EXPECT_EQ(sim_.getAttribute(other, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 250u) << "the time-out belongs to the session";
}

TEST_F(Visasim, OnlyTheMakersFileAnswersTheVendorMacroAttribute) {
    // Starts at 7, which is neither expected answer, so a call that left it alone could not pass
    // for 1 or 0.
    uint32_t supported = 7;
    const ViSession standard = Open("visa32.dll");
    EXPECT_EQ(sim_.getAttribute(standard, VENDOR_MACRO_ATTR, &supported), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(sim_.ztMacro, nullptr);
    // Open is about to overwrite sim_, and TearDown frees only the module that sim_ holds at the
    // end.
    FreeLibrary(sim_.module);

    const ViSession maker = Open("ztvisa32.dll");
    EXPECT_EQ(sim_.getAttribute(maker, VENDOR_MACRO_ATTR, &supported), VI_SUCCESS);
    EXPECT_EQ(supported, 1u);
    EXPECT_EQ(sim_.setAttribute(maker, VENDOR_MACRO_ATTR, 0), VI_ERROR_ATTR_READONLY);
    ViSession a24 = 0;
    ASSERT_EQ(sim_.open(manager_, "VXI0::9::INSTR", 0, 0, &a24), VI_SUCCESS);
    EXPECT_EQ(sim_.getAttribute(a24, VENDOR_MACRO_ATTR, &supported), VI_SUCCESS);
    // This instrument has no vendorMacro key. The maker's library still knows the attribute but
    // answers 0, so the answer depends on the instrument as well as the library.
    EXPECT_EQ(supported, 0u);
}

TEST_F(Visasim, TheNativeMacroTracesItsCallBeforeItsAccesses) {
    const ViSession session = Open("ztvisa32.dll");
    ASSERT_NE(sim_.ztMacro, nullptr);
    uint16_t read = 0;
    MacroOp ops[3] = {};
    // The first entry carries the session in its data and makes no access of its own; the other
    // two write CTRL and read it back.
    ops[0].data = session;
    ops[1].opcode = MACRO_OP_POKE16;
    ops[1].address = 0x04;
    ops[1].data = 0x0001;
    ops[2].opcode = MACRO_OP_PEEK16;
    ops[2].address = 0x04;
    // The list's read goes to a scratch value: its destination is 0.
    EXPECT_EQ(sim_.ztMacro(session, ops, 3), VI_SUCCESS_SYNC);
    sim_.peek16(session, reinterpret_cast<ViAddr>(0x04), &read);
    EXPECT_EQ(read, 0x0001);
    const std::vector<std::string> lines = TraceLines();
    // Four things happened, the macro call, its poke and two peeks, but successive identical
    // accesses share a line. The macro line's count of 3 is the number of list entries, not of
    // accesses.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(R"("resource": "VXI0::8::INSTR", "op": "macro", "count": 3})"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(R"("op": "poke16", "address": "0x4", "register": "CTRL", "value": "0x1"})"),
              std::string::npos)
        << lines[1];
    // The list's read and the test's own read the same value: one line counts both.
    EXPECT_NE(lines[2].find(R"("op": "peek16", "address": "0x4", "register": "CTRL", "value": "0x1", "count": 2, )"),
              std::string::npos)
        << lines[2];
}

TEST(VisasimFile, ARefusedFileFailsTheManagerAndItsStatusTellsWhy) {
    UseInstrumentText("{\"visasim\": 1,\n \"instruments\": [{\"resource\": \"R\", \"spaces\": \"A16\"}]}");
    SimLibrary sim = LoadSimLibrary("visa32.dll");
    ASSERT_NE(sim.module, nullptr);
    ViSession manager = 0;
    EXPECT_EQ(sim.openDefaultRM(&manager), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(sim.openDefaultRM(&manager), VI_ERROR_SYSTEM_ERROR) << "read once, refused for the process";
    char description[256] = {};
    // No manager was opened, so the status is asked for with 0 as the object. The buffer has the
    // 256 characters that VISA requires for a description.
    EXPECT_EQ(sim.statusDesc(0, VI_ERROR_SYSTEM_ERROR, description), VI_SUCCESS);
    const std::string text = description;
    // The place is line and column, both counted from 1: column 36 of the second line is the
    // opening quote of "spaces".
    EXPECT_NE(text.find("instruments.json:2:36: unknown key \"spaces\" in an instrument"), std::string::npos) << text;
    DeleteFileA(TestFilePath("instruments.json").c_str());
}

// A number that no double holds is malformed input, not a want of memory.
TEST(VisasimFile, ANumberBeyondRangeFailsTheManagerWithItsPlace) {
    UseInstrumentText("{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
                      "  {\"name\": \"A\", \"address\": 0, \"width\": 16, \"reset\": 1e400}]}]}");
    SimLibrary sim = LoadSimLibrary("visa32.dll");
    ASSERT_NE(sim.module, nullptr);
    ViSession manager = 0;
    EXPECT_EQ(sim.openDefaultRM(&manager), VI_ERROR_SYSTEM_ERROR);
    char description[256] = {};
    EXPECT_EQ(sim.statusDesc(0, VI_ERROR_SYSTEM_ERROR, description), VI_SUCCESS);
    const std::string text = description;
    // Column 53 of the second line is the first digit of 1e400; the largest double is about
    // 1.8e308.
    EXPECT_NE(text.find("instruments.json:2:53: does not parse as JSON: the number 1e400 is out of range"),
              std::string::npos)
        << text;
    DeleteFileA(TestFilePath("instruments.json").c_str());
}

TEST(VisasimFile, WithoutTheVariableTheSampleBesideTheLibraryIsRead) {
    // A null value removes the variable, so settings inherited from the environment cannot take
    // the place of the defaults.
    SetEnvironmentVariableA("MACROEXT_SIM_FILE", nullptr);
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", nullptr);
    SimLibrary sim = LoadSimLibrary("ztvisa32.dll");
    ASSERT_NE(sim.module, nullptr);
    ViSession manager = 0;
    ASSERT_EQ(sim.openDefaultRM(&manager), VI_SUCCESS);
    ViSession session = 0;
    ASSERT_EQ(sim.open(manager, "VXI0::1::INSTR", 0, 0, &session), VI_SUCCESS);
    uint16_t id = 0;
    // The null address is simply offset 0, where the sample file has a register, and not an error.
    sim.peek16(session, nullptr, &id);
    EXPECT_EQ(id, 0x5A17);
}

TEST(VisasimFile, ATraceThatCannotBeOpenedRefusesTheManager) {
    // The instrument text is valid though its list is empty, which leaves the trace's missing
    // folder as the cause of the refusal.
    UseInstrumentText("{\"visasim\": 1, \"instruments\": []}", "C:\\no such folder\\trace.jsonl");
    SimLibrary sim = LoadSimLibrary("visa32.dll");
    ViSession manager = 0;
    EXPECT_EQ(sim.openDefaultRM(&manager), VI_ERROR_SYSTEM_ERROR);
    char description[256] = {};
    sim.statusDesc(0, VI_ERROR_SYSTEM_ERROR, description);
    EXPECT_EQ(std::string(description).rfind("MACROEXT_SIM_TRACE: the trace file C:\\no such folder\\trace.jsonl", 0), 0u)
        << description;
    DeleteFileA(TestFilePath("instruments.json").c_str());
}

}  // namespace

namespace {

// Reads one string from a file's version resource, without loading the file as a library. A
// missing file, resource or name gives an empty string, so a comparison fails instead of crashing.
std::string VersionText(const std::string& file, const char* name) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    std::vector<char> data(size);
    if (size == 0 || !GetFileVersionInfoA(file.c_str(), 0, size, data.data())) {
        return "";
    }
    void* text = nullptr;
    UINT length = 0;
    // The block name joins a language and a code page in hex; strings stored under another pair
    // are not found.
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(data.data(), key.c_str(), &text, &length) || length == 0) {
        return "";
    }
    // The text lies inside data, so it is copied into the returned string before data is
    // destroyed.
    return static_cast<const char*>(text);
}

// Both files say what they are: a simulation, of this architecture.
TEST(VisasimFile, EachLibraryCallsItselfASimulationOfItsArchitecture) {
    // A process can load only libraries of its own architecture, so the test's pointer size tells
    // which word to expect.
    const std::string description =
        std::string("VISA register-instrument simulation (") + (sizeof(void*) == 8 ? "x64" : "x86") + ")";
    for (const char* file : {"visa32", "ztvisa32"}) {
        const std::string path = SimFolder() + "\\" + file + ".dll";
        EXPECT_EQ(VersionText(path, "FileDescription"), description) << path;
        EXPECT_EQ(VersionText(path, "OriginalFilename"), std::string(file) + ".dll");
        EXPECT_EQ(VersionText(path, "LegalCopyright"), "Copyright (C) 2026 Zantrel");
        EXPECT_FALSE(VersionText(path, "FileVersion").empty());
    }
}

}  // namespace
