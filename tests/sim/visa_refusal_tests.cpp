// The operations a register-based session cannot do: those the simulator
// does not simulate, and the message-based ones. Each answers
// VI_ERROR_NSUP_OPER with a trace line that says why, writes nothing into
// the caller's buffers, and answers VI_ERROR_INV_OBJECT on a session that is
// not open. Each case is its own process, so the file is read anew in each.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "tests/harness/text_lines.h"
#include "tests/sim/sim_library.h"

namespace {

// The one instrument every test here opens, a VXI resource with a single 16-bit register. Its
// resource string has to stay the same as the one passed to open and the one compared with the
// trace's "resource".
const char kInstruments[] = R"({"visasim": 1, "instruments": [
  {"resource": "VXI0::8::INSTR",
   "registers": [{"name": "STATUS", "address": "0x06", "width": 16, "reset": "0x0042"}]}
]})";

// It is positive, while VI_ERROR_NSUP_OPER and VI_ERROR_INV_OBJECT are negative, so an absent
// export fails the comparison with a distinct value instead of crashing the test on a null
// pointer.
constexpr ViStatus kMissing = 0x7FFFFFFF;  // the DLL lacks the operation

// The caller's buffers: filled with one byte before each call, and looked at
// after it.
struct Buffers {
    // Larger than any transfer in the tables: the longest asks for 16 bytes. It serves as the
    // source or the destination, depending on the operation.
    ViByte bytes[64];
    ViUInt32 count;
    ViUInt16 word;
    ViJobId job;
    ViBusAddress offset;
    ViBusAddress64 offset64;
    ViInt32 number;
};
// Not zero, so that an operation that merely clears an output, such as a count set to 0, is
// noticed as well.
constexpr unsigned char kFill = 0xA5;

// Function is spelled decltype(&viXxx), so the parameter types and the calling convention come
// from visa.h. The result is null when the DLL does not export the name, and the caller has to
// check for that before calling. The step through void* avoids a direct cast between unlike
// function pointer types.
template <typename Function>
Function Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The va_list forms, called with a list made here.
ViStatus CallVPrintf(HMODULE module, ViSession vi, const char* format, ...) {
    const auto f = Entry<decltype(&viVPrintf)>(module, "viVPrintf");
    va_list list;
    va_start(list, format);
    // The null check sits between va_start and va_end, so the list is ended on both paths.
    const ViStatus status = f == nullptr ? kMissing : f(vi, format, list);
    va_end(list);
    return status;
}
ViStatus CallVScanf(HMODULE module, ViSession vi, const char* format, ...) {
    const auto f = Entry<decltype(&viVScanf)>(module, "viVScanf");
    va_list list;
    va_start(list, format);
    const ViStatus status = f == nullptr ? kMissing : f(vi, format, list);
    va_end(list);
    return status;
}
// Both formats are fixed parameters, so va_start has to name the last of them, read. The list
// holds whatever follows it.
ViStatus CallVQueryf(HMODULE module, ViSession vi, const char* write, const char* read, ...) {
    const auto f = Entry<decltype(&viVQueryf)>(module, "viVQueryf");
    va_list list;
    va_start(list, read);
    const ViStatus status = f == nullptr ? kMissing : f(vi, write, read, list);
    va_end(list);
    return status;
}
ViStatus CallVSPrintf(HMODULE module, ViSession vi, ViPBuf buffer, const char* format, ...) {
    const auto f = Entry<decltype(&viVSPrintf)>(module, "viVSPrintf");
    va_list list;
    va_start(list, format);
    const ViStatus status = f == nullptr ? kMissing : f(vi, buffer, format, list);
    va_end(list);
    return status;
}
ViStatus CallVSScanf(HMODULE module, ViSession vi, ViConstBuf buffer, const char* format, ...) {
    const auto f = Entry<decltype(&viVSScanf)>(module, "viVSScanf");
    va_list list;
    va_start(list, format);
    const ViStatus status = f == nullptr ? kMissing : f(vi, buffer, format, list);
    va_end(list);
    return status;
}

// One row of the tables below. The op text does three jobs: it is the export looked up, the key by
// which trace lines are picked, and the suffix of the test's name, so it must be spelled exactly
// as the operation and appear once in its table.
struct RefusedCase {
    const char* op;
    const char* why;  // the trace line's "error"
    // A plain function pointer, which a lambda converts to only if it captures nothing. That is
    // why the module, the session and the buffers are all passed in.
    ViStatus (*call)(HMODULE module, ViSession vi, Buffers& buffers);
};

// One call of `name` through its type in visa.h, with `args` after the session.
#define REFUSED(name, why, ...)                                                 \
    RefusedCase {                                                               \
        #name, why, [](HMODULE module, ViSession vi, Buffers& b) -> ViStatus {  \
            (void)b;                                                            \
            const auto f = Entry<decltype(&name)>(module, #name);               \
            return f == nullptr ? kMissing : f(vi, __VA_ARGS__);                \
        }                                                                       \
    }
// For operations that take the session alone. With no further arguments REFUSED would expand to
// f(vi, ), which does not compile.
#define REFUSED0(name, why)                                                     \
    RefusedCase {                                                               \
        #name, why, [](HMODULE module, ViSession vi, Buffers&) -> ViStatus {    \
            const auto f = Entry<decltype(&name)>(module, #name);               \
            return f == nullptr ? kMissing : f(vi);                             \
        }                                                                       \
    }

// Both texts are compared in full with the trace's "error", so a change of wording in the
// simulator has to be made here too.
constexpr const char kNotSimulated[] = "not simulated";
constexpr const char kNotMessageBased[] = "not message-based";

// Outputs point into b, where BuffersUntouched can see a write. The two move operations take their
// destination as an integer, so the address of b.bytes is cast: 4 elements of 16 bits would
// overwrite its first 8 bytes if the move were carried out.
const RefusedCase kNotSimulatedCases[] = {
    REFUSED(viUsbControlOut, kNotSimulated, 0x40, 1, 0, 0, 4, b.bytes),
    REFUSED(viUsbControlIn, kNotSimulated, static_cast<ViInt16>(0xC0), 1, 0, 0, 4, b.bytes, &b.word),
    REFUSED(viMemAlloc, kNotSimulated, 256, &b.offset),
    REFUSED(viMemFree, kNotSimulated, 0x1000),
    REFUSED(viMemAllocEx, kNotSimulated, 256, &b.offset64),
    REFUSED(viMemFreeEx, kNotSimulated, 0x1000),
    REFUSED(viReadAsync, kNotSimulated, b.bytes, 16, &b.job),
    REFUSED(viWriteAsync, kNotSimulated, b.bytes, 16, &b.job),
    REFUSED(viMoveAsync, kNotSimulated, VI_A16_SPACE, 0, VI_WIDTH_16, VI_LOCAL_SPACE,
            static_cast<ViBusAddress>(reinterpret_cast<uintptr_t>(b.bytes)), VI_WIDTH_16, 4, &b.job),
    REFUSED(viMoveAsyncEx, kNotSimulated, VI_A16_SPACE, 0, VI_WIDTH_16, VI_LOCAL_SPACE,
            reinterpret_cast<uintptr_t>(b.bytes), VI_WIDTH_16, 4, &b.job),
    REFUSED(viMapTrigger, kNotSimulated, VI_TRIG_TTL0, VI_TRIG_TTL1, VI_NULL),
    REFUSED(viUnmapTrigger, kNotSimulated, VI_TRIG_TTL0, VI_TRIG_TTL1),
    REFUSED(viAssertUtilSignal, kNotSimulated, VI_UTIL_ASSERT_SYSRESET),
    REFUSED(viAssertIntrSignal, kNotSimulated, VI_ASSERT_IRQ1, 0x1234),
    REFUSED(viGpibControlREN, kNotSimulated, VI_GPIB_REN_ASSERT),
    REFUSED(viGpibControlATN, kNotSimulated, VI_GPIB_ATN_ASSERT),
    REFUSED0(viGpibSendIFC, kNotSimulated),
    REFUSED(viGpibCommand, kNotSimulated, b.bytes, 2, &b.count),
    REFUSED(viGpibPassControl, kNotSimulated, 5, VI_NO_SEC_ADDR),
    REFUSED(viVxiCommandQuery, kNotSimulated, VI_VXI_CMD16_RESP16, 0xCDFF, &b.count),
    REFUSED(viTerminate, kNotSimulated, VI_NULL, 1),
};

// The variadic operations fit REFUSED, since decltype keeps their ellipsis. The va_list forms do
// not, because a list must be made first, so their rows are written out around the CallV helpers.
// "%ld" suits the ViInt32 in b.number because long has 32 bits on Windows.
const RefusedCase kMessageCases[] = {
    REFUSED(viRead, kNotMessageBased, b.bytes, 16, &b.count),
    REFUSED(viWrite, kNotMessageBased, b.bytes, 4, &b.count),
    REFUSED(viReadToFile, kNotMessageBased, "visasim-never-written.bin", 16, &b.count),
    REFUSED(viWriteFromFile, kNotMessageBased, "visasim-never-read.bin", 16, &b.count),
    REFUSED(viAssertTrigger, kNotMessageBased, VI_TRIG_PROT_DEFAULT),
    REFUSED(viReadSTB, kNotMessageBased, &b.word),
    REFUSED0(viClear, kNotMessageBased),
    REFUSED(viSetBuf, kNotMessageBased, VI_READ_BUF, 4096),
    REFUSED(viFlush, kNotMessageBased, VI_WRITE_BUF),
    REFUSED(viBufWrite, kNotMessageBased, b.bytes, 4, &b.count),
    REFUSED(viBufRead, kNotMessageBased, b.bytes, 16, &b.count),
    REFUSED(viPrintf, kNotMessageBased, "%d\n", 5),
    REFUSED(viScanf, kNotMessageBased, "%ld", &b.number),
    REFUSED(viQueryf, kNotMessageBased, "*IDN?\n", "%ld", &b.number),
    RefusedCase{"viVPrintf", kNotMessageBased,
                [](HMODULE module, ViSession vi, Buffers&) { return CallVPrintf(module, vi, "%d\n", 5); }},
    RefusedCase{"viVScanf", kNotMessageBased,
                [](HMODULE module, ViSession vi, Buffers& b) { return CallVScanf(module, vi, "%ld", &b.number); }},
    RefusedCase{"viVSPrintf", kNotMessageBased,
                [](HMODULE module, ViSession vi, Buffers& b) { return CallVSPrintf(module, vi, b.bytes, "%d", 5); }},
    RefusedCase{"viVSScanf", kNotMessageBased,
                [](HMODULE module, ViSession vi, Buffers& b) {
                    // Here b.bytes is the text to be scanned, and b.number is the output.
                    return CallVSScanf(module, vi, b.bytes, "%ld", &b.number);
                }},
    REFUSED(viSPrintf, kNotMessageBased, b.bytes, "%d", 5),
    REFUSED(viSScanf, kNotMessageBased, b.bytes, "%ld", &b.number),
    RefusedCase{"viVQueryf", kNotMessageBased,
                [](HMODULE module, ViSession vi, Buffers& b) {
                    return CallVQueryf(module, vi, "*IDN?\n", "%ld", &b.number);
                }},
};

// Loads the library and opens a manager and an instrument session for each case. A test makes its
// calls first, then checks the buffers, and reads the trace last, because TracedLines closes the
// manager.
class RefusedOperation : public ::testing::TestWithParam<RefusedCase> {
protected:
    void SetUp() override {
        tracePath_ = TestFilePath("trace.jsonl");
        // Lines left by an earlier run could otherwise be counted as this one's. It does no harm
        // if there is no such file.
        DeleteFileA(tracePath_.c_str());
        // Has to come before the library is loaded and opened, as the instrument file is read once
        // in a process.
        UseInstrumentText(kInstruments, tracePath_);
        sim_ = LoadSimLibrary("visa32.dll");
        ASSERT_NE(sim_.module, nullptr);
        ASSERT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
        ASSERT_EQ(sim_.open(manager_, "VXI0::8::INSTR", VI_NULL, VI_NULL, &session_), VI_SUCCESS);
        // Fills the padding between the fields too, which lets BuffersUntouched compare the whole
        // struct byte by byte.
        std::memset(&buffers_, kFill, sizeof buffers_);
    }
    // Runs even when an ASSERT in SetUp has failed, hence the checks for a missing module or
    // manager. Closing the manager also closes the sessions opened through it. The close must
    // precede FreeLibrary, because sim_.close points into the DLL.
    void TearDown() override {
        if (sim_.module != nullptr) {
            if (manager_ != 0) {
                sim_.close(manager_);
            }
            FreeLibrary(sim_.module);
        }
        DeleteFileA(tracePath_.c_str());
        DeleteFileA(TestFilePath("instruments.json").c_str());
    }
    ViStatus Call(ViSession vi) { return GetParam().call(sim_.module, vi, buffers_); }
    // The fill is not renewed between calls, so one check after several calls covers them all.
    bool BuffersUntouched() const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&buffers_);
        for (size_t i = 0; i < sizeof buffers_; ++i) {
            if (bytes[i] != kFill) {
                return false;
            }
        }
        return true;
    }
    // The trace's lines of the operation, read once the resource manager is
    // closed: the trace file then ends at its last line.
    std::vector<nlohmann::json> TracedLines() {
        if (manager_ != 0) {
            EXPECT_EQ(sim_.close(manager_), VI_SUCCESS);
            // Keeps TearDown from closing the manager a second time.
            manager_ = 0;
        }
        std::vector<nlohmann::json> lines;
        for (const std::string& line : Lines(ReadTraceText(tracePath_))) {
            // With exceptions turned off, a malformed line yields a discarded value: it is
            // reported with its text, then skipped because it is not an object.
            nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << line;
            // Lines of other operations, such as the opening and closing of sessions, are left
            // out. The is_object test comes first because value() throws on anything else.
            if (parsed.is_object() && parsed.value("op", "") == GetParam().op) {
                lines.push_back(parsed);
            }
        }
        return lines;
    }

    SimLibrary sim_;
    ViSession manager_ = 0;
    ViSession session_ = 0;
    Buffers buffers_;
    std::string tracePath_;
};

TEST_P(RefusedOperation, IsNotSupportedOnAnInstrumentSessionAndSaysWhyInTheTrace) {
    EXPECT_EQ(Call(session_), VI_ERROR_NSUP_OPER);
    EXPECT_TRUE(BuffersUntouched());
    const std::vector<nlohmann::json> lines = TracedLines();
    // One call must leave exactly one line. This is an ASSERT because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].value("resource", ""), "VXI0::8::INSTR");
    EXPECT_EQ(lines[0].value("error", ""), GetParam().why);
    EXPECT_TRUE(lines[0].contains("us"));
}

TEST_P(RefusedOperation, IsNotSupportedOnTheResourceManager) {
    EXPECT_EQ(Call(manager_), VI_ERROR_NSUP_OPER);
    EXPECT_TRUE(BuffersUntouched());
    const std::vector<nlohmann::json> lines = TracedLines();
    ASSERT_EQ(lines.size(), 1u);
    // The manager has no instrument behind it, so the line carries "resource" as a JSON null
    // rather than a name.
    EXPECT_TRUE(lines[0]["resource"].is_null());
}

// The session is checked before the refusal: a just closed handle, zero and an arbitrary number
// all give VI_ERROR_INV_OBJECT, not VI_ERROR_NSUP_OPER, and none of them leaves a trace line for
// the operation.
TEST_P(RefusedOperation, AClosedOrUnknownSessionIsAnInvalidObjectFirst) {
    ASSERT_EQ(sim_.close(session_), VI_SUCCESS);
    EXPECT_EQ(Call(session_), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Call(0), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Call(0x7654321), VI_ERROR_INV_OBJECT);
    EXPECT_TRUE(BuffersUntouched());
    EXPECT_TRUE(TracedLines().empty());
}

// GoogleTest accepts only letters, digits and underscores here, and no duplicates within a suite.
// A case then reads, for example,
// NotSimulated/RefusedOperation.IsNotSupportedOnTheResourceManager/viMemAlloc.
std::string CaseName(const ::testing::TestParamInfo<RefusedCase>& info) {
    return info.param.op;
}

INSTANTIATE_TEST_SUITE_P(NotSimulated, RefusedOperation, ::testing::ValuesIn(kNotSimulatedCases), CaseName);
INSTANTIATE_TEST_SUITE_P(MessageBased, RefusedOperation, ::testing::ValuesIn(kMessageCases), CaseName);

// The maker's library refuses them the same way.
TEST(RefusedOperationInTheMakersLibrary, IsNotSupported) {
    // No trace path is given, since only the returned status is compared in this test.
    UseInstrumentText(kInstruments);
    SimLibrary sim = LoadSimLibrary("ztvisa32.dll");
    ASSERT_NE(sim.module, nullptr);
    ViSession manager = 0;
    ViSession session = 0;
    ASSERT_EQ(sim.openDefaultRM(&manager), VI_SUCCESS);
    ASSERT_EQ(sim.open(manager, "VXI0::8::INSTR", VI_NULL, VI_NULL, &session), VI_SUCCESS);
    Buffers buffers;
    // Both tables run on one session in one process, so a refusal must also leave the session
    // usable for the next call. EXPECT lets the loop go on after a failure, and the operation's
    // name tells which row failed.
    for (const RefusedCase& refused : kNotSimulatedCases) {
        EXPECT_EQ(refused.call(sim.module, session, buffers), VI_ERROR_NSUP_OPER) << refused.op;
    }
    for (const RefusedCase& refused : kMessageCases) {
        EXPECT_EQ(refused.call(sim.module, session, buffers), VI_ERROR_NSUP_OPER) << refused.op;
    }
    sim.close(manager);
    FreeLibrary(sim.module);
    DeleteFileA(TestFilePath("instruments.json").c_str());
}

}  // namespace
