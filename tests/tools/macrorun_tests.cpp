// macrorun as a user meets it: the real executable run under Wine against
// the simulated instruments of the VISA double, with the sample macros, bad
// files, resources that do not open, a wait that times out, JSON output and
// timed repeats.

#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/doubles/visa/visa_double.h"
#include "tests/harness/program_run.h"
#include "tests/harness/test_paths.h"
#include "tests/harness/text_lines.h"

namespace {

constexpr DWORD kSuccess = 0;
constexpr DWORD kVisaError = 1;
constexpr DWORD kUsage = 2;

std::string Sample(const char* name) {
    return ProgramFolder() + "\\macro-samples\\" + name;
}

// The words of a line, split at blanks.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t start = line.find_first_not_of(' ');
    while (start != std::string::npos) {
        const size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    return words;
}

class MacrorunTest : public testing::Test {
protected:
    void TearDown() override {
        for (const std::string& file : files_) {
            DeleteFileA(file.c_str());
        }
    }

    // Runs macrorun with `instrument` (a VISA double folder) as its working
    // folder, where its DLL search finds the VISA library.
    ProgramResult Macrorun(const std::vector<std::string>& args, const char* instrument = "zt_nomacro") {
        ProgramRun run;
        run.program = ProgramFolder() + "\\macrorun.exe";
        run.args = args;
        run.workingFolder = VisaDoubleFolder(instrument);
        return RunProgram(run);
    }

    // A macro file with exactly these bytes, removed after the test.
    std::string WriteMacro(const std::string& bytes) {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        char path[MAX_PATH] = {};
        GetTempFileNameA(folder, "mac", 0, path);
        files_.push_back(path);
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    static nlohmann::json Json(const ProgramResult& result) {
        nlohmann::json json = nlohmann::json::parse(result.output, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << "not JSON:\n" << result.output;
        return json;
    }

    std::vector<std::string> files_;
};

// ---- The sample files ----------------------------------------------------

TEST_F(MacrorunTest, BringUpSampleOnTheReadyInstrument) {
    const ProgramResult result = Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleReadyInstrument});
    EXPECT_EQ(result.exitCode, kSuccess) << result.output << result.errors;
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_EQ(lines.size(), 6u) << result.output;
    EXPECT_NE(lines[0].find("9 records on VXI0::1::INSTR (session 0x1001)"), std::string::npos) << lines[0];
    const std::vector<std::vector<std::string>> values = {
        {"id", "0x5A17", "23063"},
        {"setup", "0x12345678", "305419896"},
        {"status", "0x42", "66"},
        {"control", "0x0101", "257"},
    };
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(Words(lines[1 + i]), values[i]) << lines[1 + i];
    }
    EXPECT_EQ(lines[5].rfind("status: VI_SUCCESS_SYNC (0x3FFF009B): ", 0), 0u) << lines[5];
    EXPECT_EQ(result.errors, "");
}

TEST_F(MacrorunTest, StatusPollSampleOnAGivenSession) {
    const ProgramResult result = Macrorun({Sample("status_poll.macro"), "--session", "0x51"});
    EXPECT_EQ(result.exitCode, kSuccess) << result.output << result.errors;
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_EQ(lines.size(), 4u) << result.output;
    EXPECT_NE(lines[0].find("3 records on session 0x51"), std::string::npos) << lines[0];
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"before", "0x0000", "0"}));
    EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"after", "0x0000", "0"}));
}

// ---- Lines that do not parse --------------------------------------------

struct MalformedCase {
    const char* name;
    std::string text;
    int line;
    int column;
    const char* message;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<MalformedCase> MalformedCases() {
    return {
        {"UnknownOperation", "frob 0x04 1\n", 1, 1,
         "unknown operation 'frob' (poke8/16/32, peek8/16/32, modify16, wait16 or delay)"},
        {"MissingAddress", "peek32\n", 1, 7, "peek32 needs an address"},
        {"MissingValue", "poke16 0x04\n", 1, 12, "poke16 needs a value after the address"},
        {"ExtraOperand", "poke32 0x04 1 2\n", 1, 15, "unexpected '2' after the operands of poke32"},
        {"ExtraAfterName", "peek8 4 -> a b\n", 1, 14, "unexpected 'b' after the operands of peek8"},
        {"Poke8OutOfRange", "poke8 0x04 0x100\n", 1, 12, "0x100 is out of range for a value of poke8 (at most 0xFF)"},
        {"Poke16OutOfRangeDecimal", "poke16 4 65536\n", 1, 10,
         "65536 is out of range for a value of poke16 (at most 65535)"},
        {"Modify16MaskOutOfRange", "modify16 0x04 and=0x1FFFF or=0\n", 1, 19,
         "0x1FFFF is out of range for and= of modify16 (at most 0xFFFF)"},
        {"AddressBeyond64Bits", "peek8 0x10000000000000000\n", 1, 7,
         "'0x10000000000000000' is not a number (decimal, or hexadecimal with 0x)"},
        {"NotANumber", "peek8 0x1G\n", 1, 7, "'0x1G' is not a number (decimal, or hexadecimal with 0x)"},
        {"NegativeNumber", "poke8 4 -1\n", 1, 9, "'-1' is not a number (decimal, or hexadecimal with 0x)"},
        {"NameUsedTwice", "peek16 0x06 -> st\npeek16 0x08 -> st\n", 2, 16, "the name 'st' is already used on line 1"},
        {"NameWrittenTogether", "peek16 0x06 ->st\npeek16 0x08 ->st\n", 2, 15,
         "the name 'st' is already used on line 1"},
        {"NotAName", "peek16 0x06 -> 1st\n", 1, 16, "'1st' is not a name"},
        {"ArrowWithoutName", "peek16 0x06 ->\n", 1, 15, "peek16 needs a name after ->"},
        {"NameWithoutArrow", "peek16 0x06 status\n", 1, 13, "unexpected 'status' after the address of peek16"},
        {"WaitWithoutValue", "wait16 0x06 mask=0x8000\n", 1, 24, "wait16 needs value="},
        {"WaitWithWrongKey", "wait16 0x06 mask=1 pattern=1\n", 1, 20,
         "unexpected 'pattern=1': wait16 takes mask= and value="},
        {"KeyGivenTwice", "wait16 0x06 mask=1 MASK=2 value=1\n", 1, 20, "mask= is given twice"},
        {"ModifyWithoutOperands", "modify16 0x04\n", 1, 14, "modify16 needs and= and or="},
        {"DelayWithoutUnit", "delay 15\n", 1, 7, "delay needs a unit: '15us' or '15ms'"},
        {"DelayTooLong", "delay 4294968ms\n", 1, 7, "4294968 is out of range for a delay in ms (at most 4294967)"},
        {"ErrorAfterGoodLinesAndComments", "# setup\npoke16 0x04 1   # fine\n\nPOKE8 4 256\n", 4, 9,
         "256 is out of range for a value of poke8 (at most 255)"},
        {"CrLfLineEnds", "poke16 0x04 1\r\npoke8 4 300\r\n", 2, 9,
         "300 is out of range for a value of poke8 (at most 255)"},
    };
}

class MalformedLineTest : public MacrorunTest, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedLineTest, NamesThePlaceAndRunsNothing) {
    const MalformedCase& c = GetParam();
    const std::string file = WriteMacro(c.text);
    const ProgramResult result = Macrorun({file, "--resource", kVisaDoubleReadyInstrument});
    EXPECT_EQ(result.exitCode, kUsage);
    EXPECT_EQ(result.output, "") << "nothing ran";
    const std::vector<std::string> lines = Lines(result.errors);
    ASSERT_EQ(lines.size(), 4u) << result.errors;
    const std::string place = file + ":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": error: ";
    EXPECT_EQ(lines[0].rfind(place, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "    " + Lines(c.text)[c.line - 1]) << "the line as written";
    EXPECT_EQ(lines[2], std::string(4 + c.column - 1, ' ') + "^") << "a caret under the column";
    EXPECT_EQ(lines[3], "macrorun: " + file + " does not parse; nothing was run");
}

INSTANTIATE_TEST_SUITE_P(Lines, MalformedLineTest, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST_F(MacrorunTest, CaretKeepsTheTabsOfTheLine) {
    const std::string file = WriteMacro("\tpoke8\t0x04 0x100\n");
    const ProgramResult result = Macrorun({file, "--session", "1"});
    EXPECT_EQ(result.exitCode, kUsage);
    const std::vector<std::string> lines = Lines(result.errors);
    ASSERT_GE(lines.size(), 3u) << result.errors;
    EXPECT_EQ(lines[0].rfind(file + ":1:13: error:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2], "    \t     \t     ^");
}

TEST_F(MacrorunTest, EveryBadLineIsReported) {
    const std::string file = WriteMacro("frob\npoke16 4 1\npoke8 4 256\npeek8\n");
    const ProgramResult result = Macrorun({file, "--session", "1"});
    EXPECT_EQ(result.exitCode, kUsage);
    EXPECT_NE(result.errors.find(file + ":1:1: error:"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(file + ":3:9: error:"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(file + ":4:6: error:"), std::string::npos) << result.errors;
}

// ---- Files that are no macro ----------------------------------------------

struct BadFileCase {
    const char* name;
    std::string bytes;
    const char* message;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<BadFileCase> BadFileCases() {
    return {
        {"Empty", "", "holds no operations (it is empty or only comments)"},
        {"OnlyComments", "# nothing\n\n   # to do\n", "holds no operations (it is empty or only comments)"},
        {"Binary", std::string("poke16 4 1\n\x7F" "ELF\0\x01\x02", 18), "is not a text file (byte 0x00 at offset 15, line 2)"},
        {"TooLarge", std::string((16u << 20) + 1, '#'), "is too large for a macro (16777217 bytes, at most 16777216)"},
    };
}

class BadFileTest : public MacrorunTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, SaysWhatIsWrongAndRunsNothing) {
    const BadFileCase& c = GetParam();
    const std::string file = WriteMacro(c.bytes);
    const ProgramResult result = Macrorun({file, "--resource", kVisaDoubleReadyInstrument});
    EXPECT_EQ(result.exitCode, kUsage);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Lines(result.errors)[0], file + ": error: " + c.message) << result.errors;
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, testing::ValuesIn(BadFileCases()),
                         [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST_F(MacrorunTest, VeryLongLineIsRefusedAtItsLimit) {
    const std::string file = WriteMacro("poke16 4 1\n#" + std::string(5000, 'x') + "\n");
    const ProgramResult result = Macrorun({file, "--session", "1"});
    EXPECT_EQ(result.exitCode, kUsage);
    EXPECT_EQ(Lines(result.errors)[0], file + ":2:4097: error: line longer than 4096 characters");
}

TEST_F(MacrorunTest, MissingFile) {
    const ProgramResult result = Macrorun({"Z:\\no\\such\\file.macro", "--session", "1"});
    EXPECT_EQ(result.exitCode, kUsage);
    EXPECT_EQ(Lines(result.errors)[0], "Z:\\no\\such\\file.macro: error: cannot be opened (Windows error 3)");
}

// ---- The instrument ----------------------------------------------------------

TEST_F(MacrorunTest, UnknownResourceIsNotOpenedAndNothingRuns) {
    const ProgramResult result = Macrorun({Sample("bring_up.macro"), "--resource", "VXI9::9::INSTR"});
    EXPECT_EQ(result.exitCode, kVisaError);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Lines(result.errors)[0].rfind("macrorun: cannot open resource 'VXI9::9::INSTR': "
                                            "VI_ERROR_RSRC_NFOUND (0xBFFF0011): Insufficient location information",
                                            0),
              0u)
        << result.errors;
}

TEST_F(MacrorunTest, WithoutAVisaLibrary) {
    ProgramResult result = Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleReadyInstrument}, "none");
    EXPECT_EQ(result.exitCode, kVisaError);
    EXPECT_EQ(Lines(result.errors),
              std::vector<std::string>{"macrorun: no VISA library (ztvisa32.dll or visa32.dll) could be loaded"});
    result = Macrorun({Sample("status_poll.macro"), "--session", "0x51"}, "none");
    EXPECT_EQ(result.exitCode, kVisaError);
    EXPECT_NE(result.output.find("status: VI_ERROR_LIBRARY_NFOUND (0xBFFF009E)"), std::string::npos)
        << result.output;
}

TEST_F(MacrorunTest, WaitThatTimesOutIsAnErrorWithoutValues) {
    const ProgramResult result = Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleStuckInstrument});
    EXPECT_EQ(result.exitCode, kVisaError);
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_EQ(lines.size(), 3u) << result.output;
    EXPECT_EQ(lines[1], "  (no values: the list stopped with an error)");
    EXPECT_EQ(lines[2], "status: VI_ERROR_TMO (0xBFFF0015): Timeout expired before operation completed.");
}

// ---- JSON -------------------------------------------------------------------

TEST_F(MacrorunTest, JsonCarriesTheValuesAndTheStatus) {
    const ProgramResult result =
        Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleReadyInstrument, "--json"});
    EXPECT_EQ(result.exitCode, kSuccess);
    const nlohmann::json json = Json(result);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["resource"], kVisaDoubleReadyInstrument);
    EXPECT_EQ(json["session"], 0x1001);
    EXPECT_EQ(json["records"], 9);
    EXPECT_EQ(json["status"], 0x3FFF009B);
    EXPECT_EQ(json["status_name"], "VI_SUCCESS_SYNC");
    EXPECT_EQ(json["status_hex"], "0x3FFF009B");
    EXPECT_EQ(json["succeeded"], true);
    EXPECT_EQ(json["reads"]["id"], (nlohmann::json{{"value", 0x5A17}, {"hex", "0x5A17"}, {"width", 16}, {"line", 6}}));
    EXPECT_EQ(json["reads"]["setup"]["value"], 0x12345678);
    EXPECT_EQ(json["reads"]["status"]["hex"], "0x42");
    EXPECT_EQ(json["reads"]["control"]["value"], 0x0101);
    EXPECT_FALSE(json.contains("time_per_run_us")) << "timed only when asked";
}

TEST_F(MacrorunTest, JsonOfAFailedRunHasNoValues) {
    const ProgramResult result =
        Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleStuckInstrument, "--json"});
    EXPECT_EQ(result.exitCode, kVisaError);
    const nlohmann::json json = Json(result);
    EXPECT_EQ(json["status_name"], "VI_ERROR_TMO");
    EXPECT_EQ(json["status"], static_cast<int32_t>(0xBFFF0015U));
    EXPECT_EQ(json["succeeded"], false);
    EXPECT_FALSE(json.contains("reads"));
}

TEST_F(MacrorunTest, JsonOfAFileThatDoesNotParse) {
    const std::string file = WriteMacro("poke16 4 1\npoke8 4 256\n");
    const ProgramResult result = Macrorun({file, "--session", "1", "--json"});
    EXPECT_EQ(result.exitCode, kUsage);
    const nlohmann::json json = Json(result);
    EXPECT_EQ(json["error"], "parse");
    ASSERT_EQ(json["errors"].size(), 1u);
    EXPECT_EQ(json["errors"][0]["line"], 2);
    EXPECT_EQ(json["errors"][0]["column"], 9);
}

// ---- Repeats ---------------------------------------------------------------

TEST_F(MacrorunTest, RepeatReportsTheTimePerRun) {
    // The sample pauses 2 ms, so no run can take less.
    const ProgramResult result = Macrorun({Sample("status_poll.macro"), "--session", "0x51", "--repeat", "20", "--json"});
    EXPECT_EQ(result.exitCode, kSuccess);
    const nlohmann::json json = Json(result);
    EXPECT_EQ(json["runs"], 20);
    const nlohmann::json& time = json["time_per_run_us"];
    ASSERT_TRUE(time.is_object()) << result.output;
    EXPECT_GE(time["min"].get<double>(), 1500.0);
    EXPECT_LE(time["min"].get<double>(), time["median"].get<double>());
    EXPECT_LE(time["median"].get<double>(), time["max"].get<double>());
    EXPECT_EQ(result.errors, "") << "no progress line where standard error is no console";
}

TEST_F(MacrorunTest, RepeatInTextAndAFailingSeries) {
    ProgramResult result = Macrorun({Sample("status_poll.macro"), "--session", "0x51", "--repeat", "3"});
    EXPECT_EQ(result.exitCode, kSuccess);
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_EQ(lines.size(), 5u) << result.output;
    EXPECT_EQ(lines[4].rfind("time per run over 3 runs: min ", 0), 0u) << lines[4];
    EXPECT_NE(lines[4].find(" us, median "), std::string::npos);
    EXPECT_NE(lines[4].find(" us, max "), std::string::npos);

    result = Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleStuckInstrument, "--repeat", "5"});
    EXPECT_EQ(result.exitCode, kVisaError);
    EXPECT_NE(result.output.find("Timeout expired before operation completed. (run 1 of 5)"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("time per run over 1 runs"), std::string::npos) << result.output;
}

// ---- Usage -------------------------------------------------------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    DWORD exitCode;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class UsageTest : public MacrorunTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ExitCode) {
    const UsageCase& c = GetParam();
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        if (arg == "SAMPLE") {
            arg = Sample("status_poll.macro");
        }
    }
    const ProgramResult result = Macrorun(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output << result.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageTest,
    testing::Values(UsageCase{"Nothing", {}, kUsage}, UsageCase{"NoInstrument", {"SAMPLE"}, kUsage},
                    UsageCase{"ResourceAndSession", {"SAMPLE", "--resource", "VXI0::1::INSTR", "--session", "1"}, kUsage},
                    UsageCase{"SessionNotANumber", {"SAMPLE", "--session", "one"}, kUsage},
                    UsageCase{"SessionTooLarge", {"SAMPLE", "--session", "0x100000000"}, kUsage},
                    UsageCase{"RepeatZero", {"SAMPLE", "--session", "1", "--repeat", "0"}, kUsage},
                    UsageCase{"UnknownOption", {"SAMPLE", "--session", "1", "--fast"}, kUsage},
                    UsageCase{"Help", {"--help"}, kSuccess},
                    UsageCase{"SessionInDecimal", {"SAMPLE", "--session", "81"}, kSuccess}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

}  // namespace
