// The command line as a user meets it: help, version, and wrong usage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/text_lines.h"
#include "tests/suitecfg/suitecfg_run.h"
#include "version.h"

namespace {

const char* const kCommands[] = {"show",    "get",        "set",      "export", "import",    "aliases",
                                 "alias",   "interfaces", "run-list", "gpib",   "wait-ready"};

TEST(SuitecfgCommandLine, VersionIsTheProductVersion) {
    SuitecfgRun run = Suitecfg({"--version"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, std::string("suitecfg ") + MACROEXT_VERSION_TEXT + " (Tessaline instrument I/O suite)\n");
    EXPECT_EQ(run.err, "");
}

TEST(SuitecfgCommandLine, HelpListsEveryCommandAndTheExitCodes) {
    SuitecfgRun run = Suitecfg({"--help"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    for (const char* command : kCommands) {
        EXPECT_NE(run.out.find(std::string("\n  ") + command + " "), std::string::npos) << command << "\n" << run.out;
    }
    EXPECT_NE(run.out.find("Exit codes: 0 done, 1 not found or refused, 2 wrong usage."), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(SuitecfgCommandLine, EveryCommandHasItsOwnHelp) {
    for (const char* command : kCommands) {
        SuitecfgRun run = Suitecfg({command, "--help"});
        EXPECT_EQ(run.exitCode, 0u) << command << ": " << Describe(run);
        EXPECT_NE(run.out.find(std::string("Usage: suitecfg ") + command), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "") << command;
    }
}

struct UsageCase {
    std::vector<std::string> args;
    const char* says;  // a part of the message
};

void PrintTo(const UsageCase& usage, std::ostream* os) {
    for (const std::string& arg : usage.args) {
        *os << "[" << arg.substr(0, 40) << "] ";
    }
}

class SuitecfgUsage : public testing::TestWithParam<UsageCase> {};

// Wrong usage ends with one line on standard error that says what was wrong,
// nothing on standard output, and exit code 2.
TEST_P(SuitecfgUsage, IsRefusedWithExitCodeTwo) {
    SuitecfgRun run = Suitecfg(GetParam().args);
    EXPECT_EQ(run.exitCode, 2u) << Describe(run);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("suitecfg: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 400u) << "a message that echoes long input in full";
}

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
                    UsageCase{{"gpib", "zero"}, "BOARD"},
                    UsageCase{{"gpib", "99999999999"}, "BOARD"},
                    UsageCase{{"wait-ready", "--timeout"}, "--timeout"},
                    UsageCase{{"wait-ready", "--timeout", "0"}, "not in range"},
                    UsageCase{{"wait-ready", "--timeout", "soon"}, "--timeout"},
                    UsageCase{{"interfaces", "INTF0"}, "not expected"}));

}  // namespace
