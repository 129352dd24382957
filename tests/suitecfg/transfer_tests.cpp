// suitecfg export and import: a lab's way of copying one workstation's
// configuration to the next.

#include <string>
#include <vector>

#include "tests/harness/text_lines.h"
#include "tests/suitecfg/suitecfg_test_support.h"

namespace {

// Runs suitecfg's export and import against a registry the tests fill themselves, and checks exit
// codes, both output streams, written files and snapshots of the registry tree. The usual path is
// install the suite, store values directly or through the tool, export, change or clean the
// registry, import, and compare with what was there before. Most tests stand alone; three
// parameterized suites run one body over many cases: malformed files, machines that refuse a
// write, and backups of mixed content. Order matters inside a test: values are stored before write
// rights are taken away, and the snapshot to compare with is taken before the command under test
// runs.
const std::string kDevicesKey = std::string(kConfigKey) + "\\Devices";
const std::string kVisaKey = std::string(kConfigKey) + "\\VISADevices";

// What every export begins with; an import takes no file without it.
const std::string kHeader =
    "\"suitecfgExport\": 2, \"configKeyPath\": \"SOFTWARE\\\\Zantrel\\\\Tessaline\\\\CurrentVersion\", ";

// Adds one shared starting state to the base fixture and holds no data of its own. The suite for
// refused imports derives from it as well.
class SuitecfgTransfer : public SuitecfgTest {
public:
    // A workstation whose settings were made over time, in the forms the
    // suite's components and older tools left them.
    static void ConfigureWorkstation() {
        // Eight values follow the installation. Five are in a form the suite's setter would not
        // write, and three of the eleven exportable settings stay unset, which is where the later
        // counts of 8 exported, 8 changed and 3 unchanged come from.
        InstallSuite();
        // The setter stores this setting as text, so a REG_DWORD has to travel as type and bytes.
        StoreDword(kConfigKey, "Gpib32Status", 4);
        // The setter writes "True" with a capital. The type is right here but the spelling is not,
        // so the text itself has to be kept.
        StoreText(kConfigKey, "Zantrel488Enabled", "true");
        StoreRaw(kConfigKey, "IOControlHidden", REG_BINARY, {1});
        StoreText(kConfigKey, "UseLegacyPxiInstrFormat", "0");
        // A flag kept as REG_DWORD by the setter, here stored as text. Its bytes 31 00 00 00 read
        // as a number give 0x31, the 49 that the export's note mentions.
        StoreText(kConfigKey, "TessalineVisaPresent", "1");
        StoreDword(kConfigKey, "RmDialogHidden", 7);
        StoreText(kVisaInfoKey, "Logging", "ods");
        StoreDword(kVisaInfoKey, "DefaultLockWait", 1500);
    }
};

// Checks the three shapes a setting takes in the file against one machine that has them all: null
// for three settings, a plain value for three, and a type with text or data for five.
TEST_F(SuitecfgTransfer, ExportHoldsEverySettingThatHasASetterAndTheAliasTables) {
    ConfigureWorkstation();
    StoreText(kConfigKey, "InstallLevel", "3");  // no setter: not exported
    StoreText(kDevicesKey, "dmm", "GPIB0::22::INSTR");
    StoreText(kVisaKey, "scope", "TCPIP0::scope::INSTR");

    // Without a file name the export goes to standard output, so the whole of it must parse as
    // JSON. Notes go to standard error and cannot spoil it.
    SuitecfgRun run = Suitecfg({"export"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    nlohmann::json exported = nlohmann::json::parse(run.out);
    // The tool writes format 4, while most files built by hand here carry format 2, so both the
    // current writer and the reader of older formats are exercised.
    EXPECT_EQ(exported["suitecfgExport"], 4);
    EXPECT_EQ(exported["configKeyPath"], kConfigKey);
    // Not stored: null. Stored as the suite's setter stores it: the value.
    // Stored otherwise (another type, or a text the setter would write in
    // another way): the type and the text or bytes as stored, so that a
    // restore gives back exactly that.
    EXPECT_EQ(exported["settings"],
              (nlohmann::json{{"Gpib32Status", {{"type", "REG_DWORD"}, {"data", "04 00 00 00"}}},
                              {"Gpib32StatusSysWow64", nullptr},
                              {"WaitForIOReadyMilliseconds", nullptr},
                              {"1394VersionCheck", nullptr},
                              {"Zantrel488Enabled", {{"type", "REG_SZ"}, {"text", "true"}}},
                              {"UseLegacyPxiInstrFormat", 0},
                              {"IOControlHidden", {{"type", "REG_BINARY"}, {"data", "01"}}},
                              {"RmDialogHidden", 7},
                              {"TessalineVisaPresent", {{"type", "REG_SZ"}, {"text", "1"}}},
                              {"Logging", {{"type", "REG_SZ"}, {"text", "ods"}}},
                              {"DefaultLockWait", 1500}}));
    // A "storedTypes" table is still accepted on import from older formats, but format 4 puts the
    // type inside the setting's own entry.
    EXPECT_FALSE(exported.contains("storedTypes"));
    EXPECT_EQ(exported["aliases"], (nlohmann::json{{"Devices", {{"dmm", "GPIB0::22::INSTR"}}},
                                                   {"VISADevices", {{"scope", "TCPIP0::scope::INSTR"}}}}));
    // Five settings are exported with their type but three notes are expected. Text that merely
    // differs in spelling from the setter's, such as "true" or "ods", therefore gets no note of
    // the kind a wrong type gets.
    const std::vector<std::string> notes = Lines(run.err);
    ASSERT_EQ(notes.size(), 3u) << run.err;
    EXPECT_EQ(notes[2], "suitecfg: export: note: TessalineVisaPresent is stored as REG_SZ, not REG_DWORD (the suite "
                        "reads 49); exported byte for byte, as stored");
}

// A count of one is said in the singular.
TEST_F(SuitecfgTransfer, ExportCountsInTheRightNumber) {
    // Values are set through the tool and nothing runs show first, because show stores the VISA
    // flag and the count would then be two settings.
    InstallSuite();
    ASSERT_EQ(Suitecfg({"set", "Gpib32Status", "4"}).exitCode, 0u);
    // With --devices the entry goes to one table. Without an option, alias writes both tables and
    // the count would be two.
    ASSERT_EQ(Suitecfg({"alias", "--devices", "dmm", "GPIB0::22::INSTR"}).exitCode, 0u);
    const std::string file = ScratchPath("one.json");
    SuitecfgRun exported = Suitecfg({"export", file});
    ASSERT_EQ(exported.exitCode, 0u) << Describe(exported);
    EXPECT_EQ(exported.out, "exported 1 setting and 1 alias to " + file + "\n");
}

// The heart of it: export, a cleaned registry with only what the installer
// leaves, import, and show, aliases and aliases --visa give the same as on
// the first machine. The machine was configured through the tool itself,
// so every value has its form's type.
TEST_F(SuitecfgTransfer, BackupRestoredIntoACleanedMachineGivesTheSameShowAndAliases) {
    // Five settings and two alias commands, all through the tool. The plain alias command fills
    // both tables, so dmm makes two entries, scope a third, and the entry stored directly below a
    // fourth.
    InstallSuite();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set", "Gpib32Status", "4"},
             {"set", "Zantrel488Enabled", "true"},
             {"set", "RmDialogHidden", "7"},
             {"set", "Logging", "ODS"},
             {"set", "DefaultLockWait", "1500"},
             {"alias", "dmm", "GPIB0::22::INSTR"},
             {"alias", "--visa", "scope", "TCPIP0::lab scope::INSTR"}}) {
        ASSERT_EQ(Suitecfg(args).exitCode, 0u) << args[1];
    }
    // Written by another program: breaks the name rule, travels all the same.
    StoreText(kDevicesKey, "my dmm", "GPIB0::5::INSTR");
    // These views are read before the export on purpose. The first show stores
    // TessalineVisaPresent, so the file holds six settings although five were set.
    const std::vector<std::vector<std::string>> views = {
        {"show"}, {"show", "--json"}, {"aliases"}, {"aliases", "--visa"}, {"aliases", "--devices"}};
    std::vector<std::string> before;
    for (const auto& view : views) {
        before.push_back(Suitecfg(view).out);
    }
    const std::string file = ScratchPath("backup.json");
    SuitecfgRun exported = Suitecfg({"export", file});
    ASSERT_EQ(exported.exitCode, 0u) << Describe(exported);
    // No notes are expected: every stored setting has the type its setter uses, and a name that
    // breaks the alias rule is exported without remark.
    EXPECT_EQ(exported.err, "");
    EXPECT_EQ(exported.out, "exported 6 settings and 4 aliases to " + file + "\n");

    // The reinstalled machine must hold nothing from the first one, or values left behind would
    // count as unchanged and hide a failed restore.
    ASSERT_TRUE(RemoveProductRegistryTrees().empty());
    InstallSuite();
    SuitecfgRun imported = Suitecfg({"import", file});
    ASSERT_EQ(imported.exitCode, 0u) << Describe(imported);
    EXPECT_EQ(imported.err, "");
    EXPECT_NE(imported.out.find("changed Devices dmm: (no entry) -> GPIB0::22::INSTR\n"), std::string::npos)
        << imported.out;
    // The VISA flag, stored here by the first read of it (show), is
    // stored there too; the import's own reads store nothing.
    EXPECT_NE(imported.out.find("changed TessalineVisaPresent: 1 (default) -> 1\n"), std::string::npos)
        << imported.out;
    // Fifteen entries are compared: eleven settings and four aliases. Six stored settings and four
    // aliases change, and the five settings exported as null are already absent.
    EXPECT_NE(imported.out.find(": 10 changed, 5 unchanged\n"), std::string::npos) << imported.out;
    for (size_t i = 0; i < views.size(); ++i) {
        // The text is compared whole, so a difference in order, spelling or the "(default)" mark
        // would show as well as one in a value.
        EXPECT_EQ(Suitecfg(views[i]).out, before[i]) << views[i][0] << " " << (views[i].size() > 1 ? views[i][1] : "");
    }
    // A second import of the same file finds the fifteen entries as the file has them, which shows
    // that the comparison recognises what the import itself wrote.
    SuitecfgRun again = Suitecfg({"import", file});
    EXPECT_EQ(again.exitCode, 0u) << Describe(again);
    EXPECT_NE(again.out.find(": 0 changed, 15 unchanged\n"), std::string::npos) << again.out;
}

// Values in older forms travel as stored: the suite on the next machine
// reads what it read here, from the same bytes.
TEST_F(SuitecfgTransfer, ExportImportedIntoACleanedRegistryGivesTheSameValues) {
    ConfigureWorkstation();
    const std::string file = ScratchPath("workstation.json");
    SuitecfgRun exported = Suitecfg({"export", file});
    ASSERT_EQ(exported.exitCode, 0u) << Describe(exported);
    EXPECT_EQ(exported.out, "exported 8 settings and 0 aliases to " + file + "\n");
    // Taken after the export, so nothing that reading the settings might store can find its way
    // into the file.
    const nlohmann::json shownBefore = ShowJson();

    ASSERT_TRUE(RemoveProductRegistryTrees().empty());
    InstallSuite();
    SuitecfgRun imported = Suitecfg({"import", file});
    ASSERT_EQ(imported.exitCode, 0u) << Describe(imported);
    EXPECT_EQ(imported.err, "");
    // The left side is the default, as the value is not stored on the cleaned machine. The right
    // side is the bytes of a little-endian 4, since the file holds type and data rather than a
    // number.
    EXPECT_NE(imported.out.find("changed Gpib32Status: 99 (default) -> REG_DWORD 04 00 00 00\n"), std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("changed Logging: OFF (default) -> REG_SZ 'ods'\n"), std::string::npos)
        << imported.out;
    // Typed text is written as it stands. Had the import passed it through the setter, the value
    // would now be "ODS".
    EXPECT_EQ(StoredText(kVisaInfoKey, "Logging"), "ods");
    EXPECT_NE(imported.out.find("unchanged Gpib32StatusSysWow64: 99 (default)\n"), std::string::npos) << imported.out;
    // The eight stored values change. Gpib32StatusSysWow64, WaitForIOReadyMilliseconds and
    // 1394VersionCheck are null in the file and absent in the registry, so they count as
    // unchanged.
    EXPECT_NE(imported.out.find(": 8 changed, 3 unchanged\n"), std::string::npos) << imported.out;
    EXPECT_EQ(ShowJson(), shownBefore);

    SuitecfgRun again = Suitecfg({"import", file});
    EXPECT_EQ(again.exitCode, 0u) << Describe(again);
    EXPECT_NE(again.out.find(": 0 changed, 11 unchanged\n"), std::string::npos) << again.out;

    // The same value in another type is stored again as it was.
    StoreText(kConfigKey, "Gpib32Status", "4");
    // The registry now holds the text "4" where the file holds REG_DWORD 4. Both read as 4, so
    // comparing values alone would call this unchanged and leave the wrong type in place.
    SuitecfgRun retyped = Suitecfg({"import", file});
    EXPECT_EQ(retyped.exitCode, 0u) << Describe(retyped);
    EXPECT_NE(retyped.out.find("changed Gpib32Status: 4 -> REG_DWORD 04 00 00 00\n"), std::string::npos)
        << retyped.out;
    // The type is read directly from the registry, because the tool's own views would show 4 in
    // either case.
    testreg::StoredValue status;
    ASSERT_TRUE(testreg::GetValue(RegistryView::k64, kConfigKey, "Gpib32Status", &status));
    EXPECT_EQ(status.type, static_cast<DWORD>(REG_DWORD));
}

// Every entry travels, whatever its text: empty, longer than the suite's
// readers take, or longer than 65535 characters.
TEST_F(SuitecfgTransfer, ExportCarriesEveryEntryWhateverItsText) {
    InstallSuite();
    StoreText(kDevicesKey, "dmm", "GPIB0::22::INSTR");
    StoreText(kDevicesKey, "empty", "");
    StoreText(kDevicesKey, "long", std::string(2000, 'l'));
    StoreText(kDevicesKey, "huge", std::string(70000, 'h'));
    // Lengths of 0, 16, 2000 and 70000 characters go through one export. A fixed buffer or a
    // 16-bit length would cut or drop the last one, since 70000 is above 65535.
    SuitecfgRun run = Suitecfg({"export"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(nlohmann::json::parse(run.out)["aliases"]["Devices"],
              (nlohmann::json{{"dmm", "GPIB0::22::INSTR"},
                              {"empty", ""},
                              {"long", std::string(2000, 'l')},
                              {"huge", std::string(70000, 'h')}}));
    // Long and empty texts are carried without a note, as nothing about them is lost.
    EXPECT_EQ(run.err, "");
}

// A name of 255 characters of the ANSI code page is one the table holds,
// however many bytes its UTF-8 form in the file takes.
TEST_F(SuitecfgTransfer, LongAliasNameOutsideAsciiTravelsBothWays) {
    InstallSuite();
    // The file holds 510 bytes for these 255 characters. A limit checked against the UTF-8 length
    // would refuse a name that the table itself accepts.
    const std::string name(255, '\xe9');  // e acute in code page 1252; two bytes in UTF-8
    StoreText(kDevicesKey, name, "GPIB0::7::INSTR");
    const std::string file = ScratchPath("long-name.json");
    ASSERT_EQ(Suitecfg({"export", file}).exitCode, 0u);
    ASSERT_TRUE(RemoveProductRegistryTrees().empty());
    InstallSuite();
    SuitecfgRun run = Suitecfg({"import", file});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // Read back under the same ANSI name, so a name that came back cut or altered would be
    // reported as absent.
    EXPECT_EQ(StoredText(kDevicesKey, name), "GPIB0::7::INSTR");
}

// Names and texts the ANSI code page cannot hold travel whole, both ways.
TEST_F(SuitecfgTransfer, NamesAndTextsOutsideTheCodePageTravelWhole) {
    InstallSuite();
    // Delta and mu have no place in code page 1252, so a step through ANSI text would turn them
    // into question marks. The Greek letters are in a name and in the texts of both tables.
    StoreWideText(kDevicesKey, L"\u03b4\u03bc\u03bc", L"GPIB0::9::INSTR \u03b4");
    StoreWideText(kVisaKey, L"dmm", L"GPIB0::1::INSTR \u03b4");
    const std::string file = ScratchPath("greek.json");
    SuitecfgRun exported = Suitecfg({"export", file});
    ASSERT_EQ(exported.exitCode, 0u) << Describe(exported);
    EXPECT_EQ(exported.err, "");
    // The snapshot is taken while the entries are still there. It is the only record of the first
    // machine once the trees are removed.
    const RegistrySnapshot before = SnapshotTree(kConfigKey);
    ASSERT_TRUE(RemoveProductRegistryTrees().empty());
    InstallSuite();
    SuitecfgRun imported = Suitecfg({"import", file});
    ASSERT_EQ(imported.exitCode, 0u) << Describe(imported);
    // Output is UTF-8: delta is CE B4 and mu is CE BC.
    EXPECT_NE(imported.out.find("changed Devices \xce\xb4\xce\xbc\xce\xbc: (no entry) -> GPIB0::9::INSTR \xce\xb4\n"),
              std::string::npos)
        << imported.out;
    // The snapshot compares names and contents below the configuration key, which catches damage
    // that a printed message would not show.
    EXPECT_EQ(SnapshotTree(kConfigKey), before);
}

// The registry takes "SCOPÉ" and "scopé" for one name: an import that names
// the entry with other letters writes it under the file's name and deletes
// nothing.
TEST_F(SuitecfgTransfer, NameInOtherLettersIsTheSameEntry) {
    InstallSuite();
    StoreWideText(kDevicesKey, L"SCOP\u00c9", L"GPIB0::1::INSTR");
    // In the file the name ends in C3 A9, the small letter, while the registry holds the capital
    // U+00C9. A comparison that folds ASCII letters alone would take them for two names, write one
    // and delete the other.
    const std::string file = ScratchFile(
        "scope.json", "{" + kHeader + "\"settings\": {}, \"aliases\": {\"Devices\": {\"scop\xc3\xa9\": \"GPIB0::2::INSTR\"}}}");
    SuitecfgRun run = Suitecfg({"import", file});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out.find("deleted"), std::string::npos) << run.out;
    // The old spelling, C3 89, is named in the message because the entry changes its name as well
    // as its text.
    EXPECT_NE(run.out.find("changed Devices scop\xc3\xa9: GPIB0::1::INSTR (as SCOP\xc3\x89) -> GPIB0::2::INSTR\n"),
              std::string::npos)
        << run.out;
    const RegistrySnapshot after = SnapshotTree(kDevicesKey);
    // One entry must remain. The registry keeps the old spelling when an existing value is merely
    // written again, so the size and the name are both checked.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->first, "scop\xc3\xa9");
    EXPECT_EQ(after.begin()->second.bytes, testreg::WideBytes(L"GPIB0::2::INSTR"));
}

// Files written by the first export format still import.
TEST_F(SuitecfgTransfer, FormatOneFileStillImports) {
    InstallSuite();
    StoreText(kDevicesKey, "dmm", "GPIB0::22::INSTR");
    // This file has no "aliases" object, and its settings are plain values without types, so they
    // are stored in the setter's form: the number 3 becomes the text "3".
    const std::string file = ScratchFile("old.json",
                                         "{\n  \"suitecfgExport\": 1,\n  \"configKeyPath\": "
                                         "\"SOFTWARE\\\\Zantrel\\\\Tessaline\\\\CurrentVersion\",\n  \"settings\": {\n"
                                         "    \"Gpib32Status\": 3,\n    \"Logging\": \"BEXL\"\n  }\n}\n");
    SuitecfgRun run = Suitecfg({"import", file});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(StoredText(kConfigKey, "Gpib32Status"), "3");
    EXPECT_EQ(StoredText(kVisaInfoKey, "Logging"), "BEXL");
    // A file without alias tables leaves them alone.
    EXPECT_EQ(StoredText(kDevicesKey, "dmm"), "GPIB0::22::INSTR");
    // Settings the file does not mention are not counted: two entries give a total of two, not
    // eleven.
    EXPECT_NE(run.out.find(": 2 changed, 0 unchanged\n"), std::string::npos) << run.out;
}

// A table named in the file is restored as the file holds it: entries not in
// the file are deleted, each one named; a table the file does not name is
// left alone.
TEST_F(SuitecfgTransfer, ImportRestoresTheTablesItNamesAndSaysWhatItDeletes) {
    InstallSuite();
    StoreText(kDevicesKey, "dmm", "GPIB0::1::INSTR");
    StoreText(kDevicesKey, "old", "GPIB0::9::INSTR");
    StoreText(kVisaKey, "keep", "GPIB0::3::INSTR");
    // "Devices" is named and "VISADevices" is not. The first is therefore made equal to the file,
    // and the entry "keep" in the second must survive.
    const std::string file =
        ScratchFile("aliases.json", "{" + kHeader + "\"settings\": {}, \"aliases\": {\"Devices\": "
                                    "{\"dmm\": \"GPIB0::22::INSTR\", \"new\": \"GPIB0::4::INSTR\"}}}");
    SuitecfgRun run = Suitecfg({"import", file});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.err, "");
    // The output is compared whole, which fixes the order too: changed entries first, then deleted
    // ones, then the summary. The inner parentheses are needed, since without them two string
    // literals would be added, which does not compile.
    EXPECT_EQ(run.out, "changed Devices dmm: GPIB0::1::INSTR -> GPIB0::22::INSTR\n"
                       "changed Devices new: (no entry) -> GPIB0::4::INSTR\n"
                       "deleted Devices old: GPIB0::9::INSTR (not in the file)\n"
                       "imported " + ("'" + file + "'") + ": 2 changed, 0 unchanged, 1 deleted\n");
    // StoredText gives "<absent>" for a value that is not there, so a deleted entry differs from
    // one with empty text.
    EXPECT_EQ(StoredText(kDevicesKey, "old"), "<absent>");
    EXPECT_EQ(StoredText(kVisaKey, "keep"), "GPIB0::3::INSTR");
}

// A file written by hand may use the looser forms that the command line takes: names in other
// letters, numbers as text, yes for true. What is stored must still be the setter's form.
TEST_F(SuitecfgTransfer, ImportReadsStandardInputAndTakesTheCommandLineForms) {
    InstallSuite();
    // The second argument is what the tool reads on standard input. It begins with the UTF-8
    // byte-order mark, which must be skipped before parsing.
    SuitecfgRun run = Suitecfg({"import", "-"},
                              "\xEF\xBB\xBF{" + kHeader + "\"settings\": {\"gpib32status\": \"12\", \"Zantrel488Enabled\": \"yes\", "
                              "\"Logging\": \"bexl\", \"IOControlHidden\": false}}");
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(StoredText(kConfigKey, "Gpib32Status"), "12");
    EXPECT_EQ(StoredText(kConfigKey, "Zantrel488Enabled"), "True");
    // The JSON false becomes the text "0" here, while the "yes" above becomes "True": each setting
    // has its own stored form for a boolean.
    EXPECT_EQ(StoredText(kConfigKey, "IOControlHidden"), "0");
    EXPECT_EQ(StoredText(kVisaInfoKey, "Logging"), "BEXL");
    EXPECT_NE(run.out.find("imported standard input: 4 changed"), std::string::npos) << run.out;
}

// One malformed file and the messages it must cause. The name becomes part of the test's name, so
// it has to be unique and made of letters and digits.
struct BadImport {
    const char* name;
    // A std::string with its own length, because several cases contain zero bytes and a C string
    // would end at the first.
    std::string content;
    std::vector<std::string> says;  // parts of the messages
};

// GoogleTest finds this by argument lookup and uses it to print a parameter. Without it the raw
// bytes of the struct would be printed.
void PrintTo(const BadImport& c, std::ostream* os) {
    *os << c.name;
}

// Gives each case its own name in the test's full name instead of an index, so a single case can
// be picked with a filter.
std::string CaseName(const testing::TestParamInfo<BadImport>& info) {
    return info.param.name;
}

// Joins the registry fixture with GoogleTest's parameter interface, which is what makes GetParam
// available in the test body.
class SuitecfgBadImport : public SuitecfgTest, public testing::WithParamInterface<BadImport> {};

// Every problem of the file is reported, and nothing at all is written.
TEST_P(SuitecfgBadImport, ReportsEveryProblemAndWritesNothing) {
    InstallSuite();
    // A stored 3 lies in the way of the 5 that the good entries ask for, so writing even the valid
    // part of a file would change the snapshot.
    StoreText(kConfigKey, "Gpib32Status", "3");
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    const std::string file = ScratchFile("import.json", GetParam().content);

    // Exit code 2 stands for a command or file that is wrong in itself. Where the machine or the
    // file system refuses, the tests further down expect 1.
    SuitecfgRun run = Suitecfg({"import", file});
    // The file is wrong: running the same command again cannot succeed.
    EXPECT_EQ(run.exitCode, 2u) << Describe(run);
    EXPECT_EQ(run.out, "");
    // Parts are searched for rather than whole lines, and every listed part must appear: the tool
    // may not stop at the first problem it meets.
    for (const std::string& part : GetParam().says) {
        EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run.err;
    }
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    for (const std::string& line : Lines(run.err)) {
        // A match at position 0 means the line starts with the prefix. This also catches text from
        // the file that breaks a message onto a new line.
        EXPECT_EQ(line.rfind("suitecfg: import: ", 0), 0u) << line;
        // Some cases carry names or values of 100000 characters. The messages must shorten them
        // and give the length instead of repeating the text.
        EXPECT_LT(line.size(), 400u);
    }
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

// Three valid entries, mixed into malformed files to show that good settings are not written when
// something else in the file is wrong.
const std::string kGood = "\"Gpib32Status\": 5, \"Zantrel488Enabled\": true, \"RmDialogHidden\": 2";

// Positions in the messages follow from the text before them. With the opening brace, kHeader and
// the start of "settings", 116 characters precede the value of Gpib32Status, so a number there is
// at column 117 and the byte after its opening quote at offset 117. Two objects are open at that
// point, so the 63rd bracket is level 65: 116 + 63 gives column 179. Changing kHeader or the
// setting's name moves these numbers. Strings with zero bytes pass their length explicitly, as the
// literal would otherwise be cut at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Files, SuitecfgBadImport,
    testing::Values(
        BadImport{"OneBadEntry", "{" + kHeader + "\"settings\": {" + kGood + ", \"Logging\": \"LOUD\"}}",
                  {"Logging: 'LOUD' is not a logging mode; accepted: OFF, ODS or BEXL",
                   "nothing written: 1 problem in"}},
        BadImport{"EveryProblemReported",
                  "{" + kHeader + "\"settings\": {\"Gpib32Stat\": 1, \"InstallLevel\": 3, \"RmDialogHidden\": -1, "
                  "\"Zantrel488Enabled\": \"perhaps\"}}",
                  {"unknown setting 'Gpib32Stat'; closest known names: Gpib32Status",
                   "InstallLevel has no setter", "RmDialogHidden: -1 is out of range",
                   "'perhaps' is not true or false", "nothing written: 4 problems"}},
        BadImport{"Truncated", "{" + kHeader + "\"settings\": {" + kGood, {"not valid JSON", "unexpected end of input"}},
        BadImport{"Malformed", "{" + kHeader + "\"settings\": {\"Gpib32Status\": 5,, }}", {"not valid JSON"}},
        BadImport{"Empty", "", {"not valid JSON"}},
        BadImport{"NotAnObject", "[1, 2, 3]", {"not an export of suitecfg: the file holds a JSON array"}},
        BadImport{"NoSettings", "{\"suitecfgExport\": 1}", {"no \"settings\" object"}},
        BadImport{"SettingsNotAnObject", "{" + kHeader + "\"settings\": [\"Gpib32Status\"]}", {"no \"settings\" object"}},
        BadImport{"UnknownEntry", "{" + kHeader + "\"setings\": {}, \"settings\": {" + kGood + "}}", {"unknown entry 'setings'"}},
        BadImport{"OtherFormat", "{\"suitecfgExport\": 5, \"settings\": {" + kGood + "}}",
                  {"reads exports of format 1 to 4", "no \"configKeyPath\" text"}},
        BadImport{"NotAnExport", "{\"settings\": {" + kGood + "}}",
                  {"not an export of suitecfg: no \"suitecfgExport\" entry", "2 problems"}},
        BadImport{"AliasTableUnknown", "{" + kHeader + "\"settings\": {}, \"aliases\": {\"Device\": {}}}", {"unknown table 'Device'"}},
        BadImport{"AliasTextNotText", "{" + kHeader + "\"settings\": {}, \"aliases\": {\"Devices\": {\"dmm\": 5}}}",
                  {"Devices 'dmm': a JSON number is not an entry"}},
        BadImport{"AliasEntryMalformed",
                  "{" + kHeader + "\"settings\": {}, \"aliases\": {\"VISADevices\": {\"a\": {\"type\": \"REG_XX\", "
                  "\"data\": \"00\"}, \"b\": {\"type\": \"REG_SZ\", \"data\": \"0g\"}, \"c\": {\"data\": \"\", "
                  "\"kind\": 1}}}}",
                  {"VISADevices 'a': \"type\" must be a registry type name", "VISADevices 'b': \"data\" must be the bytes",
                   "VISADevices 'c': unknown key 'kind'", "3 problems"}},
        // The registry takes these two for one name.
        BadImport{"AliasNamedTwiceOutsideAscii",
                  "{" + kHeader + "\"settings\": {}, \"aliases\": {\"Devices\": {\"SCOP\xc3\x89\": \"a\", "
                  "\"scop\xc3\xa9\": \"b\"}}}",
                  {"'scop\xc3\xa9' is named more than once"}},
        BadImport{"AliasNameEmpty", "{" + kHeader + "\"settings\": {}, \"aliases\": {\"Devices\": {\"\": \"x\"}}}",
                  {"Devices '': not a name an alias table can hold"}},
        BadImport{"AliasNamedTwice", "{" + kHeader + "\"settings\": {}, \"aliases\": {\"Devices\": {\"dmm\": \"a\", \"DMM\": \"b\"}}}",
                  {"'DMM' is named more than once"}},
        BadImport{"StoredTypesOfUnknownSetting", "{" + kHeader + "\"settings\": {}, \"storedTypes\": {\"Gpib32Stat\": \"REG_SZ\"}}",
                  {"\"storedTypes\": unknown setting 'Gpib32Stat'"}},
        BadImport{"Utf16OddLength", std::string("\xFF\xFE{\0}", 5), {"the file is marked as UTF-16 but is not valid UTF-16 (an odd number of bytes)"}},
        BadImport{"Utf16WithoutMark", std::string("{\0}\0", 4), {"looks like UTF-16 without a byte-order mark"}},
        BadImport{"Utf16LoneSurrogate", std::string("\xFF\xFE{\0\x00\xD8}\0", 8), {"not valid UTF-16"}},
        BadImport{"NamedTwice", "{" + kHeader + "\"settings\": {\"Gpib32Status\": 5, \"GPIB32STATUS\": 6}}",
                  {"'GPIB32STATUS' is named more than once"}},
        BadImport{"WrongJsonTypes",
                  "{" + kHeader + "\"settings\": {\"Gpib32Status\": 1.5, \"Logging\": {\"type\": 1}, \"DefaultLockWait\": [1], "
                  "\"Zantrel488Enabled\": 2}}",
                  {"Gpib32Status: 1.5 is not a whole number", "\"data\" must be the bytes", "a JSON array is not",
                   "2 is not true or false"}},
        BadImport{"NumbersOutOfRange",
                  "{" + kHeader + "\"settings\": {\"Gpib32Status\": 2147483648, \"DefaultLockWait\": 18446744073709551615}}",
                  {"2147483648 is out of range", "18446744073709551615 is out of range"}},
        BadImport{"LongName", "{" + kHeader + "\"settings\": {\"" + std::string(100000, 'x') + "\": 1}}",
                  {"(100000 characters)"}},
        BadImport{"LongValue", "{" + kHeader + "\"settings\": {\"Gpib32Status\": \"" + std::string(100000, '7') + "\"}}",
                  {"(100000 characters) is larger than 0xFFFFFFFFFFFFFFFF"}},
        BadImport{"NotUtf8", "{" + kHeader + "\"settings\": {\"Gpib32Status\": \"\xff\xfe\"}}",
                  {"the file is not a text file (byte 0xFF at offset 117, line 1, not UTF-8)"}},
        BadImport{"Binary", std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16),
                  {"the file is not a text file (byte 0x90 at offset 2, line 1, not UTF-8)"}},
        BadImport{"ZeroInName", "{" + kHeader + "\"settings\": {\"Gpib32Status\\u0000x\": 5}}",
                  {"unknown setting 'Gpib32Status\\x00x'"}},
        // 64 levels, the file and its settings counted, are read; one more
        // is refused with its place, before the parser goes into it.
        BadImport{"NestedToTheLimit", "{" + kHeader + "\"settings\": {\"Gpib32Status\": " + std::string(62, '[') +
                                          std::string(62, ']') + "}}",
                  {"Gpib32Status: a JSON array is not"}},
        BadImport{"NestedTooDeep", "{" + kHeader + "\"settings\": {\"Gpib32Status\": " + std::string(100000, '[') +
                                       std::string(100000, ']') + "}}",
                  {"import: the file nests deeper than 64 levels at line 1, column 179; no backup does",
                   "nothing written: 1 problem"}},
        BadImport{"FormatNestedTooDeep", "{\"suitecfgExport\": " + std::string(20000, '[') + "\n}",
                  {"nests deeper than 64 levels at line 1, column 83"}},
        BadImport{"BracketsInTextsAreNotNesting",
                  "{" + kHeader + "\"settings\": {\"Logging\": \"" + std::string(100, '[') + "\\\"\"}}",
                  {"Logging: '[[[["}},
        // A number no double holds is malformed input, named by its place.
        BadImport{"NumberBeyondDouble", "{" + kHeader + "\n  \"settings\": {\"Gpib32Status\": 1e400}}",
                  {"not valid JSON at line 2, column 32: the number 1e400 is beyond the range of a number",
                   "nothing written: 1 problem"}},
        BadImport{"NegativeNumberBeyondDouble", "{" + kHeader + "\"settings\": {\"Gpib32Status\": -1.5e999}}",
                  {"not valid JSON at line 1, column 117: the number -1.5e999 is beyond"}},
        BadImport{"SyntaxErrorPlaced", "{" + kHeader + "\n\"settings\": {\"Gpib32Status\": tru}}",
                  {"not valid JSON at line 2, column 33: syntax error while parsing value"}},
        BadImport{"ControlCharacters", "{" + kHeader + "\"settings\": {\"Logging\": \"O\\u001b[2JFF\"}}",
                  {"'O\\x1b[2JFF' is not a logging mode"}},
        BadImport{"TooLarge", "{" + kHeader + "\"settings\": {}}" + std::string(16 << 20, ' '),
                  {"larger than 16777216 bytes"}}),
    CaseName);

// A dry run prints what the import would change, with old and new values,
// writes nothing, and ends as the import would.
TEST_F(SuitecfgTransfer, DryRunPrintsThePlanAndWritesNothing) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "4");
    StoreText(kDevicesKey, "old", "GPIB0::9::INSTR");
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    const std::string file = ScratchFile(
        "plan.json", "{" + kHeader + "\"settings\": {\"Gpib32Status\": null, \"Logging\": \"ODS\"}, \"aliases\": "
                     "{\"Devices\": {\"dmm\": \"GPIB0::22::INSTR\"}}}");
    // One entry of each kind is planned: a stored setting to remove, a default to replace, an
    // alias to add and one to delete.
    SuitecfgRun run = Suitecfg({"import", "--dry-run", file});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // A null setting means "not stored", so the import would remove the value; that counts as
    // changed. Removed aliases have a count of their own, hence 3 changed and 1 deleted.
    EXPECT_EQ(run.out, "changed Gpib32Status: 4 -> (not stored)\n"
                       "changed Logging: OFF (default) -> ODS\n"
                       "changed Devices dmm: (no entry) -> GPIB0::22::INSTR\n"
                       "deleted Devices old: GPIB0::9::INSTR (not in the file)\n"
                       "dry run of '" + file + "', nothing written: would be 3 changed, 0 unchanged, 1 deleted\n");
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);

    // A dry run writes nothing, so a key this user may only read does not
    // stop it: the plan is shown, with a note that the import needs rights.
    MakeReadOnly(kVisaInfoKey);
    // Logging lives under the key that is now read-only, so this plan includes a write that would
    // be refused.
    SuitecfgRun readOnly = Suitecfg({"import", "--dry-run", file});
    EXPECT_EQ(readOnly.exitCode, 0u) << Describe(readOnly);
    // Standard output must be the same as before. The missing rights are told on standard error
    // alone.
    EXPECT_EQ(readOnly.out, run.out);
    EXPECT_NE(readOnly.err.find("suitecfg: import: note: importing settings and aliases needs write rights"),
              std::string::npos) << readOnly.err;
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
    SuitecfgRun refused = Suitecfg({"import", file});
    EXPECT_EQ(refused.exitCode, 1u) << Describe(refused);
    // Gpib32Status and the alias lie under keys that are still writable, and yet they too must be
    // untouched: one refused key stops the whole import.
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

// A user who may only read the machine's configuration sees what an import
// would change; the import itself is refused.
TEST_F(SuitecfgTransfer, DryRunWorksForAUserWhoMayOnlyRead) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "4");
    StoreText(kDevicesKey, "dmm", "GPIB0::9::INSTR");
    const std::string file = ScratchFile(
        "plan.json", "{" + kHeader + "\"settings\": {\"Gpib32Status\": 5}, \"aliases\": "
                     "{\"Devices\": {\"dmm\": \"GPIB0::22::INSTR\"}}}");
    // Rights are taken after the values are stored, and the snapshot follows, so that it shows the
    // state the two commands below start from.
    TakeWriteRights();
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    SuitecfgRun run = Suitecfg({"import", "--dry-run", file});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, "changed Gpib32Status: 4 -> 5\n"
                       "changed Devices dmm: GPIB0::9::INSTR -> GPIB0::22::INSTR\n"
                       "dry run of '" + file + "', nothing written: would be 2 changed, 0 unchanged\n");
    EXPECT_NE(run.err.find("needs write rights"), std::string::npos) << run.err;
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
    // The same file that gave a plan with exit code 0 is refused with 1 when it is really to be
    // imported.
    EXPECT_EQ(Suitecfg({"import", file}).exitCode, 1u);
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

// What the plan says it will write is what the file holds: a value, or a
// type with its text or bytes, which is written back as it stands.
TEST_F(SuitecfgTransfer, DryRunShowsTypedEntriesAsTheFileHoldsThem) {
    InstallSuite();
    StoreDword(kConfigKey, "RmDialogHidden", 7);
    // The bytes 31 00 00 00 are the UTF-16 character 1 and its terminating zero, so the plan can
    // show them as '1'. Bytes of a REG_BINARY are shown in hexadecimal. REG_SZ may be given by
    // "text" or by "data".
    const std::string file = ScratchFile(
        "typed.json", "{\"suitecfgExport\": 4, \"configKeyPath\": \"SOFTWARE\\\\Zantrel\\\\Tessaline\\\\CurrentVersion\", "
                      "\"settings\": {\"RmDialogHidden\": {\"type\": \"REG_SZ\", \"data\": \"31 00 00 00\"}, "
                      "\"Gpib32Status\": {\"type\": \"REG_SZ\", \"text\": \" 04\"}, "
                      "\"DefaultLockWait\": {\"type\": \"REG_BINARY\", \"data\": \"de ad\"}}}");
    SuitecfgRun run = Suitecfg({"import", "--dry-run", file});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, "changed RmDialogHidden: 7 -> REG_SZ '1'\n"
                       "changed Gpib32Status: 99 (default) -> REG_SZ ' 04'\n"
                       "changed DefaultLockWait: 0 (default) -> REG_BINARY de ad\n"
                       "dry run of '" + file + "', nothing written: would be 3 changed, 0 unchanged\n");
    // The real import must do what the plan said: the leading blank of " 04" is kept, and the
    // REG_DWORD 7 is replaced by text.
    ASSERT_EQ(Suitecfg({"import", file}).exitCode, 0u);
    EXPECT_EQ(StoredText(kConfigKey, "RmDialogHidden"), "1");
    EXPECT_EQ(StoredText(kConfigKey, "Gpib32Status"), " 04");
    // The suite's reader still takes " 04" as 4, so keeping the text unchanged does not change the
    // value in effect.
    EXPECT_EQ(Suitecfg({"get", "Gpib32Status"}).out, "4\n");
}

// A backup of another configuration key (another suite identity) is
// imported only when asked for, with both keys named.
TEST_F(SuitecfgTransfer, BackupOfAnotherKeyNeedsToThisMachine) {
    InstallSuite();
    const std::string file = ScratchFile(
        "other.json", "{\"suitecfgExport\": 3, \"configKeyPath\": \"SOFTWARE\\\\Valcorien\\\\BEXL\\\\CurrentVersion\", "
                      "\"settings\": {\"Gpib32Status\": 5}}");
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    // Without the option the path in the file is compared with this machine's key, and a
    // difference ends the import before anything is written.
    SuitecfgRun refused = Suitecfg({"import", file});
    EXPECT_EQ(refused.exitCode, 2u) << Describe(refused);
    EXPECT_EQ(refused.err, "suitecfg: import: nothing written: '" + file +
                               "' is a backup of HKLM\\SOFTWARE\\Valcorien\\BEXL\\CurrentVersion, and this machine's "
                               "configuration key is HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion; give "
                               "--to-this-machine to import it here\n");
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
    // The option lifts that check alone. The setting goes to this machine's own key, not to the
    // path the file names.
    SuitecfgRun taken = Suitecfg({"import", "--to-this-machine", file});
    ASSERT_EQ(taken.exitCode, 0u) << Describe(taken);
    EXPECT_EQ(StoredText(kConfigKey, "Gpib32Status"), "5");
    // The key's path is compared as the registry compares names.
    const std::string sameKey = ScratchFile(
        "same.json", "{\"suitecfgExport\": 3, \"configKeyPath\": \"software\\\\zantrel\\\\tessaline\\\\currentversion\", "
                     "\"settings\": {\"Gpib32Status\": 6}}");
    // No option is given here: a path that differs only in upper and lower case is the same key.
    EXPECT_EQ(Suitecfg({"import", sameKey}).exitCode, 0u);
}

// "-" is standard output for export as it is standard input for import;
// an empty file name names nothing.
TEST_F(SuitecfgTransfer, DashIsStandardOutputAndInput) {
    InstallSuite();
    ASSERT_EQ(Suitecfg({"alias", "dmm", "GPIB0::22::INSTR"}).exitCode, 0u);
    SuitecfgRun exported = Suitecfg({"export", "-"});
    ASSERT_EQ(exported.exitCode, 0u) << Describe(exported);
    EXPECT_EQ(nlohmann::json::parse(exported.out)["aliases"]["Devices"]["dmm"], "GPIB0::22::INSTR");
    // A file with the name "-" in the working folder would mean that the dash had been taken for a
    // file name.
    EXPECT_EQ(GetFileAttributesA("-"), INVALID_FILE_ATTRIBUTES);
    // What export printed is fed straight back. With the machine unchanged in between, nothing may
    // differ.
    SuitecfgRun imported = Suitecfg({"import", "-"}, exported.out);
    ASSERT_EQ(imported.exitCode, 0u) << Describe(imported);
    EXPECT_NE(imported.out.find("imported standard input: 0 changed"), std::string::npos) << imported.out;
    for (const char* command : {"export", "import"}) {
        SuitecfgRun empty = Suitecfg({command, ""});
        // An empty name is a wrong command line, so the code is 2, unlike the 1 for a path that
        // cannot be opened.
        EXPECT_EQ(empty.exitCode, 2u) << Describe(empty);
        EXPECT_NE(empty.err.find("an empty file name names no file"), std::string::npos) << empty.err;
    }
}

// A folder named as the file is said to be one.
TEST_F(SuitecfgTransfer, FolderNamedAsTheFileIsSaidToBeOne) {
    InstallSuite();
    char folder[MAX_PATH] = {};
    // The temporary folder serves because it exists on any machine. GetTempPathA returns 0 on
    // failure, and the buffer would then be an empty name, which tests something else.
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    for (const char* command : {"export", "import"}) {
        SuitecfgRun run = Suitecfg({command, folder});
        EXPECT_EQ(run.exitCode, 1u) << Describe(run);
        EXPECT_NE(run.err.find("it is a folder, not a file"), std::string::npos) << run.err;
    }
}

// A file that cannot be opened is a failure of the file system, so the exit code is 1 and not the
// 2 of a malformed file. The message is checked up to the colon; the reason after it is left open.
TEST_F(SuitecfgTransfer, ImportOfAFileThatCannotBeReadSaysWhy) {
    InstallSuite();
    SuitecfgRun run = Suitecfg({"import", "C:\\no\\such\\folder\\settings.json"});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("import: nothing written: cannot read 'C:\\no\\such\\folder\\settings.json': "),
              std::string::npos)
        << run.err;
}

// Here the whole configuration is read-only and the file itself is valid. The refusal must come
// before any output about changes, so standard output stays empty.
TEST_F(SuitecfgTransfer, ImportWithoutWriteRightsWritesNothing) {
    InstallSuite();
    TakeWriteRights();
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    const std::string file = ScratchFile("import.json", "{" + kHeader + "\"settings\": {" + kGood + "}}");
    SuitecfgRun run = Suitecfg({"import", file});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_EQ(run.out, "");
    // The message says "settings" alone, since the file has no aliases. The cases for refused
    // imports check the other wordings.
    EXPECT_NE(run.err.find("nothing written: importing settings needs write rights on the machine's configuration"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("run suitecfg elevated"), std::string::npos);
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

// Machines on which an import cannot write everything it asks for.
enum class Machine { kNoSuite, kNoVisaInfo, kConfigKeyReadOnly, kVisaInfoReadOnly, kVisaTableReadOnly };

// A machine state, a valid file, and the refusal they must lead to. Unlike the parts listed for a
// malformed file, the text here is the complete message after the fixed prefix.
struct RefusedImport {
    const char* name;
    Machine machine;
    std::string content;
    std::string says;
};

// Keeps the printed parameter to the case's name, as for the malformed files.
void PrintTo(const RefusedImport& c, std::ostream* os) {
    *os << c.name;
}

class SuitecfgRefusedImport : public SuitecfgTransfer, public testing::WithParamInterface<RefusedImport> {
protected:
    // Brings the registry into the state a case asks for. ASSERT macros need a function without a
    // return value and leave only that function when they fail, so the caller has to check for a
    // fatal failure itself.
    void Prepare(Machine machine) {
        switch (machine) {
        // Nothing is stored at all, which leaves a machine without the suite's configuration key.
        case Machine::kNoSuite:
            return;
        // Built by hand instead of with InstallSuite: the identity and the configuration key
        // exist, but VISAInfo does not.
        case Machine::kNoVisaInfo:
            StoreText(kIdentityKey, "MfgName", "Zantrel");
            StoreText(kIdentityKey, "KeyName", "Tessaline");
            ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kConfigKey));
            return;
        case Machine::kConfigKeyReadOnly:
            // The identity key stays writable: the configuration key's own DACL refuses.
            InstallSuite();
            // The key is locked after the installation, which still has to write to it.
            MakeReadOnly(kConfigKey);
            return;
        case Machine::kVisaInfoReadOnly:
            InstallSuite();
            MakeReadOnly(kVisaInfoKey);
            return;
        case Machine::kVisaTableReadOnly:
            InstallSuite();
            // The table is created first so that there is a key to make read-only. The
            // configuration key above it stays writable, so the refusal can come from the table
            // alone.
            ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kVisaKey));
            MakeReadOnly(kVisaKey);
            return;
        }
    }
};

// Every key is checked before the first write: when one cannot be written
// the import says why, for that key, and writes nothing at all.
TEST_P(SuitecfgRefusedImport, WritesNothingAndSaysWhy) {
    // Without this check a failed preparation would go unnoticed and the test would run on the
    // wrong machine.
    ASSERT_NO_FATAL_FAILURE(Prepare(GetParam().machine));
    // Without the suite, resolving the configuration key's name stores the
    // identity, as any use of the store does; below it nothing is written.
    const std::string tree = GetParam().machine == Machine::kNoSuite ? kConfigKey : "SOFTWARE\\Zantrel";
    const RegistrySnapshot before = SnapshotTree(tree);
    const std::string file = ScratchFile("import.json", GetParam().content);
    SuitecfgRun run = Suitecfg({"import", file});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_EQ(run.out, "");
    // The whole of standard error is compared, so the refusal must be a single message naming the
    // one key that stands in the way.
    EXPECT_EQ(run.err, "suitecfg: import: nothing written: " + GetParam().says + "\n");
    EXPECT_EQ(SnapshotTree(tree), before);
    // The key must exist afterwards exactly when the machine had it before. On a machine without
    // the suite, the import must not create it.
    EXPECT_EQ(testreg::KeyExists(RegistryView::k64, kConfigKey), GetParam().machine != Machine::kNoSuite);
}

// Two settings belong to the configuration key and Logging to VISAInfo, so this file needs both
// keys and is refused when either is missing or read-only.
const std::string kBothKeys = "{" + kHeader + "\"settings\": {\"Gpib32Status\": 5, \"RmDialogHidden\": 2, \"Logging\": \"ODS\"}}";
// Names both alias tables besides a setting. With VISADevices read-only, the Devices entry and the
// setting must stay unwritten too.
const std::string kWithAliases =
    "{" + kHeader + "\"settings\": {\"Gpib32Status\": 5}, \"aliases\": {\"Devices\": {\"dmm\": \"GPIB0::22::INSTR\"}, "
    "\"VISADevices\": {\"dmm\": \"GPIB0::22::INSTR\"}}}";
// An empty "settings" object is valid and asks for nothing, so the message must speak of aliases
// alone.
const std::string kOnlyAliases =
    "{" + kHeader + "\"settings\": {}, \"aliases\": {\"VISADevices\": {\"dmm\": \"GPIB0::22::INSTR\"}}}";
// Ends inside an open parenthesis, right after the configuration key's path. A case adds a subkey
// such as \VISAInfo, or nothing, before the closing part.
const std::string kRights =
    "needs write rights on the machine's configuration (HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
// Closes the parenthesis that the text above leaves open.
const std::string kElevated = "): run suitecfg elevated, as an administrator";

// The read-only cases build their text from the two shared parts: for VISAInfo the path gets
// "\VISAInfo" between them, for the configuration key nothing. The last two cases use the same
// machine and differ only in the file, which decides between "settings and aliases" and "aliases".
INSTANTIATE_TEST_SUITE_P(
    Machines, SuitecfgRefusedImport,
    testing::Values(
        RefusedImport{"SuiteNotInstalled", Machine::kNoSuite, kBothKeys,
                      "importing settings refused: the suite is not installed on this machine "
                      "(HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion does not exist, and the suite's writers "
                      "never create it)"},
        RefusedImport{"VisaInfoMissing", Machine::kNoVisaInfo, kBothKeys,
                      "importing settings refused: HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion\\VISAInfo does not exist (the "
                      "suite's installer creates it; the suite's writers never do)"},
        RefusedImport{"ConfigKeyReadOnly", Machine::kConfigKeyReadOnly, kBothKeys, "importing settings " + kRights + kElevated},
        RefusedImport{"VisaInfoReadOnly", Machine::kVisaInfoReadOnly, kBothKeys, "importing settings " + kRights + "\\VISAInfo" + kElevated},
        RefusedImport{"VisaAliasTableReadOnly", Machine::kVisaTableReadOnly, kWithAliases,
                      "importing settings and aliases " + kRights + "\\VISADevices" + kElevated},
        RefusedImport{"OnlyAliases", Machine::kVisaTableReadOnly, kOnlyAliases,
                      "importing aliases " + kRights + "\\VISADevices" + kElevated}),
    [](const testing::TestParamInfo<RefusedImport>& info) { return std::string(info.param.name); });

// Files as Windows tools write them: UTF-8 with a byte-order mark, UTF-16
// with one (what Windows PowerShell 5 writes for `suitecfg export >
// lab.json`), with CRLF line ends.
TEST_F(SuitecfgTransfer, ImportReadsTheEncodingsWindowsToolsWrite) {
    // One text is the source for all four encodings, so a different result can only come from the
    // decoding. The accented letters take one unit in UTF-16 and two bytes in UTF-8.
    const std::wstring wide = L"{\r\n  \"suitecfgExport\": 2, \"configKeyPath\": \"SOFTWARE\\\\Zantrel\\\\Tessaline\\\\CurrentVersion\",\r\n  \"settings\": {\r\n    \"Gpib32Status\": 6,\r\n    \"Logging\": \"BEXL\"\r\n  },"
                              L"\r\n  \"aliases\": {\"Devices\": {\"probe\": \"Station d\u00e9j\u00e0\"}}\r\n}\r\n";
    // The first call has no buffer and returns the size needed. As the length is passed
    // explicitly, no terminating zero is counted, and the string gets exactly the bytes of the
    // text.
    std::string json(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                             nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &json[0],
                        static_cast<int>(json.size()), nullptr, nullptr);
    std::string utf16le = "\xFF\xFE";
    std::string utf16be = "\xFE\xFF";
    // A wchar_t is one 16-bit unit on Windows. For '{', 0x007B, the little-endian form gets 7B 00
    // and the big-endian form 00 7B, each behind its own mark.
    for (wchar_t c : wide) {
        utf16le += static_cast<char>(c & 0xFF);
        utf16le += static_cast<char>(c >> 8);
        utf16be += static_cast<char>(c >> 8);
        utf16be += static_cast<char>(c & 0xFF);
    }
    const std::pair<const char*, std::string> files[] = {
        {"utf8", json}, {"utf8-bom", "\xEF\xBB\xBF" + json}, {"utf16le", utf16le}, {"utf16be", utf16be}};
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        // Every round starts from a cleaned registry. Otherwise the values from the round before
        // would satisfy the checks even if this file were read wrongly.
        ASSERT_TRUE(RemoveProductRegistryTrees().empty());
        InstallSuite();
        SuitecfgRun run = Suitecfg({"import", ScratchFile(std::string(name) + ".json", content)});
        ASSERT_EQ(run.exitCode, 0u) << Describe(run);
        EXPECT_EQ(StoredText(kConfigKey, "Gpib32Status"), "6");
        EXPECT_EQ(StoredText(kVisaInfoKey, "Logging"), "BEXL");
        // The alias shows whether the decoding was right, as the rest of the text is ASCII. The
        // tool prints it in UTF-8 whatever the encoding of the file was.
        EXPECT_EQ(Suitecfg({"alias", "--devices", "probe"}).out, "Station d\xc3\xa9j\xc3\xa0\n");
    }
}

// Some settings cannot be read without write rights, Logging among them. A backup with defaults in
// their place would later overwrite the real values, so the export must refuse.
TEST_F(SuitecfgTransfer, ExportWithoutWriteRightsRefusesRatherThanExportDefaults) {
    ConfigureWorkstation();
    TakeWriteRights();
    const std::string file = ScratchPath("export.json");
    SuitecfgRun run = Suitecfg({"export", file});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("export: nothing written: without write rights the suite cannot read"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Logging"), std::string::npos);
    // The refusal has to come before the file is created; an empty or partial file could be taken
    // for a backup.
    EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The folder does not exist, so the file cannot be created. As with an unreadable import file, the
// exit code is 1 and the message names the path.
TEST_F(SuitecfgTransfer, ExportToAFileThatCannotBeWrittenSaysWhy) {
    InstallSuite();
    SuitecfgRun run = Suitecfg({"export", "C:\\no\\such\\folder\\out.json"});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("export: cannot write 'C:\\no\\such\\folder\\out.json': "), std::string::npos) << run.err;
}

// The backup's promise, for machines holding any mix of what a suite's
// registry holds: an export and an import in place change nothing; after
// any later changes the import gives back the tree as it was at the export;
// and the same file gives the same tree on a cleaned, installed machine.
// Compared byte for byte below the configuration key (the identity aside).
struct BackupCase {
    const char* name;
    // A plain function pointer, which is why the functions of the fixture that fill the machine
    // are static. It is called without a check and must not be null.
    void (*machine)();  // what is stored at the export, on an installed suite
    std::vector<std::vector<std::string>> changes;  // made afterwards with the tool
    void (*otherChanges)();  // and by other programs; may be null
};

// Prints a case by its name, as the other parameter types do.
void PrintTo(const BackupCase& c, std::ostream* os) {
    *os << c.name;
}

// Lets stored data be written as a list of bytes where it is used. An empty list gives a value
// without data.
std::vector<BYTE> Bytes(std::initializer_list<BYTE> bytes) {
    return std::vector<BYTE>(bytes);
}

// Holds the machine states that the cases point to. They are static and store straight into the
// registry, so they can leave forms that the tool itself would not write.
class SuitecfgBackup : public SuitecfgTest, public testing::WithParamInterface<BackupCase> {
public:
    // Stands for a freshly installed suite. An empty function is used because the test calls the
    // pointer without a check.
    static void NothingStored() {}

    static void EverythingAtOnce() {
        // Settings: in their forms, in other types, not stored at all.
        StoreText(kConfigKey, "Gpib32Status", "4");
        StoreText(kConfigKey, "Zantrel488Enabled", "True");
        // Binary data of one byte where the setter stores text, so the file must hold type and
        // bytes.
        StoreRaw(kConfigKey, "IOControlHidden", REG_BINARY, Bytes({1}));
        StoreText(kConfigKey, "TessalineVisaPresent", "1");
        StoreDword(kConfigKey, "RmDialogHidden", 7);
        // Two bytes under a type that normally has four. Read as a number and written again, the
        // value would come back with four bytes and the snapshots would differ.
        StoreRaw(kVisaInfoKey, "DefaultLockWait", REG_DWORD, Bytes({1, 2}));
        StoreText(kVisaInfoKey, "Logging", "ODS");
        // Alias entries: plain, empty, long, outside the ANSI code page, names
        // that break the rule or differ only in case, values of other types.
        StoreText(kDevicesKey, "dmm", "GPIB0::22::INSTR");
        StoreText(kDevicesKey, "empty", "");
        StoreText(kDevicesKey, "long", std::string(70000, 'l'));
        StoreText(kDevicesKey, "my dmm", "GPIB0::5::INSTR");
        StoreWideText(kDevicesKey, L"SCOP\u00c9", L"TCPIP0::scope::INSTR");
        StoreWideText(kDevicesKey, L"\u03b4\u03bc\u03bc", L"GPIB0::9::INSTR \u03b4");
        StoreWideText(kVisaKey, L"dmm", L"GPIB0::1::INSTR \u03b4");
        // A line break and a tab must be escaped in the JSON text and come back as the same
        // characters.
        StoreWideText(kVisaKey, L"Dmm2", L"line\r\nbreak\ttab");
        StoreWideRaw(kVisaKey, L"binary", REG_BINARY, Bytes({0xde, 0xad, 0x00}));
        // The letters a and b in UTF-16 without a terminating zero. Writing them back as ordinary
        // text would add one and make the value two bytes longer.
        StoreWideRaw(kVisaKey, L"unterminated", REG_SZ, Bytes({'a', 0, 'b', 0}));
        // Three bytes are one and a half UTF-16 units, so no text can stand for them; they can
        // travel only as bytes.
        StoreWideRaw(kVisaKey, L"odd", REG_SZ, Bytes({'a', 0, 'b'}));
        // A zero character between a and b. A reader that stops at the first zero would lose the
        // b.
        StoreWideRaw(kVisaKey, L"zero inside", REG_SZ, Bytes({'a', 0, 0, 0, 'b', 0, 0, 0}));
        StoreWideRaw(kVisaKey, L"number", REG_DWORD, Bytes({5, 0, 0, 0}));
        // A value with neither type nor data still exists under its name and has to be restored as
        // such.
        StoreWideRaw(kVisaKey, L"nothing", REG_NONE, Bytes({}));
    }

    // Texts as other programs and older tools stored them, each read by the
    // suite as a value its setter would write otherwise.
    static void TextsAsWritten() {
        // Read as 4, but the setter would write "4". If the export held the number, the blank and
        // the zero would be lost.
        StoreText(kConfigKey, "Gpib32Status", " 04");
        StoreText(kConfigKey, "Zantrel488Enabled", "true");
        StoreText(kConfigKey, "1394VersionCheck", "5.1 beta");
        StoreText(kConfigKey, "UseLegacyPxiInstrFormat", "+0");
        StoreText(kVisaInfoKey, "Logging", "ods");
    }

    // Runs after the export and touches what the tool's own commands do not: names in other
    // letters, binary data, and values that were absent before.
    static void OtherProgramsWrite() {
        // For the registry this is the entry SCOPÉ. The restore must bring back its text and leave
        // it under the exported name.
        StoreWideText(kDevicesKey, L"scop\u00e9", L"TCPIP0::other::INSTR");
        StoreWideText(kDevicesKey, L"\u03b4\u03bc\u03bc", L"GPIB0::9::INSTR d");
        StoreWideRaw(kVisaKey, L"binary", REG_BINARY, Bytes({0xde}));
        StoreText(kConfigKey, "TessalineVisaPresent", "0");
        // Not stored at the export, so the file says null and the restore has to remove the value,
        // not set it to its default.
        StoreText(kConfigKey, "Gpib32StatusSysWow64", "12");
        // An entry the file does not have; the restore must delete it.
        StoreText(kVisaKey, "added", "GPIB0::3::INSTR");
    }
};

// Used on a machine where nothing was stored, so a restore has to take all of it away again: the
// five settings and the alias in both tables.
const std::vector<std::vector<std::string>> kFiveSettingsAndAnAlias = {
    {"set", "Logging", "BEXL"},           {"set", "RmDialogHidden", "1"},  {"set", "Gpib32Status", "9"},
    {"set", "Zantrel488Enabled", "true"}, {"set", "DefaultLockWait", "5"}, {"alias", "fresh", "GPIB0::8::INSTR"},
};
// Made for the machine with mixed content: dmm is overwritten in both tables, fresh is new, "my
// dmm" is deleted and the empty entry gets a text. The restore must undo each of these kinds of
// change.
const std::vector<std::vector<std::string>> kFiveSettingsAndAliases = {
    {"set", "Logging", "BEXL"},           {"set", "RmDialogHidden", "1"},  {"set", "Gpib32Status", "9"},
    {"set", "Zantrel488Enabled", "false"}, {"set", "DefaultLockWait", "5"}, {"alias", "dmm", "GPIB0::7::INSTR"},
    {"alias", "fresh", "GPIB0::8::INSTR"}, {"alias", "--delete", "my dmm"}, {"alias", "--devices", "empty", "x"},
};

// Compares one snapshot, taken before the export, with the tree after four steps: the export
// itself, an import in place, a restore after changes, and an import on a cleaned machine.
TEST_P(SuitecfgBackup, RestoresTheTreeByteForByte) {
    const BackupCase& c = GetParam();
    InstallSuite();
    c.machine();
    const RegistrySnapshot atExport = SnapshotTree(kConfigKey);
    const std::string file = ScratchPath("backup.json");
    SuitecfgRun exported = Suitecfg({"export", file});
    ASSERT_EQ(exported.exitCode, 0u) << Describe(exported);
    // Reading a setting can store something, as show does with the VISA flag. An export must not,
    // or the backup would describe a machine that it altered.
    EXPECT_EQ(SnapshotTree(kConfigKey), atExport) << "the export changed the machine";

    SuitecfgRun inPlace = Suitecfg({"import", file});
    ASSERT_EQ(inPlace.exitCode, 0u) << Describe(inPlace);
    EXPECT_EQ(SnapshotTree(kConfigKey), atExport) << "an import in place changed the machine\n" << inPlace.out;
    // The tree could also be equal after values were rewritten with the same bytes. The count
    // shows that the import saw no difference at all.
    EXPECT_NE(inPlace.out.find(": 0 changed, "), std::string::npos) << inPlace.out;

    // The commands run in the order listed and each has to succeed, since a change that failed
    // would leave less for the restore to undo.
    for (const std::vector<std::string>& change : c.changes) {
        SuitecfgRun run = Suitecfg(change);
        ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    }
    if (c.otherChanges != nullptr) {
        c.otherChanges();
    }
    // Guards against a case that proves nothing: if the changes left the tree as it was, the
    // restore below would pass without doing anything.
    if (!c.changes.empty() || c.otherChanges != nullptr) {
        ASSERT_NE(SnapshotTree(kConfigKey), atExport) << "the changes changed nothing";
    }
    // The restore has to rewrite changed values, remove added ones and recreate deleted ones, with
    // type, name and bytes as in the snapshot.
    SuitecfgRun restored = Suitecfg({"import", file});
    ASSERT_EQ(restored.exitCode, 0u) << Describe(restored);
    EXPECT_EQ(SnapshotTree(kConfigKey), atExport) << "the restore left changes\n" << restored.out;

    // The same file is now the only source of the values, so anything it fails to carry shows up
    // as a difference here.
    ASSERT_TRUE(RemoveProductRegistryTrees().empty());
    InstallSuite();
    SuitecfgRun elsewhere = Suitecfg({"import", file});
    ASSERT_EQ(elsewhere.exitCode, 0u) << Describe(elsewhere);
    EXPECT_EQ(SnapshotTree(kConfigKey), atExport) << "a cleaned machine differs\n" << elsewhere.out;
}

// The case of texts as written sets values that mostly read the same as before, such as "4" over "
// 04". Only the text differs, so it fails if the file keeps the value and not the stored form. The
// unchanged case has no changes, and its second import is simply another one in place.
INSTANTIATE_TEST_SUITE_P(
    Machines, SuitecfgBackup,
    testing::Values(BackupCase{"DefaultsThenChanges", SuitecfgBackup::NothingStored, kFiveSettingsAndAnAlias, nullptr},
                    BackupCase{"MixedThenChanges", SuitecfgBackup::EverythingAtOnce, kFiveSettingsAndAliases,
                               SuitecfgBackup::OtherProgramsWrite},
                    BackupCase{"MixedUnchanged", SuitecfgBackup::EverythingAtOnce, {}, nullptr},
                    BackupCase{"TextsAsWrittenThenChanges", SuitecfgBackup::TextsAsWritten,
                               {{"set", "Gpib32Status", "4"},
                                {"set", "1394VersionCheck", "5.1"},
                                {"set", "Logging", "ODS"},
                                {"set", "Zantrel488Enabled", "true"},
                                {"set", "UseLegacyPxiInstrFormat", "0"}},
                               nullptr}),
    [](const testing::TestParamInfo<BackupCase>& info) { return std::string(info.param.name); });

}  // namespace
