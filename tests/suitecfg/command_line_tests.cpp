// The command line as a user meets it: help, version, and wrong usage.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/harness/text_lines.h"
#include "tests/suitecfg/suitecfg_run.h"
#include "version.h"

namespace {

// Runs suitecfg with argument lists and checks the three things a caller sees: exit code, standard
// output and standard error. The plain tests cover version, help and the JSON form of a usage
// error, and two of them walk the same table of command names. The rest is driven by tables:
// UsageCase for command lines refused with code 2, ValueCase for arguments that get as far as the
// command, HintCase for misspelt names. Each table feeds one parameterized test, and the printers
// of the last two go through the printer of UsageCase.
const char* const kCommands[] = {"show",  "get",        "set",      "reset", "export",    "import",
                                 "aliases", "alias", "interfaces", "run-list", "gpib",  "wait-ready"};

TEST(SuitecfgCommandLine, VersionIsTheProductVersion) {
    SuitecfgRun run = Suitecfg({"--version"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // The whole output is compared, line end included, so one more line or a missing newline
    // fails. The number comes from a macro and needs no edit here when the version changes.
    EXPECT_EQ(run.out, std::string("suitecfg ") + MACROEXT_VERSION_TEXT + " (Tessaline instrument I/O suite)\n");
    EXPECT_EQ(run.err, "");
}

TEST(SuitecfgCommandLine, HelpListsEveryCommandAndTheExitCodes) {
    SuitecfgRun run = Suitecfg({"--help"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    for (const char* command : kCommands) {
        // The line break and two spaces tie the match to the start of a help line, and the space
        // after the name ties it to the whole name: "\n  alias " is not found in a line that
        // begins with "\n  aliases ".
        EXPECT_NE(run.out.find(std::string("\n  ") + command + " "), std::string::npos) << command << "\n" << run.out;
    }
    EXPECT_NE(run.out.find("Exit codes: 0 done; 1 the machine refused or lacks something"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("; 2 wrong input that cannot succeed as given"), std::string::npos) << run.out;
    // The text sought contains a line break, so this also fixes where the help wraps: "130" ends
    // one line and "interrupted" starts the next. Rewording the text before it can move that break
    // and fail the test.
    EXPECT_NE(run.out.find("; 130\ninterrupted (Ctrl+C), after the change under way was made whole or put back"),
              std::string::npos)
        << run.out;
    // What a backup holds: every setting that can be set, stored or not.
    EXPECT_NE(run.out.find("every setting that can be set, stored or not, and both alias tables"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("and -h is --help"), std::string::npos) << run.out;
    // Where the guide is in the package as it was unpacked or installed.
    EXPECT_NE(run.out.find("The user's guide is share\\doc\\macroext\\GUIDE.md below the folder"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(SuitecfgCommandLine, EveryCommandHasItsOwnHelp) {
    for (const char* command : kCommands) {
        // The checks in this loop are EXPECT, not ASSERT, so a command with broken help does not
        // hide the ones after it.
        SuitecfgRun run = Suitecfg({command, "--help"});
        EXPECT_EQ(run.exitCode, 0u) << command << ": " << Describe(run);
        EXPECT_NE(run.out.find(std::string("Usage: suitecfg ") + command), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "") << command;
    }
}

TEST(SuitecfgCommandLine, ShortHelpFlagIsHelp) {
    // The first element spells out its type because the loop cannot deduce one from nested braces
    // alone. The flag is tried by itself and after a command.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"get", "-h"}}) {
        SuitecfgRun run = Suitecfg(args);
        EXPECT_EQ(run.exitCode, 0u) << Describe(run);
        // The usage text has to begin right after the first line break: if the first line is 30
        // characters long, its break is at 30 and "Usage: suitecfg" must be found at 31, with no
        // earlier occurrence.
        EXPECT_EQ(run.out.find("Usage: suitecfg"), run.out.find('\n') + 1) << run.out;
    }
}

// One command line and a fragment its message must contain. The argument list may be empty, which
// stands for calling the tool with nothing.
struct UsageCase {
    std::vector<std::string> args;
    const char* says;  // a part of the message
};

// GoogleTest finds this printer through the namespace of its argument, so it has to stay in the
// same namespace as UsageCase.
void PrintTo(const UsageCase& usage, std::ostream* os) {
    // Arguments are cut because some cases pass thousands of characters: 5000 times x prints as 40
    // of them. The brackets keep an empty argument visible as [].
    for (const std::string& arg : usage.args) {
        *os << "[" << arg.substr(0, 40) << "] ";
    }
}

// A TEST_P runs for every case instantiated for its fixture, so each table has a class of its own
// even though the class adds nothing but the parameter type.
class SuitecfgUsage : public testing::TestWithParam<UsageCase> {};

// Wrong usage ends with one line on standard error that says what was wrong,
// nothing on standard output, and exit code 2.
TEST_P(SuitecfgUsage, IsRefusedWithExitCodeTwo) {
    SuitecfgRun run = Suitecfg(GetParam().args);
    EXPECT_EQ(run.exitCode, 2u) << Describe(run);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(run.err.rfind("suitecfg: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    // The cases with 5000 and 3000 characters are the ones that would break this limit if echoed
    // whole; for the first, the message gives the length, "(5000 characters)", instead.
    EXPECT_LT(run.err.size(), 400u) << "a message that echoes long input in full";
}

// Under --json even a command line that does not parse answers with one
// object: its "error" says the kind and the message of standard error.
TEST(SuitecfgCommandLine, WrongUsageWithJsonGivesTheErrorObject) {
    // The three lines fail in different ways: a missing argument, a value that is no number, and
    // an unknown option. In the last one --json stands before the error, in the others after it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"get", "--json"}, {"gpib", "zero", "--json"}, {"show", "--json", "--color"}}) {
        SuitecfgRun run = Suitecfg(args);
        EXPECT_EQ(run.exitCode, 2u) << Describe(run);
        // With false as the last argument a parse error gives a discarded value instead of an
        // exception, and that value is not an object, so the next check fails and shows the
        // output.
        const nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(json.is_object()) << run.out;
        // This has to stop the test: reading a missing key from a const json object is undefined
        // behaviour.
        ASSERT_TRUE(json.contains("error")) << run.out;
        EXPECT_EQ(json["error"]["kind"], "usage");
        // Ties the two outputs together: prefix, message and line break must make up standard
        // error exactly.
        EXPECT_EQ("suitecfg: " + json["error"]["message"].get<std::string>() + "\n", run.err);
    }
}

// No name generator is given, so GoogleTest numbers the cases from 0 in list order, and inserting
// one renumbers those after it. The numeric cases sit at the edges of the ranges: 2147483648 is
// one above the upper limit, -1 is just below the lowest board, and 0 is just below the lowest
// time-out, which starts at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuitecfgUsage,
    testing::Values(UsageCase{{}, "a command is required"},
                    UsageCase{{"shwo"}, "did you mean: show"},
                    UsageCase{{"frobnicate"}, "unknown command 'frobnicate'"},
                    UsageCase{{std::string(5000, 'x')}, "(5000 characters)"},
                    UsageCase{{"--verbose"}, "--verbose"},
                    UsageCase{{"show", "--color"}, "--color"},
                    UsageCase{{"get"}, "NAME is required"},
                    UsageCase{{"set", "Gpib32Status"}, "VALUE is required"},
                    UsageCase{{"get", "Gpib32Status", "extra"}, "not expected: extra"},
                    UsageCase{{"get", "Gpib32Status", std::string(3000, 'y')}, "not expected"},
                    UsageCase{{"import"}, "FILE is required"},
                    UsageCase{{"export", "a.json", "b.json"}, "not expected: b.json"},
                    UsageCase{{"alias"}, "NAME is required"},
                    UsageCase{{"alias", "dmm", "GPIB0::5::INSTR", "--delete"}, "--delete"},
                    UsageCase{{"aliases", "--visa", "--devices"}, "excludes"},
                    UsageCase{{"gpib", "zero"}, "BOARD: 'zero' is not a number"},
                    UsageCase{{"gpib", "99999999999"}, "BOARD: '99999999999' is not in range 0 to 2147483647"},
                    UsageCase{{"gpib", "-1"}, "BOARD: '-1' is not in range 0 to 2147483647"},
                    UsageCase{{"gpib", "0", "2147483648"}, "BOARD: '2147483648' is not in range"},
                    UsageCase{{"gpib", "--", "-1"}, "BOARD: '-1' is not in range"},
                    UsageCase{{"gpib", "/1"}, "BOARD: '/1' is not a number"},
                    UsageCase{{"wait-ready", "--timeout"}, "--timeout"},
                    UsageCase{{"wait-ready", "--timeout", "0"}, "--timeout: '0' is not in range 1 to 2147483647"},
                    UsageCase{{"wait-ready", "--timeout", "2147483648"}, "'2147483648' is not in range"},
                    UsageCase{{"wait-ready", "--timeout", "abc"}, "--timeout: 'abc' is not a number"},
                    UsageCase{{"wait-ready", "--timeout", "-"}, "--timeout: '-' is not a number"},
                    UsageCase{{"wait-ready", "--timeout", "soon"}, "--timeout"},
                    UsageCase{{"alias", "dmm", "-GPIB0"}, "not expected: -GPIB0"},
                    UsageCase{{"interfaces", "INTF0"}, "not expected"}));

// What follows reaches the command itself, which refuses it; the refusal
// names the argument as the command got it.
struct ValueCase {
    std::vector<std::string> args;
    const char* says;
    // Kept per case because the refusals differ: a file that is not there gives 1, a name or value
    // that cannot be right gives 2.
    DWORD exitCode;
};

// Wrapped as a UsageCase so that long arguments are cut in one place. The exit code is not
// printed.
void PrintTo(const ValueCase& value, std::ostream* os) {
    PrintTo(UsageCase{value.args, value.says}, os);
}

class SuitecfgValue : public testing::TestWithParam<ValueCase> {};

// An argument that begins with a slash is a path or a value, and so is
// anything after "--".
TEST_P(SuitecfgValue, ReachesTheCommand) {
    SuitecfgRun run = Suitecfg(GetParam().args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << Describe(run);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
}

// The import case needs a path that does not exist on the machine running the test. The "--" cases
// show that what follows is taken literally: "get -- --help" looks for a setting called --help and
// prints no help.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuitecfgValue,
    testing::Values(
        ValueCase{{"import", "/tmp/suitecfg-no-such-export.json"}, "'/tmp/suitecfg-no-such-export.json'", 1},
        ValueCase{{"get", "/Logging"}, "unknown setting '/Logging'", 2},
        ValueCase{{"set", "Gpib32Status", "/5"}, "'/5' is not a whole number", 2},
        ValueCase{{"get", "--", "--help"}, "unknown setting '--help'", 2},
        ValueCase{{"get", "--", "-Logging"}, "unknown setting '-Logging'", 2}));

struct HintCase {
    std::vector<std::string> args;
    const char* hint;  // null: no name is offered
};

// The empty string fills a field that the UsageCase printer does not read; the hint itself may be
// null.
void PrintTo(const HintCase& hint, std::ostream* os) {
    PrintTo(UsageCase{hint.args, ""}, os);
}

class SuitecfgHint : public testing::TestWithParam<HintCase> {};

// A name that is not known is answered with the names it may be a slip for,
// and with none when it shares too little with every name.
TEST_P(SuitecfgHint, OffersOnlyNearNames) {
    SuitecfgRun run = Suitecfg(GetParam().args);
    EXPECT_NE(run.exitCode, 0u) << Describe(run);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    // Unknown commands and unknown settings are answered in different words, "shwo" with the first
    // and "get Loging" with the second. Both are looked for, so a case without a hint fails on
    // either.
    const bool offered = run.err.find("did you mean") != std::string::npos ||
                         run.err.find("closest known names") != std::string::npos;
    // The null case has to be split off first, since std::string::find must not be given a null
    // pointer.
    if (GetParam().hint == nullptr) {
        EXPECT_FALSE(offered) << run.err;
    } else {
        EXPECT_NE(run.err.find(GetParam().hint), std::string::npos) << run.err;
    }
}

// The question mark in the command hints makes the name the last one offered. The setting hints
// have no such end mark, so further names could follow "Logging" unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuitecfgHint,
    testing::Values(HintCase{{""}, nullptr},
                    HintCase{{std::string(5000, 'x')}, nullptr},
                    HintCase{{"x"}, nullptr},
                    HintCase{{"shwo"}, "did you mean: show?"},
                    HintCase{{"wait-redy"}, "did you mean: wait-ready?"},
                    HintCase{{"Intefaces"}, "did you mean: interfaces?"},
                    HintCase{{"get", ""}, nullptr},
                    HintCase{{"get", std::string(5000, 'L')}, nullptr},
                    HintCase{{"get", "Volume"}, nullptr},
                    HintCase{{"get", "Loging"}, "closest known names: Logging"},
                    HintCase{{"get", "LOGGNIG"}, "closest known names: Logging"},
                    HintCase{{"get", "DefaultLockWiat"}, "closest known names: DefaultLockWait"},
                    HintCase{{"get", "Gpib32Stat"}, "closest known names: Gpib32Status, Gpib32StatusSysWow64"}));

}  // namespace
