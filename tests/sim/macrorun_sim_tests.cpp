// macrorun --sim as a user meets it: the real program, run with a VISA
// double's ztvisa32.dll on its DLL search path, must still run against the
// simulator it loads by full path, on the shipped sample file.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/harness/program_run.h"
#include "tests/harness/registry_fixture.h"
#include "tests/harness/test_paths.h"
#include "tests/harness/text_lines.h"
#include "tests/sim/sim_library.h"

namespace {

// macroext.dll hands the lists of a native-macro instrument to the
// simulator through its driver gate, which resolves the suite identity and
// stores it: each case starts from and leaves a clean registry.
class MacrorunSim : public CleanRegistryTest {
protected:
    // Deleting here also covers a test that a fatal assertion ended early. Not every case writes
    // both files, and a delete that finds nothing does no harm.
    void TearDown() override {
        DeleteFileA(trace_.c_str());
        DeleteFileA(TestFilePath("instruments.json").c_str());
        CleanRegistryTest::TearDown();
    }

    // The working folder is what brings the double's ztvisa32.dll into the DLL search of the child
    // process. A relative path among the arguments would be resolved from that folder too.
    ProgramResult Macrorun(std::vector<std::string> args) {
        ProgramRun run;
        run.program = ProgramFolder() + "\\macrorun.exe";
        run.args = std::move(args);
        run.workingFolder = VisaDoubleFolder("zt_both");
        return RunProgram(run);
    }
    std::string Sample(const char* name) { return ProgramFolder() + "\\macro-samples\\" + name; }

    const std::string shipped_ = SimFolder() + "\\instruments.json";
    const std::string trace_ = TestFilePath("macrorun-trace.jsonl");
};

TEST_F(MacrorunSim, RunsOnTheFilesFirstInstrumentAndTracesEveryAccess) {
    const ProgramResult result =
        Macrorun({Sample("bring_up.macro"), "--sim", shipped_, "--sim-trace", trace_, "--json"});
    // Fatal, because parsing output that is not JSON would throw; the program's own output is
    // shown instead.
    ASSERT_EQ(result.exitCode, 0u) << result.output << result.errors;
    const nlohmann::json json = nlohmann::json::parse(result.output);
    EXPECT_EQ(json["resource"], "VXI0::1::INSTR");
    EXPECT_EQ(json["reads"]["id"]["value"], 0x5A17);
    EXPECT_EQ(json["reads"]["control"]["value"], 0x0101);
    // 0x8042 is the ready bit 0x8000 together with 0x0042.
    EXPECT_EQ(json["reads"]["status"]["value"], 0x8042) << "ready, with the reset's event bits";
    const std::vector<std::string> lines = Lines(ReadTextFile(trace_));
    // Besides checking the length, this keeps the unsigned size() - 2 below from wrapping round on
    // a short trace.
    ASSERT_GE(lines.size(), 9u);
    // The pattern begins at "op" and leaves out whatever comes before it in the line, but it
    // includes the closing brace, so the value must be the last member.
    EXPECT_NE(lines.front().find(R"("op": "peek16", "address": "0x0", "register": "ID", "value": "0x5A17"})"),
              std::string::npos)
        << lines.front();
    EXPECT_NE(lines[lines.size() - 2].find(R"("op": "peek16", "address": "0x6", "register": "STATUS", "value": "0x8042"})"),
              std::string::npos)
        << lines[lines.size() - 2];
}

// The resource is given in lower case and the trace shows it in upper case, so the instrument is
// found without regard to case. A single line with a count stands for the list, where the software
// path writes one for each access.
TEST_F(MacrorunSim, ANativeMacroInstrumentGetsTheWholeList) {
    const ProgramResult result =
        Macrorun({Sample("bring_up.macro"), "--sim", shipped_, "--resource", "vxi0::3::instr", "--sim-trace", trace_});
    ASSERT_EQ(result.exitCode, 0u) << result.output << result.errors;
    const std::vector<std::string> lines = Lines(ReadTextFile(trace_));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(R"("resource": "VXI0::3::INSTR", "op": "macro", "count": 10})"), std::string::npos)
        << lines.front();
}

TEST_F(MacrorunSim, AWaitThatIsNeverMetEndsWithTheTimeOut) {
    const ProgramResult result = Macrorun({Sample("bring_up.macro"), "--sim", shipped_, "--resource", "VXI0::2::INSTR"});
    // Exit code 1 means that the list ran and ended with an error status; a usage error, as in the
    // next test, gives 2.
    EXPECT_EQ(result.exitCode, 1u) << result.output << result.errors;
    EXPECT_NE(result.output.find("status: VI_ERROR_TMO (0xBFFF0015)"), std::string::npos) << result.output;
}

TEST_F(MacrorunSim, ARefusedFileIsAUsageErrorThatNamesItsPlace) {
    const std::string file = TestFilePath("instruments.json");
    WriteTextFile(file, "{\"visasim\": 1,\n \"instruments\": [{\"resource\": \"R\", \"rules\": [\n"
                        "  {\"when\": {\"write\": \"CTRL\", \"equals\": 1}, \"then\": {\"register\": \"S\"}}]}]}");
    const ProgramResult result = Macrorun({Sample("status_poll.macro"), "--sim", file});
    EXPECT_EQ(result.exitCode, 2u);
    // The refusal goes to the error stream only, so a reader of the normal output gets nothing to
    // mistake for a result.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(Lines(result.errors), std::vector<std::string>{"macrorun: " + file +
                                                             ":3:22: the rule names register \"CTRL\", which this "
                                                             "instrument does not have"});

    // A session is given in place of the simulator, so the trace option without --sim is what is
    // left to object to.
    const ProgramResult traceAlone = Macrorun({Sample("status_poll.macro"), "--session", "1", "--sim-trace", trace_});
    EXPECT_EQ(traceAlone.exitCode, 2u) << "--sim-trace needs --sim";
}

// As for the macro file: an instrument file that cannot be opened (missing,
// or a folder) is refused by the machine, exit 1; one that is wrong is
// wrong usage, exit 2.
TEST_F(MacrorunSim, AnInstrumentFileThatCannotBeOpenedIsRefusedNotWrongUsage) {
    const std::string missing = TestFilePath("no-such-instruments.json");
    for (const std::string& file : {missing, ProgramFolder()}) {
        SCOPED_TRACE(file);
        const ProgramResult result = Macrorun({Sample("status_poll.macro"), "--sim", file, "--json"});
        EXPECT_EQ(result.exitCode, 1u) << result.output << result.errors;
        const nlohmann::json out = nlohmann::json::parse(result.output);
        EXPECT_EQ(out["error"]["kind"], "open");
        EXPECT_EQ(out["error"]["message"].get<std::string>().rfind(file + ": cannot be opened", 0), 0u)
            << out.dump();
    }
    const std::string wrong = TestFilePath("instruments.json");
    WriteTextFile(wrong, "{\"visasim\": 1, \"instruments\": [{}]}");
    const ProgramResult refused = Macrorun({Sample("status_poll.macro"), "--sim", wrong, "--json"});
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_EQ(nlohmann::json::parse(refused.output)["error"]["kind"], "usage");
}

// The simulator checks the file once, when macrorun opens its resource
// manager: a file with no instrument is a usage error, unless it is wrong
// as well, which is named first; a trace that cannot be opened is refused
// by the machine.
TEST_F(MacrorunSim, TheSimulatorsOneCheckOfTheFileDecidesTheExitCode) {
    const std::string file = TestFilePath("instruments.json");
    WriteTextFile(file, "{\"visasim\": 1, \"instruments\": []}");
    ProgramResult result = Macrorun({Sample("status_poll.macro"), "--sim", file});
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(Lines(result.errors), std::vector<std::string>{"macrorun: " + file + " describes no instrument"});

    WriteTextFile(file, "{\"visasim\": 1, \"instruments\": [],\n \"extra\": 1}");
    result = Macrorun({Sample("status_poll.macro"), "--sim", file});
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(Lines(result.errors), std::vector<std::string>{"macrorun: " + file +
                                                             ":2:2: unknown key \"extra\" in the file (known: "
                                                             "visasim, instruments, description)"});

    result = Macrorun({Sample("status_poll.macro"), "--sim", shipped_, "--sim-trace", "C:\\no such folder\\t.jsonl",
                       "--json"});
    EXPECT_EQ(result.exitCode, 1u) << result.output << result.errors;
    const nlohmann::json out = nlohmann::json::parse(result.output);
    EXPECT_EQ(out["error"]["kind"], "open");
    EXPECT_EQ(out["error"]["message"].get<std::string>().rfind("MACROEXT_SIM_TRACE: the trace file C:\\no such folder", 0),
              0u)
        << out.dump();
}

// On the software path a read cannot report a bus error: a wait on an
// address where no register is "succeeds" on all ones. The simulator saw
// them, and macrorun --sim says so and fails.
TEST_F(MacrorunSim, BusErrorsTheListCannotSeeAreReportedAndFailTheRun) {
    const std::string macro = TestFilePath("missing.macro");
    WriteTextFile(macro, "peek16 0x06 -> status\nwait16 0x40 mask=0xFFFF value=0xFFFF\npoke8 0x06 0x01\n");
    const ProgramResult json = Macrorun({macro, "--sim", shipped_, "--json"});
    EXPECT_EQ(json.exitCode, 1u) << json.output << json.errors;
    const nlohmann::json out = nlohmann::json::parse(json.output);
    EXPECT_EQ(out["statusName"], "VI_SUCCESS_SYNC");
    EXPECT_EQ(out["busErrors"]["count"], 2);
    EXPECT_EQ(out["busErrors"]["first"]["op"], "peek16");
    EXPECT_EQ(out["busErrors"]["first"]["address"], "0x40");
    EXPECT_EQ(out["busErrors"]["first"]["reason"], "no register");
    EXPECT_EQ(out["error"]["kind"], "bus");
    const ProgramResult text = Macrorun({macro, "--sim", shipped_});
    EXPECT_EQ(text.exitCode, 1u);
    EXPECT_NE(text.errors.find("macrorun: the simulator saw 2 bus errors, the first a peek16 at 0x40 (no register)"),
              std::string::npos)
        << text.errors;
    DeleteFileA(macro.c_str());

    const ProgramResult clean = Macrorun({Sample("status_poll.macro"), "--sim", shipped_, "--json"});
    EXPECT_EQ(clean.exitCode, 0u) << clean.output << clean.errors;
    EXPECT_EQ(nlohmann::json::parse(clean.output)["busErrors"]["count"], 0);
}

}  // namespace

namespace {

// As Windows PowerShell's Out-File writes it: UTF-16 with its mark, CRLF, in
// a folder whose name holds a blank.
TEST_F(MacrorunSim, TakesAFileInUtf16InAFolderWithABlank) {
    const std::string folder = TestFilePath("my lab");
    // The result is not checked: a folder left from an earlier run serves as well, and if there is
    // none the run below fails.
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\instruments.json";
    const std::string json = "{\"visasim\": 1,\r\n \"instruments\": [{\"resource\": \"VXI0::4::INSTR\",\r\n"
                             "   \"registers\": [{\"name\": \"STATUS\", \"address\": 6, \"width\": 16, \"reset\": 66}]}]}";
    std::string utf16("\xFF\xFE", 2);
    // The text is ASCII, so a zero byte after each character makes it little-endian UTF-16.
    for (char c : json) {
        utf16 += c;
        utf16 += '\0';
    }
    WriteTextFile(path, utf16);
    const ProgramResult result = Macrorun({Sample("status_poll.macro"), "--sim", path, "--json"});
    // Cleaned up before the assertions, so that a failing one leaves nothing behind. The file goes
    // first because RemoveDirectoryA removes only an empty folder.
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
    ASSERT_EQ(result.exitCode, 0u) << result.output << result.errors;
    const nlohmann::json out = nlohmann::json::parse(result.output);
    EXPECT_EQ(out["resource"], "VXI0::4::INSTR");
    // This is the reset value from the file, so it also proves that the decoded text reached the
    // simulator.
    EXPECT_EQ(out["reads"]["before"]["value"], 66);
}

}  // namespace
