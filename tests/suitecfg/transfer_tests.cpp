// suitecfg export and import: a lab's way of copying one workstation's
// configuration to the next.

#include <string>
#include <vector>

#include "tests/harness/text_lines.h"
#include "tests/suitecfg/suitecfg_test_support.h"

namespace {

class SuitecfgTransfer : public SuitecfgTest {
protected:
    // A workstation whose settings were made over time, in the forms the
    // suite's components and older tools left them.
    static void ConfigureWorkstation() {
        InstallSuite();
        StoreDword(kConfigKey, "Gpib32Status", 4);
        StoreText(kConfigKey, "Zantrel488Enabled", "true");
        StoreRaw(kConfigKey, "IOControlHidden", REG_BINARY, {1});
        StoreText(kConfigKey, "UseLegacyPxiInstrFormat", "0");
        StoreText(kConfigKey, "TessalineVisaPresent", "1");
        StoreDword(kConfigKey, "RmDialogHidden", 7);
        StoreText(kVisaInfoKey, "Logging", "ods");
        StoreDword(kVisaInfoKey, "DefaultLockWait", 1500);
    }
};

TEST_F(SuitecfgTransfer, ExportHoldsTheStoredSettingsThatHaveASetter) {
    ConfigureWorkstation();
    StoreText(kConfigKey, "InstallLevel", "3");  // no setter: not exported

    SuitecfgRun run = Suitecfg({"export"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.err, "");
    nlohmann::json exported = nlohmann::json::parse(run.out);
    EXPECT_EQ(exported["suitecfgExport"], 1);
    EXPECT_EQ(exported["configKeyPath"], kConfigKey);
    EXPECT_EQ(exported["settings"], (nlohmann::json{{"Gpib32Status", 4},
                                                    {"Zantrel488Enabled", true},
                                                    {"UseLegacyPxiInstrFormat", 0},
                                                    {"IOControlHidden", 1},
                                                    {"RmDialogHidden", 7},
                                                    {"TessalineVisaPresent", 49},
                                                    {"Logging", "ODS"},
                                                    {"DefaultLockWait", 1500}}));
}

// The heart of it: export, a cleaned registry with only what the installer
// leaves, import, and show gives the same as on the first machine.
TEST_F(SuitecfgTransfer, ExportImportedIntoACleanedRegistryGivesTheSameShow) {
    ConfigureWorkstation();
    const std::string file = ScratchPath("workstation.json");
    SuitecfgRun exported = Suitecfg({"export", file});
    ASSERT_EQ(exported.exitCode, 0u) << Describe(exported);
    EXPECT_EQ(exported.out, "exported 8 settings to " + file + "\n");
    const std::string shownBefore = Suitecfg({"show", "--json"}).out;
    const std::string tableBefore = Suitecfg({"show"}).out;

    ASSERT_TRUE(RemoveProductRegistryTrees().empty());
    InstallSuite();
    SuitecfgRun imported = Suitecfg({"import", file});
    ASSERT_EQ(imported.exitCode, 0u) << Describe(imported);
    EXPECT_EQ(imported.err, "");
    EXPECT_NE(imported.out.find("changed Gpib32Status: 99 (default) -> 4\n"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("changed Logging: OFF (default) -> ODS\n"), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find(": 8 changed, 0 unchanged\n"), std::string::npos) << imported.out;

    EXPECT_EQ(Suitecfg({"show", "--json"}).out, shownBefore);
    EXPECT_EQ(Suitecfg({"show"}).out, tableBefore);

    // A second import changes nothing.
    SuitecfgRun again = Suitecfg({"import", file});
    EXPECT_EQ(again.exitCode, 0u) << Describe(again);
    EXPECT_NE(again.out.find(": 0 changed, 8 unchanged\n"), std::string::npos) << again.out;
}

TEST_F(SuitecfgTransfer, ImportReadsStandardInputAndTakesTheCommandLineForms) {
    InstallSuite();
    SuitecfgRun run = Suitecfg({"import", "-"},
                              "\xEF\xBB\xBF{\"settings\": {\"gpib32status\": \"12\", \"Zantrel488Enabled\": \"yes\", "
                              "\"Logging\": \"bexl\", \"IOControlHidden\": false}}");
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(StoredText(kConfigKey, "Gpib32Status"), "12");
    EXPECT_EQ(StoredText(kConfigKey, "Zantrel488Enabled"), "True");
    EXPECT_EQ(StoredText(kConfigKey, "IOControlHidden"), "0");
    EXPECT_EQ(StoredText(kVisaInfoKey, "Logging"), "BEXL");
    EXPECT_NE(run.out.find("imported standard input: 4 changed"), std::string::npos) << run.out;
}

struct BadImport {
    const char* name;
    std::string content;
    std::vector<std::string> says;  // parts of the messages
};

void PrintTo(const BadImport& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const testing::TestParamInfo<BadImport>& info) {
    return info.param.name;
}

class SuitecfgBadImport : public SuitecfgTest, public testing::WithParamInterface<BadImport> {};

// Every problem of the file is reported, and nothing at all is written.
TEST_P(SuitecfgBadImport, ReportsEveryProblemAndWritesNothing) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "3");
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    const std::string file = ScratchFile("import.json", GetParam().content);

    SuitecfgRun run = Suitecfg({"import", file});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_EQ(run.out, "");
    for (const std::string& part : GetParam().says) {
        EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
    }
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    for (const std::string& line : Lines(run.err)) {
        EXPECT_EQ(line.rfind("suitecfg: import: ", 0), 0u) << line;
        EXPECT_LT(line.size(), 400u);
    }
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

const std::string kGood = "\"Gpib32Status\": 5, \"Zantrel488Enabled\": true, \"RmDialogHidden\": 2";

INSTANTIATE_TEST_SUITE_P(
    Files, SuitecfgBadImport,
    testing::Values(
        BadImport{"OneBadEntry", "{\"settings\": {" + kGood + ", \"Logging\": \"LOUD\"}}",
                  {"Logging: 'LOUD' is not a logging mode; accepted: OFF, ODS or BEXL",
                   "nothing written: 1 problem in"}},
        BadImport{"EveryProblemReported",
                  "{\"settings\": {\"Gpib32Stat\": 1, \"InstallLevel\": 3, \"RmDialogHidden\": -1, "
                  "\"Zantrel488Enabled\": \"perhaps\"}}",
                  {"unknown setting 'Gpib32Stat'; closest known names: Gpib32Status",
                   "InstallLevel has no setter", "RmDialogHidden: -1 is out of range",
                   "'perhaps' is not true or false", "nothing written: 4 problems"}},
        BadImport{"Truncated", "{\"settings\": {" + kGood, {"not valid JSON", "unexpected end of input"}},
        BadImport{"Malformed", "{\"settings\": {\"Gpib32Status\": 5,, }}", {"not valid JSON"}},
        BadImport{"Empty", "", {"not valid JSON"}},
        BadImport{"NotAnObject", "[1, 2, 3]", {"not an export: the file holds a JSON array"}},
        BadImport{"NoSettings", "{\"suitecfgExport\": 1}", {"no \"settings\" object"}},
        BadImport{"SettingsNotAnObject", "{\"settings\": [\"Gpib32Status\"]}", {"no \"settings\" object"}},
        BadImport{"UnknownEntry", "{\"setings\": {}, \"settings\": {" + kGood + "}}", {"unknown entry 'setings'"}},
        BadImport{"OtherFormat", "{\"suitecfgExport\": 2, \"settings\": {" + kGood + "}}",
                  {"reads exports of format 1"}},
        BadImport{"NamedTwice", "{\"settings\": {\"Gpib32Status\": 5, \"GPIB32STATUS\": 6}}",
                  {"'GPIB32STATUS' is named more than once"}},
        BadImport{"WrongJsonTypes",
                  "{\"settings\": {\"Gpib32Status\": 1.5, \"Logging\": null, \"DefaultLockWait\": [1], "
                  "\"Zantrel488Enabled\": 2}}",
                  {"a JSON number is not", "a JSON null is not", "a JSON array is not", "2 is not true or false"}},
        BadImport{"NumbersOutOfRange",
                  "{\"settings\": {\"Gpib32Status\": 2147483648, \"DefaultLockWait\": 18446744073709551615}}",
                  {"2147483648 is out of range", "18446744073709551615 is out of range"}},
        BadImport{"LongName", "{\"settings\": {\"" + std::string(100000, 'x') + "\": 1}}",
                  {"(100000 characters)"}},
        BadImport{"LongValue", "{\"settings\": {\"Gpib32Status\": \"" + std::string(100000, '7') + "\"}}",
                  {"(100000 characters) is out of range"}},
        BadImport{"NotUtf8", "{\"settings\": {\"Gpib32Status\": \"\xff\xfe\"}}", {"not valid JSON"}},
        BadImport{"ZeroInName", "{\"settings\": {\"Gpib32Status\\u0000x\": 5}}",
                  {"unknown setting 'Gpib32Status\\x00x'"}},
        BadImport{"DeeplyNested", "{\"settings\": {\"Gpib32Status\": " + std::string(100000, '[') +
                                      std::string(100000, ']') + "}}",
                  {"Gpib32Status: a JSON array is not"}},
        BadImport{"ControlCharacters", "{\"settings\": {\"Logging\": \"O\\u001b[2JFF\"}}",
                  {"'O\\x1b[2JFF' is not a logging mode"}},
        BadImport{"TooLarge", "{\"settings\": {}}" + std::string(2 << 20, ' '), {"larger than 1048576 bytes"}}),
    CaseName);

TEST_F(SuitecfgTransfer, ImportOfAFileThatCannotBeReadSaysWhy) {
    InstallSuite();
    SuitecfgRun run = Suitecfg({"import", "C:\\no\\such\\folder\\settings.json"});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("import: nothing written: cannot read 'C:\\no\\such\\folder\\settings.json': "),
              std::string::npos)
        << run.err;
}

TEST_F(SuitecfgTransfer, ImportWithoutWriteRightsWritesNothing) {
    InstallSuite();
    TakeWriteRights();
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    const std::string file = ScratchFile("import.json", "{\"settings\": {" + kGood + "}}");
    SuitecfgRun run = Suitecfg({"import", file});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("nothing written: importing settings needs write rights on the machine's configuration"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("run suitecfg elevated"), std::string::npos);
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

TEST_F(SuitecfgTransfer, ImportOnAMachineWithoutTheSuiteStopsAtTheFirstWrite) {
    const std::string file = ScratchFile("import.json", "{\"settings\": {" + kGood + "}}");
    SuitecfgRun run = Suitecfg({"import", file});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("import: stopped: Gpib32Status refused: the suite is not installed on this machine"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("0 settings were changed before"), std::string::npos) << run.err;
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kConfigKey));
}

TEST_F(SuitecfgTransfer, ExportWithoutWriteRightsRefusesRatherThanExportDefaults) {
    ConfigureWorkstation();
    TakeWriteRights();
    const std::string file = ScratchPath("export.json");
    SuitecfgRun run = Suitecfg({"export", file});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("export: nothing written: without write rights the suite cannot read"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Logging"), std::string::npos);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SuitecfgTransfer, ExportToAFileThatCannotBeWrittenSaysWhy) {
    InstallSuite();
    SuitecfgRun run = Suitecfg({"export", "C:\\no\\such\\folder\\out.json"});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("export: cannot write 'C:\\no\\such\\folder\\out.json': "), std::string::npos) << run.err;
}

}  // namespace
