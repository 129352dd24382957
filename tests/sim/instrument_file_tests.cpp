// The instrument file's rules as a table: each refusal names the file, the
// line and the column of what is wrong; then what an accepted file gives.

#include <windows.h>

#include <gtest/gtest.h>

#include "sim/instrument_file.h"
#include "common/text_decoding.h"
#include "sim/text_file.h"

namespace {

// One refused file. Unlike the tables for events, memory and messages, a row here holds the whole
// text, since the faults can be anywhere from the first character on.
struct RefusalCase {
    // Turned into the test's name, so it must be unique here and free of blanks and punctuation.
    const char* name;
    // Lines and columns count from 1 at the start of this text, with \n as the end of a line.
    const char* text;
    const char* expected;  // the start of the message after "lab.json:"
};

const RefusalCase kRefusals[] = {
    {"DoesNotParse", "{\"visasim\": 1,\n \"instruments\": [\n  {\"resource\": tru}]}",
     "3:19: does not parse as JSON: syntax error while parsing value - invalid literal"},
    {"IsEmpty", "", "1:1: does not parse as JSON"},
    {"UnknownFormatNumber", "{\"visasim\": 2, \"instruments\": []}", "1:13: unknown format number 2"},
    {"NoFormatNumber", "{\"instruments\": []}", "1:1: the file needs \"visasim\""},
    {"UnknownKeyInTheFile", "{\"visasim\": 1,\n \"instrument\": []}", "2:2: unknown key \"instrument\" in the file"},
    {"UnknownKeyInAnInstrument",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"R\",\n  \"timeout\": 5}]}",
     "3:3: unknown key \"timeout\" in an instrument"},
    {"UnknownKeyInARegister",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": 0, \"width\": 16, \"widht\": 8}]}]}",
     "2:44: unknown key \"widht\" in a register"},
    {"UnknownKeyInARule",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\",\n"
     " \"registers\": [{\"name\": \"A\", \"address\": 0, \"width\": 16}],\n"
     " \"rules\": [{\"when\": {\"write\": \"A\", \"equals\": 1, \"mask\": 1},\n"
     "            \"then\": {\"register\": \"A\", \"after\": 5}}]}]}",
     "4:39: unknown key \"after\" in a rule's \"then\""},
    {"KeyGivenTwice", "{\"visasim\": 1,\n \"visasim\": 1, \"instruments\": []}",
     "2:2: the key \"visasim\" is given twice"},
    {"DuplicateRegisterName",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": 0, \"width\": 16},\n"
     "  {\"name\": \"A\", \"address\": 2, \"width\": 16}]}]}",
     "3:12: duplicate register name \"A\" (also at line 2)"},
    {"DuplicateAddressInHexAndDecimal",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": \"0x10\", \"width\": 16},\n"
     "  {\"name\": \"B\", \"address\": 16, \"width\": 16}]}]}",
     "3:28: duplicate address 0x10: register \"A\" has it (line 2)"},
    {"DuplicateResourceInAnotherCase",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"VXI0::1::INSTR\"},\n"
     " {\"resource\": \"vxi0::1::instr\"}]}",
     "2:15: duplicate resource \"vxi0::1::instr\" (also at line 1)"},
    {"WidthOtherThan8To64",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": 0, \"width\": 12}]}]}",
     "2:40: width 12: a register is 8, 16, 32 or 64 bits wide"},
    {"ResetWiderThanTheRegister",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": 0, \"width\": 8, \"reset\": \"0x100\"}]}]}",
     "2:52: reset 0x100 is wider than the 8-bit register \"A\""},
    {"MaskWiderThanTheRegister",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": 0, \"width\": 16, \"readOnly\": 65536}]}]}",
     "2:56: readOnly 0x10000 is wider than the 16-bit register \"A\""},
    {"ReadValueWiderThanTheRegister",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": 0, \"width\": 8, \"reads\": [1,\n 256]}]}]}",
     "3:2: a value of reads, 0x100, is wider than the 8-bit register \"A\""},
    {"RuleValueWiderThanItsRegister",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\",\n"
     " \"registers\": [{\"name\": \"A\", \"address\": 0, \"width\": 8}],\n"
     " \"rules\": [{\"when\": {\"write\": \"A\", \"equals\": 1},\n"
     "            \"then\": {\"register\": \"A\", \"set\": \"0x8000\"}}]}]}",
     "4:46: set 0x8000 is wider than the 8-bit register \"A\""},
    {"RuleNamesNoRegister",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\",\n"
     " \"registers\": [{\"name\": \"CTRL\", \"address\": 0, \"width\": 16}],\n"
     " \"rules\": [{\"when\": {\"write\": \"CTRL\", \"equals\": 1},\n"
     "            \"then\": {\"register\": \"STAT\"}}]}]}",
     "4:34: the rule names register \"STAT\", which this instrument does not have"},
    {"AddressOutsideTheSpace",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": \"0x10000\", \"width\": 16}]}]}",
     "2:28: address 0x10000 is outside the A16 space"},
    {"UnknownSpace", "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"space\": \"A40\"}]}",
     "1:59: space must be \"A16\", \"A24\", \"A32\" or \"A64\""},
    {"RegistersThatAreNoList", "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": {}}]}",
     "1:63: \"registers\" must be a list [...]"},
    {"NegativeValue",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": -2, \"width\": 16}]}]}",
     "2:28: address must be a number or hex text"},
    {"NumberBeyondTheRangeOfADouble",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"registers\": [\n"
     "  {\"name\": \"A\", \"address\": 0, \"width\": 16, \"reset\": 1e400}]}]}",
     "2:53: does not parse as JSON: the number 1e400 is out of range"},
    {"NegativeNumberBeyondTheRangeOfADoubleWhereAnyValueGoes",
     "{\"visasim\": 1,\n \"description\": [\"x\", -1e400], \"instruments\": []}",
     "2:23: does not parse as JSON: the number -1e400 is out of range"},
    {"AfterUsOverOneDay",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\",\n"
     " \"registers\": [{\"name\": \"A\", \"address\": 0, \"width\": 8}],\n"
     " \"rules\": [{\"when\": {\"write\": \"A\", \"equals\": 1},\n"
     "            \"then\": {\"register\": \"A\", \"set\": 1, \"afterUs\": 86400000001}}]}]}",
     "4:60: afterUs 86400000001 is over one day (86400000000 microseconds)"},
    {"AfterUsThatWouldWrapTheClock",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\",\n"
     " \"registers\": [{\"name\": \"A\", \"address\": 0, \"width\": 8}],\n"
     " \"rules\": [{\"when\": {\"write\": \"A\", \"equals\": 1},\n"
     "            \"then\": {\"register\": \"A\", \"afterUs\": \"0xFFFFFFFFFFFFFFFF\"}}]}]}",
     "4:50: afterUs 18446744073709551615 is over one day"},
    {"KeyGivenTwiceInsideADescription",
     "{\"visasim\": 1, \"description\": {\"a\": 1,\n \"a\": 2}, \"instruments\": []}",
     "2:2: the key \"a\" is given twice"},
    {"KeyGivenTwiceSpelledWithAnEscape",
     "{\"visasim\": 1, \"vis\\u0061sim\": 1, \"instruments\": []}",
     "1:16: the key \"visasim\" is given twice"},
    {"TheEarlierOfTwoRepeatsIsNamed",
     "{\"visasim\": 1, \"description\": {\"b\": 1, \"b\": 2},\n \"visasim\": 1, \"instruments\": []}",
     "1:40: the key \"b\" is given twice"},
    {"ColumnsCountCharactersNotBytes",
     "{\"visasim\": 1, \"description\": \"\xC3\xA9t\xC3\xA9\", \"instruments\": [{\"resource\": \"R\", \"x\": 1}]}",
     "1:72: unknown key \"x\""},
};

// Adds nothing to the base class; the name keeps these cases apart from the InstrumentFile tests
// below, which take no parameter.
class InstrumentFileRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Each row is parsed from memory, and the second argument is the name that must open the message.
TEST_P(InstrumentFileRefusals, NameTheFileLineAndColumn) {
    const RefusalCase& c = GetParam();
    const InstrumentFile file = ParseInstrumentText(c.text, "lab.json");
    // Must hold before the message is looked at: an accepted file has none to compare.
    ASSERT_FALSE(file.ok());
    // A fault anywhere empties the result, so a caller cannot go on with half a file.
    EXPECT_TRUE(file.instruments.empty());
    // True only if the expected text stands at the very start. That pins the file name, line and
    // column, while the rest of a parser's message may go on.
    EXPECT_EQ(file.error.rfind(std::string("lab.json:") + c.expected, 0), 0u) << file.error;
}

// Failures then read as Cases/InstrumentFileRefusals with the row's name at the end.
INSTANTIATE_TEST_SUITE_P(Cases, InstrumentFileRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Instrument A has nothing but a resource and shows the defaults; B sets the keys, mixing numbers
// with hex text.
TEST(InstrumentFile, TakesDefaultsHexTextAndRules) {
    const InstrumentFile file = ParseInstrumentText(
        "{\"visasim\": 1, \"instruments\": [\n"
        " {\"resource\": \"A\"},\n"
        " {\"resource\": \"B\", \"space\": \"A24\", \"timeoutMs\": 100, \"vendorMacro\": true,\n"
        "  \"registers\": [{\"name\": \"CTRL\", \"address\": \"0x123456\", \"width\": 16, \"reset\": \"0x00C3\",\n"
        "                  \"readOnly\": \"0xFF00\", \"clearOnWrite\": 3, \"reads\": [1, \"0x2\"]},\n"
        "                 {\"name\": \"STATUS\", \"address\": 8, \"width\": 32}],\n"
        "  \"rules\": [{\"when\": {\"write\": \"CTRL\", \"equals\": \"0x1\", \"mask\": \"0x0001\"},\n"
        "             \"then\": {\"register\": \"STATUS\", \"set\": \"0x80000000\", \"afterUs\": 500}}]}]}",
        "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    ASSERT_EQ(file.instruments.size(), 2u);
    const InstrumentDefinition& a = file.instruments[0];
    // With no space given the instrument is in A16, whose number is 1.
    EXPECT_EQ(a.space, 1);
    // The default timeout, in milliseconds.
    EXPECT_EQ(a.timeoutMs, 2000u);
    EXPECT_FALSE(a.vendorMacro);
    const InstrumentDefinition& b = file.instruments[1];
    // A24 is number 2, and the address 0x123456 below needs its 24 bits.
    EXPECT_EQ(b.space, 2);
    EXPECT_EQ(b.timeoutMs, 100u);
    EXPECT_TRUE(b.vendorMacro);
    ASSERT_EQ(b.registers.size(), 2u);
    EXPECT_EQ(b.registers[0].address, 0x123456u);
    EXPECT_EQ(b.registers[0].reset, 0x00C3u);
    EXPECT_EQ(b.registers[0].readOnly, 0xFF00u);
    // Given as the plain number 3, next to a readOnly mask in hex text: the two forms can be mixed
    // within one register.
    EXPECT_EQ(b.registers[0].clearOnWrite, 3u);
    // The list mixes both forms too and keeps its order. The outer parentheses are needed because
    // the macro would split its arguments at the comma inside the braces.
    EXPECT_EQ(b.registers[0].reads, (std::vector<uint64_t>{1, 2}));
    ASSERT_EQ(b.rules.size(), 1u);
    // The names in the file have become positions in `registers`: CTRL is 0 and STATUS is 1.
    EXPECT_EQ(b.rules[0].trigger, 0u);
    EXPECT_EQ(b.rules[0].target, 1u);
    // Fits because the width that counts is that of the target, the 32-bit STATUS, and not of the
    // 16-bit register that triggers the rule.
    EXPECT_EQ(b.rules[0].set, 0x80000000u);
    EXPECT_EQ(b.rules[0].afterUs, 500u);
}

// Windows PowerShell writes UTF-16 with a mark, or UTF-8 with one.
TEST(InstrumentFile, TextIsDecodedFromTheWaysWindowsToolsWriteIt) {
    // Plain ASCII, so each character becomes UTF-16 by adding one zero byte.
    const std::string json = "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\"}]}";
    // The byte order marks: FF FE for little-endian text and FE FF for big-endian.
    std::string little("\xFF\xFE", 2);
    std::string big("\xFE\xFF", 2);
    // Little-endian puts the character before its zero byte, big-endian after it.
    for (char c : json) {
        little += c;
        little += '\0';
        big += '\0';
        big += c;
    }
    // Four encodings of one text: UTF-8 with a mark, both orders of UTF-16, and UTF-8 without a
    // mark.
    for (const std::string& bytes : {std::string("\xEF\xBB\xBF") + json, little, big, json}) {
        std::string text;
        ASSERT_TRUE(DecodeTextFile(bytes, &text).ok());
        // The mark must be gone from the result; left in, it would stand before the opening brace.
        EXPECT_EQ(text, json);
        EXPECT_TRUE(ParseInstrumentText(text, "lab.json").ok());
    }
    // One more byte gives an odd count, so the last UTF-16 unit is only half there.
    std::string odd = little + "x";
    std::string text;
    // Refused as a whole, rather than dropping the stray byte.
    EXPECT_FALSE(DecodeTextFile(odd, &text).ok());
}

// Here the path itself takes the place of lab.json at the start of the message.
TEST(InstrumentFile, AFileThatCannotBeOpenedIsNamed) {
    // The folder is missing, not just the file, so opening fails whatever the working directory
    // is.
    const InstrumentFile file = ReadInstrumentFile("C:\\no such folder\\instruments.json");
    ASSERT_FALSE(file.ok());
    // Only the beginning is fixed; what may follow is left open.
    EXPECT_EQ(file.error.rfind("C:\\no such folder\\instruments.json: cannot be opened", 0), 0u) << file.error;
}

// A binary file is said to be one, as the macro reader and suitecfg say it,
// not a JSON syntax error.
TEST(InstrumentFile, ABinaryFileIsNotText) {
    char folder[MAX_PATH] = {};
    char path[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    // With 0 as its number GetTempFileNameA picks an unused name and creates the file, so tests
    // running side by side do not collide.
    ASSERT_NE(GetTempFileNameA(folder, "ins", 0, path), 0u);
    // The length is given because the bytes contain zeros, at which a plain literal would end.
    // 0x90 at offset 2 cannot begin a character in UTF-8.
    const std::string bytes("MZ\x90\0\x03\0\0\0", 8);
    // CREATE_ALWAYS because the file already exists, empty, from the call above. The share mode is
    // 0, so nobody else can open it while this handle is open.
    HANDLE written = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(written, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    WriteFile(written, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    // Has to come before the read, which would otherwise be denied by the share mode.
    CloseHandle(written);
    const InstrumentFile file = ReadInstrumentFile(path);
    // Deleted before the checks: a failed ASSERT returns at once and would leave the file behind.
    DeleteFileA(path);
    ASSERT_FALSE(file.ok());
    // Compared in full, as the offset and the reason are the point of the message.
    EXPECT_EQ(file.error, std::string(path) + ": is not a text file (byte 0x90 at offset 2, line 1, not UTF-8)");
}

}  // namespace

namespace {

// A file nested far deeper than any instrument file is refused at its place,
// not followed to the end of the stack.
TEST(InstrumentFile, NestingBeyondSixtyFourLevelsIsRefused) {
    const std::string text = "{\"visasim\": 1, \"description\":\n" + std::string(100, '[') + std::string(100, ']') +
                             ", \"instruments\": []}";
    const InstrumentFile file = ParseInstrumentText(text, "lab.json");
    // The file's own object is level 1, so the bracket at column n opens level n + 1, and column
    // 64 opens level 65, the first one too many.
    EXPECT_EQ(file.error, "lab.json:2:64: nests deeper than 64 levels");
}

}  // namespace

namespace {

// A file of many registers, `count` of them at addresses 0, 4, 8, ...,
// one a line after the first two lines; `last` replaces the final one.
std::string ManyRegisters(size_t count, const std::string& last, const std::string& rules = "") {
    std::string text = "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"space\": \"A32\",\n \"registers\": [\n";
    // Writes count - 1 registers and leaves the last place to `last`. Adding to i, instead of
    // subtracting from the unsigned count, keeps a count of 0 from wrapping round.
    for (size_t i = 0; i + 1 < count; ++i) {
        text += "  {\"name\": \"R" + std::to_string(i) + "\", \"address\": " + std::to_string(i * 4) +
                ", \"width\": 32},\n";
    }
    // `rules` goes right after the closing bracket of the registers, so when it is not empty it
    // must begin with its own comma.
    text += "  " + last + "]" + rules + "}]}";
    return text;
}

// The checks that compare a register with every other one, far apart in a
// long file: each names both lines.
TEST(InstrumentFile, RepeatsFarApartInALongFileNameBothLines) {
    // Address 99999 is used by no other register, which leaves the name as the only repeat.
    const InstrumentFile name =
        ParseInstrumentText(ManyRegisters(5000, "{\"name\": \"R7\", \"address\": 99999, \"width\": 32}"), "lab.json");
    EXPECT_EQ(name.error, "lab.json:5002:12: duplicate register name \"R7\" (also at line 10)");
    // Address 12 belongs to R3, since 3 × 4 = 12. The message gives it in hex whatever form the
    // file used.
    const InstrumentFile address =
        ParseInstrumentText(ManyRegisters(5000, "{\"name\": \"LAST\", \"address\": 12, \"width\": 32}"), "lab.json");
    EXPECT_EQ(address.error, "lab.json:5002:31: duplicate address 0xC: register \"R3\" has it (line 6)");
    // The same length without a repeat must be accepted, and the rule must find registers by name
    // far down the list.
    const InstrumentFile taken = ParseInstrumentText(
        ManyRegisters(5000, "{\"name\": \"LAST\", \"address\": 99999, \"width\": 32}",
                      ",\n \"rules\": [{\"when\": {\"write\": \"R4321\", \"equals\": 1},"
                      " \"then\": {\"register\": \"LAST\", \"set\": 2, \"afterUs\": 86400000000}}]"),
        "lab.json");
    ASSERT_TRUE(taken.ok()) << taken.error;
    ASSERT_EQ(taken.instruments[0].registers.size(), 5000u);
    ASSERT_EQ(taken.instruments[0].rules.size(), 1u);
    // Register names carry their index, so R4321 must resolve to 4321, and LAST to 4999, the final
    // place.
    EXPECT_EQ(taken.instruments[0].rules[0].trigger, 4321u);
    EXPECT_EQ(taken.instruments[0].rules[0].target, 4999u);
    // Exactly one day is still allowed; the table refuses a single microsecond more.
    EXPECT_EQ(taken.instruments[0].rules[0].afterUs, kMaxAfterUs);
}

// Resources are compared without regard to case over the whole list, not just between neighbours.
TEST(InstrumentFile, ResourcesFarApartRepeatInAnotherCase) {
    std::string text = "{\"visasim\": 1, \"instruments\": [\n";
    for (int i = 0; i < 3000; ++i) {
        text += " {\"resource\": \"VXI0::" + std::to_string(i) + "::INSTR\"},\n";
    }
    text += " {\"resource\": \"vxi0::17::instr\"}]}";
    const InstrumentFile file = ParseInstrumentText(text, "lab.json");
    EXPECT_EQ(file.error, "lab.json:3002:15: duplicate resource \"vxi0::17::instr\" (also at line 19)");
}

}  // namespace

namespace {

// What macrorun needs of the file before the simulator reads it: the first
// instrument's resource, wherever its key stands, read no further.
TEST(InstrumentFile, TheFirstResourceIsFoundWithoutReadingOn) {
    // Decoys come first: a "resource" key inside a description, and the word as the name of a
    // register. In the third row the text after the first instrument is not JSON, and the answer
    // must still be found. An empty result covers the rest: no instrument, a first one without a
    // resource even if the second has one, a value that is no text, a value cut short, and empty
    // input.
    const struct {
        const char* text;
        const char* resource;
    } cases[] = {
        {R"({"visasim": 1, "instruments": [{"resource": "VXI0::1::INSTR"}, {"resource": "B"}]})", "VXI0::1::INSTR"},
        {R"({"description": {"resource": "no"}, "instruments": [{"registers": [{"name": "resource",
            "address": 0, "width": 8, "description": "resource"}], "resource": "LATE"}]})",
         "LATE"},
        {R"({"instruments": [{"resource": "FIRST"}, ]]] not JSON from here)", "FIRST"},
        {R"({"instruments": [{"space": "A16"}, {"resource": "SECOND"}]})", ""},
        {R"({"instruments": []})", ""},
        {R"({"instruments": [{"resource": 5}]})", ""},
        {R"({"visasim": 1, "instruments": [{"resource": tru)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The text is printed on failure because the rows have no names.
        EXPECT_EQ(FirstResourceInText(c.text), c.resource) << c.text;
    }
}

// Nesting that no instrument file has is refused at its place, however deep.
TEST(InstrumentFile, NestingOfAHundredThousandLevelsIsRefusedWithoutExhaustingTheStack) {
    // Deep enough that a reader calling itself once per level could run out of stack before it
    // reported anything.
    const std::string text = "{\"visasim\": 1, \"description\": " + std::string(100000, '[') +
                             std::string(100000, ']') + ", \"instruments\": []}";
    // The first bracket is at column 31 and opens level 2, so level 65 is 63 further on, at column
    // 94. The place is the same as it would be for a nesting just one level too deep.
    EXPECT_EQ(ParseInstrumentText(text, "lab.json").error, "lab.json:1:94: nests deeper than 64 levels");
}

}  // namespace
