// macrorun as a user meets it: the real executable run under Wine against
// the simulated instruments of the VISA double, with the sample macros, bad
// files, resources that do not open, a wait that times out, JSON output and
// timed repeats.

#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/doubles/visa/visa_double.h"
#include "tests/harness/library_placement.h"
#include "tests/harness/program_run.h"
#include "tests/harness/test_paths.h"
#include "tests/harness/text_lines.h"

namespace {

// The exit codes tell three outcomes apart. 0 means the list ran to its end, or help or the
// version was printed. 1 means the request was well formed but could not be carried out: the file
// or resource did not open, no VISA library loaded, or the list stopped with an error. 2 means the
// arguments or the content of the macro file were rejected before anything ran.
constexpr DWORD kSuccess = 0;
constexpr DWORD kRefused = 1;
constexpr DWORD kUsage = 2;

// Joins the path only and does not look whether the sample exists. The samples are expected in
// macro-samples under the folder that ProgramFolder() names.
std::string Sample(const char* name) {
    return ProgramFolder() + "\\macro-samples\\" + name;
}

// The words of a line, split at blanks.
std::vector<std::string> Words(const std::string& line) {
    // Runs of blanks count as one separator and leading blanks are skipped, so "  id   0x5A17"
    // gives {"id", "0x5A17"}. This keeps the checks of value lines independent of how the columns
    // are padded. Tabs do not split, and a line of blanks gives an empty list.
    std::vector<std::string> words;
    size_t start = line.find_first_not_of(' ');
    while (start != std::string::npos) {
        const size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // After the last word `end` is npos. It must go straight into `start` to end the loop.
        start = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    return words;
}

// Shared ground of the tests here, plain and parameterized. A test usually writes a file with
// WriteMacro or picks one with Sample, passes it to Macrorun, and compares the exit code and the
// two captured streams. Files to be deleted are collected in files_, and googletest makes a new
// fixture object for each test, so nothing in it carries over to the next.
class MacrorunTest : public testing::Test {
protected:
    // googletest calls this even after a failed ASSERT has left the test body early, so temporary
    // files are removed on that path too.
    void TearDown() override {
        for (const std::string& file : files_) {
            DeleteFileA(file.c_str());
        }
    }

    // Runs a copy of macrorun installed beside `instrument` (the libraries
    // of a VISA double folder), where it and macroext.dll find them.
    ProgramResult Macrorun(const std::vector<std::string>& args, const char* instrument = "zt_nomacro") {
        // A local object that stays alive until RunProgram has returned, so the installed copy is
        // held for the whole run. A test that calls Macrorun twice installs it twice.
        ProgramBesideLibraries installed("macrorun", VisaDoubleFolder(instrument));
        // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns a result. After a failed installation the run is still tried and
        // its outcome is reported as well.
        EXPECT_TRUE(installed.ready()) << "cannot install macrorun beside " << instrument;
        ProgramRun run;
        run.program = installed.program();
        run.args = args;
        return RunProgram(run);
    }

    // A macro file with exactly these bytes, removed after the test.
    std::string WriteMacro(const std::string& bytes) {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        char path[MAX_PATH] = {};
        // With 0 as the unique number, Windows picks a free name and creates an empty file under
        // it. That is why CREATE_ALWAYS is used below: the file already exists and is overwritten.
        // Several calls in one test get different files.
        GetTempFileNameA(folder, "mac", 0, path);
        // Noted before the content is written, so TearDown removes the file whatever happens next.
        files_.push_back(path);
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        // The length comes from the string's size, not from a terminating zero, so UTF-16 and
        // binary content with zero bytes reaches the file whole.
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        // Must come before macrorun starts. The share mode above is 0, so while this handle is
        // open no other process can open the file.
        CloseHandle(file);
        return path;
    }

    // Parses without exceptions: text that is not JSON comes back as a discarded value, and the
    // failure shows the raw output. The caller still gets that value, so tests that go on to look
    // up fields may first assert that they hold an object.
    static nlohmann::json Json(const ProgramResult& result) {
        nlohmann::json json = nlohmann::json::parse(result.output, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << "not JSON:\n" << result.output;
        return json;
    }

    // Full paths that TearDown deletes. Mostly filled by WriteMacro, but a test that creates a
    // file by other means can add its path here.
    std::vector<std::string> files_;
};

// ---- The sample files ----------------------------------------------------

TEST_F(MacrorunTest, BringUpSampleOnTheReadyInstrument) {
    const ProgramResult result = Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleReadyInstrument});
    EXPECT_EQ(result.exitCode, kSuccess) << result.output << result.errors;
    const std::vector<std::string> lines = Lines(result.output);
    // One heading, four named values and the status make six lines. ASSERT stops here on another
    // count, because the indexes below would run past the end.
    ASSERT_EQ(lines.size(), 6u) << result.output;
    EXPECT_NE(lines[0].find("9 records on VXI0::1::INSTR (session 0x1001)"), std::string::npos) << lines[0];
    // Name, hexadecimal and decimal of the same value, in the order printed: 0x8042 is 32768 + 66
    // = 32834. The hexadecimal form keeps its leading zeros, as 0x0101 shows.
    const std::vector<std::vector<std::string>> values = {
        {"id", "0x5A17", "23063"},
        {"setup", "0x12345678", "305419896"},
        {"status", "0x8042", "32834"},
        {"control", "0x0101", "257"},
    };
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(Words(lines[1 + i]), values[i]) << lines[1 + i];
    }
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The same idiom is used for prefixes throughout these tests. The description after the
    // colon is left open.
    EXPECT_EQ(lines[5].rfind("status: VI_SUCCESS_SYNC (0x3FFF009B): ", 0), 0u) << lines[5];
    EXPECT_EQ(result.errors, "");
}

TEST_F(MacrorunTest, StatusPollSampleOnAGivenSession) {
    const ProgramResult result = Macrorun({Sample("status_poll.macro"), "--session", "0x51"});
    EXPECT_EQ(result.exitCode, kSuccess) << result.output << result.errors;
    const std::vector<std::string> lines = Lines(result.output);
    // Three records but only two value lines: heading, "before", "after" and status. The third
    // record yields no value to print.
    ASSERT_EQ(lines.size(), 4u) << result.output;
    EXPECT_NE(lines[0].find("3 records on session 0x51"), std::string::npos) << lines[0];
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"before", "0x0000", "0"}));
    EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"after", "0x0000", "0"}));
}

// Windows PowerShell's `>` writes UTF-16 with its mark, little or big endian.
TEST_F(MacrorunTest, ReadsAFileWrittenAsUtf16WithItsMark) {
    const std::string text = "# status, as PowerShell wrote it\r\npeek16 0x06 -> status\r\n";
    // Both byte orders carry the same text and must give the same result. A failed ASSERT in the
    // first round skips the second.
    for (bool little : {true, false}) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : text) {
            // Widens an ASCII character to two bytes: 'p' becomes 70 00 in little endian and 00 70
            // in big endian. The braces build a string of exactly two characters, so the zero byte
            // is kept.
            bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
        }
        const ProgramResult result = Macrorun({WriteMacro(bytes), "--session", "0x51"});
        EXPECT_EQ(result.exitCode, kSuccess) << result.output << result.errors;
        const std::vector<std::string> lines = Lines(result.output);
        ASSERT_EQ(lines.size(), 3u) << result.output;
        EXPECT_NE(lines[0].find("1 record on session 0x51"), std::string::npos) << lines[0];
        EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"status", "0x0000", "0"}));
    }
}

// ---- Lines that do not parse --------------------------------------------

struct MalformedCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores, as googletest demands.
    const char* name;
    std::string text;
    int line;
    // Counted from 1 in characters. In "poke8 4 -1" the bad operand starts at column 9. Where an
    // operand is missing, the column is the one just past the text: "peek32" has six characters,
    // so 7.
    int column;
    const char* message;
};

// googletest finds this overload by the type of its argument and uses it when it prints the
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

// One input for each rule of the parser under test. A range message repeats the notation of the
// input: 0x100 is held against 0xFF, 256 against 255. Operations and keys ignore case, so MASK=
// repeats mask= and POKE8 is reported as poke8. A delay of 5s is answered with 5000ms, while 4295s
// would be 4295000 ms, above the limit of 4294967, so it is called too long instead.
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
        {"DelayInSeconds", "delay 5s\n", 1, 7, "delay takes us or ms, not seconds: write 5000ms"},
        {"DelayInSecondsTooLong", "delay 4295s\n", 1, 7, "'4295s' is too long for a delay (at most 4294967ms)"},
        {"DelayInAnotherUnit", "delay 5min\n", 1, 7,
         "'5min' is not a time: delay takes a count with us or ms, such as 1500us or 2ms"},
        {"DelayTooLong", "delay 4294968ms\n", 1, 7, "4294968 is out of range for a delay in ms (at most 4294967)"},
        {"ErrorAfterGoodLinesAndComments", "# setup\npoke16 0x04 1   # fine\n\nPOKE8 4 256\n", 4, 9,
         "256 is out of range for a value of poke8 (at most 255)"},
        {"CrLfLineEnds", "poke16 0x04 1\r\npoke8 4 300\r\n", 2, 9,
         "300 is out of range for a value of poke8 (at most 255)"},
    };
}

// WithParamInterface adds the parameter to the existing fixture, so WriteMacro and Macrorun stay
// at hand and each table row runs as a test of its own.
class MalformedLineTest : public MacrorunTest, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedLineTest, NamesThePlaceAndRunsNothing) {
    const MalformedCase& c = GetParam();
    const std::string file = WriteMacro(c.text);
    const ProgramResult result = Macrorun({file, "--resource", kVisaDoubleReadyInstrument});
    EXPECT_EQ(result.exitCode, kUsage);
    // A run begins its report on standard output, so an empty stream shows that the list was not
    // started, although the resource given could have been opened.
    EXPECT_EQ(result.output, "") << "nothing ran";
    const std::vector<std::string> lines = Lines(result.errors);
    // A single problem takes three lines: the message, the line as written and the caret. The
    // closing summary is the fourth. Each text in the table therefore has to contain exactly one
    // bad line.
    ASSERT_EQ(lines.size(), 4u) << result.errors;
    const std::string place = file + ":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": error: ";
    EXPECT_EQ(lines[0].rfind(place, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    // c.line counts from 1 and the vector from 0. Lines() has to keep empty lines for this to
    // hold: in ErrorAfterGoodLinesAndComments the third line is empty and the bad one must be at
    // index 3.
    EXPECT_EQ(lines[1], "    " + Lines(c.text)[c.line - 1]) << "the line as written";
    // Four blanks of indentation plus column - 1: for column 9 the caret follows 12 blanks. Plain
    // blanks are enough because no text in this table contains a tab.
    EXPECT_EQ(lines[2], std::string(4 + c.column - 1, ' ') + "^") << "a caret under the column";
    EXPECT_EQ(lines[3], "macrorun: " + file + " does not parse; nothing was run");
}

// The last argument builds the test name from the case, giving
// Lines/MalformedLineTest.NamesThePlaceAndRunsNothing/UnknownOperation instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Lines, MalformedLineTest, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST_F(MacrorunTest, CaretKeepsTheTabsOfTheLine) {
    // A tab counts as one column: tab 1, poke8 2 to 6, tab 7, 0x04 8 to 11, blank 12, so 0x100
    // starts at column 13.
    const std::string file = WriteMacro("\tpoke8\t0x04 0x100\n");
    const ProgramResult result = Macrorun({file, "--session", "1"});
    EXPECT_EQ(result.exitCode, kUsage);
    const std::vector<std::string> lines = Lines(result.errors);
    ASSERT_GE(lines.size(), 3u) << result.errors;
    EXPECT_EQ(lines[0].rfind(file + ":1:13: error:", 0), 0u) << lines[0];
    // The caret line repeats the tabs of the source line and puts blanks for its other characters.
    // Both lines then expand alike, and the caret stays under the column whatever the tab width of
    // the terminal.
    EXPECT_EQ(lines[2], "    \t     \t     ^");
}

// ---- Long lines are shown as a window around the column -------------------

struct LongLineCase {
    const char* name;
    std::string text;  // one line
    // Counted from 1 in the full line, not in the shortened text that is shown.
    int column;
    std::string shown;  // the line as shown under the error
};

void PrintTo(const LongLineCase& c, std::ostream* os) {
    *os << c.name;
}

// The window holds 72 characters, with "..." added where text was cut. "poke8 4 300 " has 12, so
// 60 more still fit whole. In the middle case the error is at column 309 and the window has 36
// characters before it: 28 blanks and the 8 of "poke8 4 ". Near either end the window moves to
// stay within the line, so 61 blanks and the 11 characters of "poke8 4 300" make up the 72 at the
// end.
std::vector<LongLineCase> LongLineCases() {
    const std::string tail(200, 'y');
    const std::string head = std::string(300, ' ');
    return {
        {"ShortLineWhole", "poke8 4 300 " + std::string(60, 'y'), 9, "poke8 4 300 " + std::string(60, 'y')},
        {"ErrorNearTheStart", "poke8 4 300 " + tail, 9, "poke8 4 300 " + std::string(60, 'y') + "..."},
        {"ErrorNearTheEnd", head + "poke8 4 300", 309, "..." + std::string(61, ' ') + "poke8 4 300"},
        {"ErrorInTheMiddle", head + "poke8 4 300 " + tail, 309,
         "..." + std::string(28, ' ') + "poke8 4 300 " + std::string(32, 'y') + "..."},
        {"LineOverTheLimit", "#" + std::string(5000, 'x'), 4097, "..." + std::string(72, 'x')},
    };
}

class LongLineTest : public MacrorunTest, public testing::WithParamInterface<LongLineCase> {};

TEST_P(LongLineTest, ShowsAWindowWithTheCaretUnderTheColumn) {
    const LongLineCase& c = GetParam();
    const std::string file = WriteMacro(c.text + "\n");
    const ProgramResult result = Macrorun({file, "--session", "1"});
    EXPECT_EQ(result.exitCode, kUsage);
    const std::vector<std::string> lines = Lines(result.errors);
    ASSERT_GE(lines.size(), 3u) << result.errors;
    EXPECT_EQ(lines[0].rfind(file + ":1:" + std::to_string(c.column) + ": error: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "    " + c.shown);
    // The position is taken from the output, because the cut and the dots shift it away from the
    // column. For ErrorInTheMiddle it is 4 for the indentation, 3 for the dots and 36 within the
    // window, so 43.
    const size_t caret = lines[2].size() - 1;
    EXPECT_EQ(lines[2], std::string(caret, ' ') + "^");
    // Guards the index below: a caret beyond the shown text must fail here rather than read past
    // the string.
    ASSERT_LT(caret, lines[1].size());
    // Ties the window back to the source. In ErrorInTheMiddle the character at index 43 of the
    // shown line and the one at index 308 of the text are both the 3 of 300.
    EXPECT_EQ(lines[1][caret], c.text[c.column - 1]) << "the caret points at the character of the column";
}

INSTANTIATE_TEST_SUITE_P(Lines, LongLineTest, testing::ValuesIn(LongLineCases()),
                         [](const testing::TestParamInfo<LongLineCase>& info) { return std::string(info.param.name); });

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
    // A std::string rather than a C string, because some cases contain zero bytes that belong to
    // the content.
    std::string bytes;
    // The complete text after "error: ", compared for equality. The message in MalformedCase is
    // only searched for.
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
        {"OddUtf16", std::string("\xFF\xFEp\0o\0k", 7), "is marked as UTF-16 but is not valid UTF-16 (an odd number of bytes)"},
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
    // The file as a whole is at fault, so the message follows the path directly, without line and
    // column.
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

// ---- Files that cannot be opened: the machine refuses, nothing is malformed --

struct UnopenableFileCase {
    const char* name;
    std::string path;  // "TEMP" stands for the temporary folder
    // The decimal error code as text, as it appears between "(Windows error " and the closing
    // bracket.
    const char* windowsError;
};

void PrintTo(const UnopenableFileCase& c, std::ostream* os) {
    *os << c.name;
}

class UnopenableFileTest : public MacrorunTest, public testing::WithParamInterface<UnopenableFileCase> {};

TEST_P(UnopenableFileTest, SaysItCannotBeOpened) {
    std::string path = GetParam().path;
    // The temporary folder is known only at run time, while the table is fixed, so the placeholder
    // is replaced here. The path is a folder that exists, and opening it as a file is refused.
    if (path == "TEMP") {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        path = folder;
    }
    const ProgramResult result = Macrorun({path, "--session", "1"});
    // The content was never read, so the code is 1 and not the 2 of a file that does not parse.
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_EQ(result.output, "");
    const std::vector<std::string> lines = Lines(result.errors);
    ASSERT_EQ(lines.size(), 1u) << result.errors;
    // Only the start and the end of the line are fixed. The words between them are left unchecked,
    // and the error code at the end identifies the cause.
    const std::string start = "macrorun: " + path + " cannot be opened: ";
    EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
    const std::string end = std::string("(Windows error ") + GetParam().windowsError + ")";
    EXPECT_EQ(lines[0].compare(lines[0].size() - end.size(), end.size(), end), 0) << lines[0];
    EXPECT_EQ(lines[0].find("parse"), std::string::npos) << lines[0];
}

// Under Wine, Z: normally stands for the root of the Unix file system. In MissingFile the folder
// is there and only the file is missing, error 2; in MissingFolder the path itself does not exist,
// error 3.
INSTANTIATE_TEST_SUITE_P(
    Files, UnopenableFileTest,
    testing::Values(UnopenableFileCase{"MissingFile", "Z:\\tmp\\no-such-file.macro", "2"},
                    UnopenableFileCase{"MissingFolder", "Z:\\no\\such\\file.macro", "3"},
                    UnopenableFileCase{"AFolder", "TEMP", "5"}),
    [](const testing::TestParamInfo<UnopenableFileCase>& info) { return std::string(info.param.name); });

// ---- The instrument ----------------------------------------------------------

TEST_F(MacrorunTest, UnknownResourceIsNotOpenedAndNothingRuns) {
    // The sample itself is valid, so the resource name is the only reason to stop, and the failure
    // comes before any line of the report.
    const ProgramResult result = Macrorun({Sample("bring_up.macro"), "--resource", "VXI9::9::INSTR"});
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Lines(result.errors)[0].rfind("macrorun: cannot open resource 'VXI9::9::INSTR': "
                                            "VI_ERROR_RSRC_NFOUND (0xBFFF0011): Insufficient location information",
                                            0),
              0u)
        << result.errors;
}

TEST_F(MacrorunTest, WithoutAVisaLibrary) {
    // The two ways to name an instrument fail at different points. With --resource a session has
    // to be opened first, so macrorun stops with a sentence on standard error. With --session,
    // below, nothing is opened and the list is handed over, so the missing library appears as the
    // status of the run.
    ProgramResult result = Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleReadyInstrument}, "none");
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_EQ(Lines(result.errors),
              std::vector<std::string>{"macrorun: no VISA library (ztvisa32.dll or visa32.dll) could be loaded"});
    result = Macrorun({Sample("status_poll.macro"), "--session", "0x51"}, "none");
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_NE(result.output.find("status: VI_ERROR_LIBRARY_NFOUND (0xBFFF009E): No complete VISA library "
                                 "(ztvisa32.dll or visa32.dll) could be loaded.\r\n"),
              std::string::npos)
        << result.output;
}

// A VISA library in the folder macrorun is started from is not loaded.
TEST_F(MacrorunTest, TheCurrentFolderIsNoPlaceForTheVisaLibrary) {
    // Set up by hand because Macrorun() has no way to choose a working folder. The program sits
    // beside the "none" libraries, while the folder it starts in is the one that serves the other
    // tests. A search that included the current folder would find a library there and the run
    // would not be refused.
    ProgramBesideLibraries installed("macrorun", VisaDoubleFolder("none"));
    ASSERT_TRUE(installed.ready());
    ProgramRun run;
    run.program = installed.program();
    run.args = {Sample("status_poll.macro"), "--session", "0x51"};
    run.workingFolder = VisaDoubleFolder("zt_nomacro");
    const ProgramResult result = RunProgram(run);
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_NE(result.output.find("status: VI_ERROR_LIBRARY_NFOUND (0xBFFF009E)"), std::string::npos)
        << result.output;
}

// A 32-bit VISA library takes 32-bit addresses: there the DLL refuses the
// list, and macrorun names the status.
TEST_F(MacrorunTest, AnAddressBeyond32BitsIsRefusedByName) {
    // 0x100000000 is 2^32, the first address that does not fit in 32 bits.
    const ProgramResult result = Macrorun({WriteMacro("poke16 0x100000000 1\n"), "--session", "0x51"});
    // The pointer size of the test program stands for that of macrorun, so both have to be built
    // for the same architecture. A 64-bit build accepts the address and the test ends there.
    if (sizeof(void*) == 8) {
        EXPECT_EQ(result.exitCode, kSuccess) << result.output << result.errors;
        return;
    }
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_NE(result.output.find("status: VI_ERROR_INV_OFFSET (0xBFFF0051)"), std::string::npos) << result.output;
}

TEST_F(MacrorunTest, WaitThatTimesOutIsAnErrorWithoutValues) {
    const ProgramResult result = Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleStuckInstrument});
    EXPECT_EQ(result.exitCode, kRefused);
    const std::vector<std::string> lines = Lines(result.output);
    // Heading, the note in place of the values, and the status. The whole list of values is
    // dropped, even though bring_up.macro has named reads.
    ASSERT_EQ(lines.size(), 3u) << result.output;
    EXPECT_EQ(lines[1], "  (no values: the list stopped with an error)");
    EXPECT_EQ(lines[2], "status: VI_ERROR_TMO (0xBFFF0015): Timeout expired before operation completed.");
    EXPECT_EQ(Lines(result.errors),
              std::vector<std::string>{"macrorun: the list stopped with an error: VI_ERROR_TMO (0xBFFF0015)"});
}

TEST_F(MacrorunTest, OneRecordAndOneRunAreSingular) {
    const std::string file = WriteMacro("peek8 4\n");
    // Asking for one repeat still turns the timing on. The peek has no name and so no value line:
    // heading, status and time make three lines.
    const ProgramResult result = Macrorun({file, "--session", "1", "--repeat", "1"});
    EXPECT_EQ(result.exitCode, kSuccess) << result.errors;
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_EQ(lines.size(), 3u) << result.output;
    EXPECT_EQ(lines[0], file + ": 1 record on session 0x1");
    EXPECT_EQ(lines[2].rfind("time per run over 1 run: min ", 0), 0u) << lines[2];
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
    // The numeric status, its name and its hexadecimal text are three forms of one code, and a
    // reader of the JSON may rely on any of them.
    EXPECT_EQ(json["status"], 0x3FFF009B);
    EXPECT_EQ(json["statusName"], "VI_SUCCESS_SYNC");
    EXPECT_EQ(json["statusHex"], "0x3FFF009B");
    EXPECT_EQ(json["succeeded"], true);
    // The whole object is compared, so an extra or missing field fails too. The line is where the
    // read stands in the macro file, and the width is in bits.
    EXPECT_EQ(json["reads"]["id"], (nlohmann::json{{"value", 0x5A17}, {"hex", "0x5A17"}, {"width", 16}, {"line", 6}}));
    EXPECT_EQ(json["reads"]["setup"]["value"], 0x12345678);
    EXPECT_EQ(json["reads"]["status"]["hex"], "0x8042");
    EXPECT_EQ(json["reads"]["control"]["value"], 0x0101);
    EXPECT_FALSE(json.contains("timePerRunUs")) << "timed only when asked";
    EXPECT_FALSE(json.contains("error"));
}

TEST_F(MacrorunTest, JsonOfAFailedRunHasNoValues) {
    const ProgramResult result =
        Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleStuckInstrument, "--json"});
    EXPECT_EQ(result.exitCode, kRefused);
    const nlohmann::json json = Json(result);
    EXPECT_EQ(json["statusName"], "VI_ERROR_TMO");
    // The number is a signed 32-bit value, as VISA defines its status type: 0xBFFF0015 appears as
    // -1073807339. Without the cast the expected value would be the positive 3221159957, and the
    // comparison would fail.
    EXPECT_EQ(json["status"], static_cast<int32_t>(0xBFFF0015U));
    EXPECT_EQ(json["succeeded"], false);
    EXPECT_FALSE(json.contains("reads"));
}

TEST_F(MacrorunTest, JsonOfAFileThatDoesNotParseListsItsProblems) {
    const std::string file = WriteMacro("poke16 4 1\npoke8 4 256\n");
    const ProgramResult result = Macrorun({file, "--session", "1", "--json"});
    EXPECT_EQ(result.exitCode, kUsage);
    const nlohmann::json json = Json(result);
    const nlohmann::json& problems = json["error"]["problems"];
    // Only the bad second line is listed. Place and text are separate fields here, so the message
    // lacks the "file:line:column" prefix of the text output.
    ASSERT_EQ(problems.size(), 1u) << result.output;
    EXPECT_EQ(problems[0]["line"], 2);
    EXPECT_EQ(problems[0]["column"], 9);
    EXPECT_EQ(problems[0]["message"], "256 is out of range for a value of poke8 (at most 255)");
}

// Every failure has one shape in JSON: the fields of what was asked, then
// "error" with its kind and the sentence that standard error shows.
struct JsonErrorCase {
    const char* name;
    std::vector<std::string> args;  // "BAD" stands for a file that does not parse
    DWORD exitCode;
    // "usage" and "parse" go with exit code 2, "open" and "visa" with 1. Only "visa" cases have a
    // status name, and only "parse" cases list problems.
    const char* kind;
    const char* statusName;  // null: no status fields
};

void PrintTo(const JsonErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonErrorTest : public MacrorunTest, public testing::WithParamInterface<JsonErrorCase> {};

TEST_P(JsonErrorTest, OneShapeForEveryFailure) {
    const JsonErrorCase& c = GetParam();
    // A copy, because the parameter is const. The placeholders are filled in now since the table
    // is built before any fixture exists, and WriteMacro needs one to record the file for removal.
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        if (arg == "BAD") {
            arg = WriteMacro("poke8 4 256\n");
        } else if (arg == "SAMPLE") {
            arg = Sample("bring_up.macro");
        }
    }
    args.push_back("--json");
    const ProgramResult result = Macrorun(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output << result.errors;
    // ordered_json keeps the fields in the order they were written. The plain json type sorts its
    // keys, which would make the checks for the first and the last field meaningless.
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(result.output, nullptr, false);
    ASSERT_TRUE(json.is_object()) << result.output;
    ASSERT_TRUE(json.contains("error")) << result.output;
    EXPECT_EQ(json.items().begin().key(), "file") << result.output;
    EXPECT_EQ((--json.end()).key(), "error") << "the error comes last";
    const nlohmann::ordered_json& error = json["error"];
    EXPECT_EQ(error["kind"], c.kind);
    const std::vector<std::string> errors = Lines(result.errors);
    ASSERT_FALSE(errors.empty());
    // The last line is taken because a file that does not parse prints its problems first and the
    // summary after them. The JSON message leaves out the "macrorun: " prefix.
    EXPECT_EQ("macrorun: " + error["message"].get<std::string>(), errors.back()) << "the sentence of standard error";
    // Checks both directions: the list of problems is there for "parse" and absent for the other
    // kinds.
    EXPECT_EQ(error.contains("problems"), std::string(c.kind) == "parse");
    if (c.statusName != nullptr) {
        EXPECT_EQ(json["statusName"], c.statusName);
        EXPECT_TRUE(json["description"].is_string());
    } else {
        EXPECT_FALSE(json.contains("status"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, JsonErrorTest,
    testing::Values(
        JsonErrorCase{"DoesNotParse", {"BAD", "--session", "1"}, kUsage, "parse", nullptr},
        JsonErrorCase{"CannotBeOpened", {"Z:\\tmp\\no-such-file.macro", "--session", "1"}, kRefused, "open",
                      nullptr},
        JsonErrorCase{"SessionNotANumber", {"SAMPLE", "--session", "one"}, kUsage, "usage", nullptr},
        JsonErrorCase{"UnknownOption", {"SAMPLE", "--session", "1", "--fast"}, kUsage, "usage", nullptr},
        JsonErrorCase{"NoInstrument", {"SAMPLE"}, kUsage, "usage", nullptr},
        JsonErrorCase{"ResourceNotFound", {"SAMPLE", "--resource", "VXI9::9::INSTR"}, kRefused, "visa",
                      "VI_ERROR_RSRC_NFOUND"},
        JsonErrorCase{"WaitTimesOut", {"SAMPLE", "--resource", "VXI0::2::INSTR"}, kRefused, "visa", "VI_ERROR_TMO"}),
    [](const testing::TestParamInfo<JsonErrorCase>& info) { return std::string(info.param.name); });

// ---- Repeats ---------------------------------------------------------------

TEST_F(MacrorunTest, RepeatReportsTheTimePerRun) {
    // The sample pauses 2 ms, so no run can take less.
    const ProgramResult result = Macrorun({Sample("status_poll.macro"), "--session", "0x51", "--repeat", "20", "--json"});
    EXPECT_EQ(result.exitCode, kSuccess);
    const nlohmann::json json = Json(result);
    EXPECT_EQ(json["runs"], 20);
    const nlohmann::json& time = json["timePerRunUs"];
    ASSERT_TRUE(time.is_object()) << result.output;
    // The bound is 1500 us, 500 below the nominal 2 ms pause, so a pause that ends slightly early
    // does not fail the test. Upper limits are not checked, as a busy machine can stretch any run.
    EXPECT_GE(time["min"].get<double>(), 1500.0);
    EXPECT_LE(time["min"].get<double>(), time["median"].get<double>());
    EXPECT_LE(time["median"].get<double>(), time["max"].get<double>());
    EXPECT_EQ(time["medianPrecision"], 0.005);
    EXPECT_EQ(result.errors, "") << "no progress line where standard error is no console";
}

TEST_F(MacrorunTest, RepeatInTextAndAFailingSeries) {
    ProgramResult result = Macrorun({Sample("status_poll.macro"), "--session", "0x51", "--repeat", "3"});
    EXPECT_EQ(result.exitCode, kSuccess);
    const std::vector<std::string> lines = Lines(result.output);
    // The four lines of a single run plus the time, which comes last. The values are printed once,
    // not once per run.
    ASSERT_EQ(lines.size(), 5u) << result.output;
    EXPECT_EQ(lines[4].rfind("time per run over 3 runs: min ", 0), 0u) << lines[4];
    EXPECT_NE(lines[4].find(" us, median "), std::string::npos);
    EXPECT_NE(lines[4].find(" us, max "), std::string::npos);

    result = Macrorun({Sample("bring_up.macro"), "--resource", kVisaDoubleStuckInstrument, "--repeat", "5"});
    EXPECT_EQ(result.exitCode, kRefused);
    EXPECT_NE(result.output.find("Timeout expired before operation completed. (run 1 of 5)"), std::string::npos)
        << result.output;
    // The series ends at the first failure, and the failed run is counted in the time: one run of
    // the five requested.
    EXPECT_NE(result.output.find("time per run over 1 run:"), std::string::npos) << result.output;
}

// The suite pauses in whole milliseconds: the first delay below one is
// named once, and the list runs as written.
TEST_F(MacrorunTest, ADelayBelowOneMillisecondIsNamedOnce) {
    const std::string file = WriteMacro("poke16 0x04 1\ndelay 1500us\ndelay 999us\ndelay 1us\n");
    const ProgramResult result = Macrorun({file, "--resource", "VXI0::1::INSTR"});
    EXPECT_EQ(result.exitCode, kSuccess) << result.output << result.errors;
    EXPECT_EQ(Lines(result.errors),
              std::vector<std::string>{"macrorun: note: " + file +
                                       ":3: delay 999us pauses 0 ms: the suite pauses in whole milliseconds, "
                                       "rounded down"});

    // 0us asks for no pause, so nothing is lost in rounding and no note is due. The other two
    // round down to 1 ms.
    const ProgramResult none = Macrorun({WriteMacro("delay 0us\ndelay 1000us\ndelay 1500us\n"), "--resource",
                                         "VXI0::1::INSTR"});
    EXPECT_EQ(none.exitCode, kSuccess) << none.output << none.errors;
    EXPECT_EQ(none.errors, "");
}

// ---- Usage -------------------------------------------------------------------

// What a wrong --repeat is, in the words of the other number checks.
TEST_F(MacrorunTest, RepeatSaysWhetherItIsNoNumberOrOutOfRange) {
    // A sign makes the text no number at all, while digits alone are judged by range. That holds
    // even for the 20 digits of the last case, which exceed 64 bits: they must be reported as out
    // of range and not wrap round to an accepted count.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "macrorun: --repeat: 'abc' is not a number"},
        {"-3", "macrorun: --repeat: '-3' is not a number"},
        {"0", "macrorun: --repeat: '0' is not in range 1 to 100000000"},
        {"100000001", "macrorun: --repeat: '100000001' is not in range 1 to 100000000"},
        {"99999999999999999999", "macrorun: --repeat: '99999999999999999999' is not in range 1 to 100000000"},
    };
    for (const auto& [given, says] : cases) {
        // The short form -n is given, but the messages name the option as --repeat.
        const ProgramResult result = Macrorun({Sample("status_poll.macro"), "--session", "1", "-n", given});
        EXPECT_EQ(result.exitCode, kUsage) << given;
        EXPECT_EQ(Lines(result.errors).at(0), says) << result.errors;
    }
}

// macrorun.exe copied without macroext.dll cannot start; what the loader
// would have said reaches the test instead of an empty failure.
TEST_F(MacrorunTest, AProgramWithoutItsDllSaysWhyItDidNotStart) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    // No separator is added, since GetTempPathA returns the folder with a backslash at its end.
    const std::string alone = std::string(folder) + "macrorun-alone.exe";
    // The FALSE lets the copy replace an existing file. The name is fixed, so one left by an
    // interrupted run would otherwise make this fail.
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\macrorun.exe").c_str(), alone.c_str(), FALSE));
    files_.push_back(alone);
    ProgramRun run;
    run.program = alone;
    run.args = {"--version"};
    const ProgramResult result = RunProgram(run);
    // This is the NTSTATUS code STATUS_DLL_NOT_FOUND, with which the process ends before main is
    // reached. The sentence checked below therefore cannot come from macrorun itself.
    EXPECT_EQ(result.exitCode, 0xC0000135u);
    EXPECT_EQ(result.errors, alone + " could not be started: a DLL it needs was not found (STATUS_DLL_NOT_FOUND)\n");
}

TEST_F(MacrorunTest, HelpNamesTheGuideInThePackage) {
    const ProgramResult result = Macrorun({"-h"});
    EXPECT_EQ(result.exitCode, kSuccess);
    EXPECT_NE(result.output.find("The user's guide is share\\doc\\macroext\\GUIDE.md below the folder"),
              std::string::npos)
        << result.output;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    DWORD exitCode;
    // Has a default so that cases interested only in the exit code can leave it out.
    const char* outputStart = "";  // what standard output begins with
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class UsageTest : public MacrorunTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ExitCode) {
    const UsageCase& c = GetParam();
    std::vector<std::string> args = c.args;
    // The sample's path is known only at run time, so the table holds a word in its place. Here it
    // stands for status_poll.macro, in JsonErrorTest for bring_up.macro.
    for (std::string& arg : args) {
        if (arg == "SAMPLE") {
            arg = Sample("status_poll.macro");
        }
    }
    const ProgramResult result = Macrorun(args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output << result.errors;
    EXPECT_EQ(result.output.rfind(c.outputStart, 0), 0u) << result.output;
}

// Naming no instrument and naming two are both refused. 0x100000000 is 2^32, one more than a
// 32-bit session can hold. --help wins over otherwise complete arguments and prints the help
// instead of running the macro. 81 is the decimal form of the 0x51 used in other tests.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageTest,
    testing::Values(UsageCase{"Nothing", {}, kUsage}, UsageCase{"NoInstrument", {"SAMPLE"}, kUsage},
                    UsageCase{"ResourceAndSession", {"SAMPLE", "--resource", "VXI0::1::INSTR", "--session", "1"}, kUsage},
                    UsageCase{"SessionNotANumber", {"SAMPLE", "--session", "one"}, kUsage},
                    UsageCase{"SessionTooLarge", {"SAMPLE", "--session", "0x100000000"}, kUsage},
                    UsageCase{"RepeatZero", {"SAMPLE", "--session", "1", "--repeat", "0"}, kUsage},
                    UsageCase{"UnknownOption", {"SAMPLE", "--session", "1", "--fast"}, kUsage},
                    UsageCase{"Help", {"--help"}, kSuccess, "Runs a register macro"},
                    UsageCase{"HelpWithOtherArguments", {"SAMPLE", "--session", "1", "--help"}, kSuccess,
                              "Runs a register macro"},
                    UsageCase{"Version", {"--version"}, kSuccess, "macrorun 1.0.0 "},
                    UsageCase{"SessionInDecimal", {"SAMPLE", "--session", "81"}, kSuccess}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

}  // namespace
