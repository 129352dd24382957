// suitecfg aliases, alias, interfaces and run-list against prepared tables.

#include <algorithm>
#include <string>
#include <vector>

#include "tests/doubles/gpib/gpib32_double_client.h"
#include "tests/harness/text_lines.h"
#include "tests/suitecfg/suitecfg_test_support.h"

namespace {

// Runs suitecfg as a child process against registry tables that a test has prepared, then checks
// its exit code, its two output streams and what the registry holds afterwards. A test first calls
// InstallSuite, stores its entries straight into the registry past the tool's own checks, and
// takes write rights away last, since storing needs them. The alias tests cover both alias tables,
// the refusals, and names and texts that the ANSI code page cannot hold. The interface, GPIB and
// run-list tests compare whole listings or whole JSON objects with expected ones. Where one run
// changes the tables, the steps after it build on the state it left.
const std::string kDevicesKey = std::string(kConfigKey) + "\\Devices";
const std::string kVisaKey = std::string(kConfigKey) + "\\VISADevices";
const std::string kRunKey = std::string(kConfigKey) + "\\Run";

class SuitecfgTables : public SuitecfgTest {
protected:
    // Holds a fatal assertion, which leaves only this helper and not the test that called it.
    // Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE.
    static void StoreInterfaces();
};

// Follows two aliases through one long sequence in which each step relies on the entries left by
// the earlier ones, so the steps cannot be reordered. Exit codes of the runs that store are
// asserted fatally, because the checks after them would fail for no reason of their own.
TEST_F(SuitecfgTables, AliasIsSetLookedUpListedAndDeletedTableByTable) {
    InstallSuite();
    SuitecfgRun set = Suitecfg({"alias", "dmm", "GPIB0::22::INSTR"});
    ASSERT_EQ(set.exitCode, 0u) << Describe(set);
    EXPECT_EQ(set.out, "Devices: dmm = GPIB0::22::INSTR\nVISADevices: dmm = GPIB0::22::INSTR\n");
    EXPECT_EQ(StoredText(kDevicesKey, "dmm"), "GPIB0::22::INSTR");
    EXPECT_EQ(StoredText(kVisaKey, "dmm"), "GPIB0::22::INSTR");

    SuitecfgRun visaOnly = Suitecfg({"alias", "--visa", "scope", "TCPIP0::lab scope 2::INSTR"});
    // With --visa the Devices table must stay untouched; StoredText gives "<absent>" for a value
    // that is not there.
    ASSERT_EQ(visaOnly.exitCode, 0u) << Describe(visaOnly);
    EXPECT_EQ(StoredText(kDevicesKey, "scope"), "<absent>");
    EXPECT_EQ(StoredText(kVisaKey, "scope"), "TCPIP0::lab scope 2::INSTR");

    // The entry was stored as "dmm" and is found as "DMM", so a lookup takes no notice of case.
    SuitecfgRun lookUp = Suitecfg({"alias", "DMM"});
    EXPECT_EQ(lookUp.exitCode, 0u) << Describe(lookUp);
    EXPECT_EQ(lookUp.out, "Devices      GPIB0::22::INSTR\nVISADevices  GPIB0::22::INSTR\n");
    // With one table chosen the text is printed alone, without the table name that a lookup in
    // both tables puts before it.
    SuitecfgRun one = Suitecfg({"alias", "--visa", "scope"});
    EXPECT_EQ(one.out, "TCPIP0::lab scope 2::INSTR\n");

    SuitecfgRun list = Suitecfg({"aliases"});
    EXPECT_EQ(list.exitCode, 0u) << Describe(list);
    // Column widths follow the longest cell plus two blanks: "VISADevices" has 11 characters, so
    // the second column starts after 13. With --devices alone the longest is "Devices" with 7, and
    // the column moves to 9.
    EXPECT_EQ(list.out,
              "TABLE        ALIAS  TEXT\n"
              "Devices      dmm    GPIB0::22::INSTR\n"
              "VISADevices  dmm    GPIB0::22::INSTR\n"
              "VISADevices  scope  TCPIP0::lab scope 2::INSTR\n");
    EXPECT_EQ(Suitecfg({"aliases", "--devices"}).out, "TABLE    ALIAS  TEXT\nDevices  dmm    GPIB0::22::INSTR\n");

    SuitecfgRun removeDevice = Suitecfg({"alias", "--delete", "--devices", "dmm"});
    EXPECT_EQ(removeDevice.exitCode, 0u) << Describe(removeDevice);
    EXPECT_EQ(removeDevice.out, "Devices: dmm deleted\n");
    EXPECT_EQ(StoredText(kDevicesKey, "dmm"), "<absent>");
    // Deleting from one table leaves the entry of the same name in the other, which the lookup and
    // the second delete below depend on.
    EXPECT_EQ(StoredText(kVisaKey, "dmm"), "GPIB0::22::INSTR");
    EXPECT_EQ(Suitecfg({"alias", "dmm"}).out, "Devices      (no entry)\nVISADevices  GPIB0::22::INSTR\n");

    // Only the table that still holds it is asked to delete it.
    SuitecfgRun removeRest = Suitecfg({"alias", "--delete", "dmm"});
    EXPECT_EQ(removeRest.exitCode, 0u) << Describe(removeRest);
    EXPECT_EQ(removeRest.out, "VISADevices: dmm deleted\n");

    // With the name gone from both tables the lookup fails with 1 and keeps standard output empty,
    // while an entry in just one table is printed beside "(no entry)" for the other.
    SuitecfgRun gone = Suitecfg({"alias", "dmm"});
    EXPECT_EQ(gone.exitCode, 1u) << Describe(gone);
    EXPECT_EQ(gone.out, "");
    EXPECT_EQ(gone.err, "suitecfg: alias: no entry for 'dmm' in Devices or VISADevices; a name without an entry "
                        "stands for itself\n");
    // The name is well formed, so deleting it a second time gives 1, the code for a machine that
    // refuses, and not 2 for wrong input.
    SuitecfgRun deleteAgain = Suitecfg({"alias", "--delete", "dmm"});
    EXPECT_EQ(deleteAgain.exitCode, 1u) << Describe(deleteAgain);
}

TEST_F(SuitecfgTables, AliasTextOutsideAsciiIsStoredInTheAnsiCodePage) {
    InstallSuite();
    SuitecfgRun set = Suitecfg({"alias", "--devices", "probe", "Station d\xc3\xa9j\xc3\xa0 vu"});
    ASSERT_EQ(set.exitCode, 0u) << Describe(set);
    // The text goes in as UTF-8 and is converted to the ANSI code page on its way to the tool, so
    // the stored string is compared with the narrowed UTF-16 text and not with the UTF-8 literal.
    // The lookup below must give UTF-8 back. This needs a code page that holds both accented
    // letters.
    EXPECT_EQ(testreg::GetString(RegistryView::k64, kDevicesKey, "probe"),
              testreg::Narrow(L"Station d\u00e9j\u00e0 vu"));
    EXPECT_EQ(Suitecfg({"alias", "--devices", "probe"}).out, "Station d\xc3\xa9j\xc3\xa0 vu\n");
}

// Options begin with "--": a text that begins with a slash is a text, and so
// is anything after "--".
TEST_F(SuitecfgTables, AliasTextsThatLookLikeOptionsAreStoredAsGiven) {
    InstallSuite();
    SuitecfgRun slash = Suitecfg({"alias", "--visa", "serial", "/dev/a"});
    ASSERT_EQ(slash.exitCode, 0u) << Describe(slash);
    EXPECT_EQ(slash.out, "VISADevices: serial = /dev/a\n");
    EXPECT_EQ(StoredText(kVisaKey, "serial"), "/dev/a");

    SuitecfgRun dash = Suitecfg({"alias", "--devices", "probe", "--", "--delete"});
    ASSERT_EQ(dash.exitCode, 0u) << Describe(dash);
    // Without the "--" before it, "--delete" would be taken as the option and the run would delete
    // "probe" instead of storing a text for it.
    EXPECT_EQ(StoredText(kDevicesKey, "probe"), "--delete");
    EXPECT_EQ(Suitecfg({"alias", "--devices", "probe"}).out, "--delete\n");
}

// One refused command line: `args` is what the tool gets, `says` a part of the error line it must
// print. Rows may leave out the exit code and then expect 2.
struct AliasRefusal {
    const char* name;
    std::vector<std::string> args;
    std::string says;
    DWORD exitCode = 2;  // wrong input, unless the machine is what refuses
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AliasRefusal. Without it a failing case would be printed as raw bytes.
void PrintTo(const AliasRefusal& c, std::ostream* os) {
    *os << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, so a new row must follow that in its `name`.
std::string AliasRefusalName(const testing::TestParamInfo<AliasRefusal>& info) {
    return info.param.name;
}

class SuitecfgAliasRefusal : public SuitecfgTest, public testing::WithParamInterface<AliasRefusal> {};

TEST_P(SuitecfgAliasRefusal, NamesTheRuleAndWritesNothing) {
    InstallSuite();
    // The entry gives a wrongly accepted command something to change. It is stored in Devices
    // alone, which is why the case that deletes "dmm" with --visa finds no entry.
    StoreText(kDevicesKey, "dmm", "GPIB0::22::INSTR");
    ExpectRefusal(GetParam().args, GetParam().says, GetParam().exitCode);
}

// The part of the message after the quoted name. Rows put the name in front, as in "'1dmm' " +
// kRule, so a change of the tool's wording needs a change here and not in the rows.
const std::string kRule =
    "is not a valid alias name: an alias name starts with an ASCII letter, holds only ASCII letters, digits, '_', "
    "'-' and '.', and ends with a letter or digit";

// The length cases sit one above the limit: 256 characters against 255 for a name, 1024 against
// 1023 for a text. ".dmm" without a text and "dmm-" with --delete show that looking up and
// deleting a name without an entry apply the name rule too. The NotAscii row checks the rule
// without saying how the name is shown. The last row has a valid name, so it is the missing entry
// that refuses, with 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuitecfgAliasRefusal,
    testing::Values(AliasRefusal{"Empty", {"alias", "", "X"}, "'' " + kRule},
                    AliasRefusal{"StartsWithDigit", {"alias", "1dmm", "X"}, "'1dmm' " + kRule},
                    AliasRefusal{"StartsWithDot", {"alias", ".dmm"}, "'.dmm' " + kRule},
                    AliasRefusal{"EndsWithDash", {"alias", "--delete", "dmm-"}, "'dmm-' " + kRule},
                    AliasRefusal{"Blank", {"alias", "my dmm", "X"}, "'my dmm' " + kRule},
                    AliasRefusal{"NotAscii", {"alias", "d\xc3\xa9mm", "X"}, kRule},
                    AliasRefusal{"TooLong", {"alias", std::string(256, 'a'), "X"},
                                 "(256 characters) is too long: at most 255 characters"},
                    AliasRefusal{"TextTooLong", {"alias", "dmm", std::string(1024, 't')},
                                 "(1024 characters) is too long: at most 1023 characters"},
                    AliasRefusal{"EmptyText", {"alias", "dmm", ""}, "use 'suitecfg alias --delete dmm'"},
                    AliasRefusal{"LineBreakInText", {"alias", "dmm", "GPIB0::5::INSTR\n"},
                                 "the text 'GPIB0::5::INSTR\\n' holds a control character"},
                    AliasRefusal{"TabInText", {"alias", "dmm", "GPIB0::5::\tINSTR"}, "holds a control character"},
                    AliasRefusal{"NoEntryToDelete", {"alias", "--delete", "--visa", "dmm"},
                                 "no entry for 'dmm' in VISADevices to delete", 1}),
    AliasRefusalName);

TEST_F(SuitecfgTables, AliasChangeWithoutWriteRightsIsRefusedWithTheReason) {
    InstallSuite();
    StoreText(kDevicesKey, "dmm", "GPIB0::22::INSTR");
    TakeWriteRights();
    MakeReadOnly(kDevicesKey);
    // Taken once the rights are gone and compared after both runs, so that it covers the failed
    // setting and the failed deletion together.
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    SuitecfgRun set = Suitecfg({"alias", "dmm", "GPIB0::5::INSTR"});
    EXPECT_EQ(set.exitCode, 1u) << Describe(set);
    EXPECT_NE(set.err.find("alias: setting alias dmm needs write rights on the machine's configuration"),
              std::string::npos)
        << set.err;
    SuitecfgRun remove = Suitecfg({"alias", "--delete", "dmm"});
    EXPECT_EQ(remove.exitCode, 1u) << Describe(remove);
    // The entry is there, even though such a caller's suite cannot read it.
    EXPECT_NE(remove.err.find("alias: deleting alias dmm needs write rights on the machine's configuration "
                              "(HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion\\Devices)"),
              std::string::npos)
        << remove.err;
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

// Both tables or neither: with one table read-only, setting or deleting the
// alias in both writes nothing and names the rights of that table.
TEST_F(SuitecfgTables, AliasWithOneTableReadOnlyWritesNeither) {
    // `readOnly` is the subkey of the configuration key to protect; `says` must name that same
    // table, not the writable one.
    struct Case {
        const char* readOnly;
        std::vector<std::string> args;
        std::string says;
    };
    const std::string rights = "needs write rights on the machine's configuration "
                               "(HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion\\";
    const Case cases[] = {
        {"VISADevices", {"alias", "dmm", "GPIB0::5::INSTR"}, "alias: setting alias dmm " + rights + "VISADevices)"},
        {"Devices", {"alias", "dmm", "GPIB0::5::INSTR"}, "alias: setting alias dmm " + rights + "Devices)"},
        {"VISADevices", {"alias", "--delete", "dmm"}, "alias: deleting alias dmm " + rights + "VISADevices)"},
    };
    for (const Case& c : cases) {
        // The inner parentheses make a std::string first; two character pointers cannot be added.
        // The second argument tells the cases apart: the traces read "VISADevices dmm", "Devices
        // dmm" and "VISADevices --delete".
        SCOPED_TRACE(c.readOnly + (" " + c.args[1]));
        // Each round starts from an empty registry, so that one case cannot lean on what another
        // left. An empty result means that the trees were removed.
        ASSERT_TRUE(RemoveProductRegistryTrees().empty());
        InstallSuite();
        StoreText(kDevicesKey, "dmm", "GPIB0::22::INSTR");
        StoreText(kVisaKey, "dmm", "GPIB0::22::INSTR");
        // A local of the loop body, so it is destroyed before the next round removes the trees.
        // MakeReadOnly would hold the key until the whole test ends.
        ReadOnlyKey readOnly(RegistryView::k64, std::string(kConfigKey) + "\\" + c.readOnly);
        ASSERT_TRUE(readOnly.applied());
        ExpectRefusal(c.args, c.says);
        // ExpectRefusal returns nothing, so the command runs a second time to check the end of the
        // message. That gives the same outcome because a refused run writes nothing.
        SuitecfgRun run = Suitecfg(c.args);
        EXPECT_NE(run.err.find("; no table was changed\n"), std::string::npos) << run.err;
    }
}

// A missing table is created where the suite creates it, so a read-only
// configuration key refuses the alias even though the other table is
// writable.
TEST_F(SuitecfgTables, AliasIntoAMissingTableBelowAReadOnlyKeyIsRefused) {
    InstallSuite();
    // Leaves VISADevices as the one missing table. This has to come before the configuration key
    // is made read-only, as a subkey cannot be created below it afterwards. The message must then
    // name the parent key, where the creation fails, and not a table.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kDevicesKey));
    MakeReadOnly(kConfigKey);
    ExpectRefusal({"alias", "dmm", "GPIB0::5::INSTR"},
                  "alias: setting alias dmm needs write rights on the machine's configuration "
                  "(HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion)");
}

// Entries written by other programs may break the name rule; they are looked
// up and deleted by the name that `aliases` lists.
TEST_F(SuitecfgTables, StrayAliasIsLookedUpAndDeletedByItsListedName) {
    InstallSuite();
    // Both names break the rule, one by its blank and the other by its leading digit and closing
    // dash. They are stored directly because the tool would refuse to set them.
    StoreText(kDevicesKey, "my dmm", "GPIB0::5::INSTR");
    StoreText(kVisaKey, "1st-", "GPIB0::6::INSTR");
    SuitecfgRun list = Suitecfg({"aliases"});
    ASSERT_EQ(list.exitCode, 0u) << Describe(list);
    EXPECT_EQ(list.out,
              "TABLE        ALIAS   TEXT\n"
              "Devices      my dmm  GPIB0::5::INSTR\n"
              "VISADevices  1st-    GPIB0::6::INSTR\n");

    SuitecfgRun lookUp = Suitecfg({"alias", "--devices", "my dmm"});
    EXPECT_EQ(lookUp.exitCode, 0u) << Describe(lookUp);
    EXPECT_EQ(lookUp.out, "GPIB0::5::INSTR\n");
    // It cannot be set again under that name.
    ExpectRefusal({"alias", "my dmm", "GPIB0::7::INSTR"}, "'my dmm' " + kRule, 2);

    SuitecfgRun remove = Suitecfg({"alias", "--delete", "my dmm"});
    EXPECT_EQ(remove.exitCode, 0u) << Describe(remove);
    EXPECT_EQ(remove.out, "Devices: my dmm deleted\n");
    SuitecfgRun removeVisa = Suitecfg({"alias", "--delete", "1st-"});
    EXPECT_EQ(removeVisa.exitCode, 0u) << Describe(removeVisa);
    EXPECT_EQ(removeVisa.out, "VISADevices: 1st- deleted\n");
    // Counts the values instead of asking for the names, so an entry left under a slightly
    // different name would show as well.
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, kDevicesKey), 0);
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, kVisaKey), 0);
}

TEST_F(SuitecfgTables, AliasesListsEntriesOfAnyShapeSafely) {
    InstallSuite();
    // The control characters must come out as visible escapes. A raw line break would split the
    // row and upset the line count at the end.
    StoreText(kDevicesKey, "bell", "ring\x07\r\nnext");
    // The four bytes of the DWORD 0x41 are 41 00 00 00 in memory; read as text they give "A" and
    // then a terminator, which is what the listing shows for this entry.
    StoreDword(kDevicesKey, "number", 0x41);
    StoreText(kDevicesKey, "huge", std::string(70000, 'h'));
    SuitecfgRun run = Suitecfg({"aliases", "--devices"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_NE(run.out.find("Devices  bell    ring\\x07\\r\\nnext\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Devices  number  A\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Devices  huge    (text cannot be read: too long)\n"), std::string::npos) << run.out;
    // The header and three entries, one line each.
    EXPECT_EQ(Lines(run.out).size(), 4u) << run.out;
}

// Greek and Chinese: no ANSI code page holds both.
const wchar_t kWideText[] = L"TCPIP0::\u03bb\u03b1\u03b2::INSTR \u793a\u6ce2\u5668";
const char kWideTextUtf8[] = "TCPIP0::\xce\xbb\xce\xb1\xce\xb2::INSTR \xe7\xa4\xba\xe6\xb3\xa2\xe5\x99\xa8";
// Greek letters alone, so the tests that expect this name to be marked need an ANSI code page
// without them.
const wchar_t kWideName[] = L"\u03b1\u03bb\u03c6\u03b1";

// rfind with position 0 tests the beginning of the line and nothing further, so "Devices " does
// not match a "VISADevices" row. When no line matches, the returned text names the missing start,
// which makes the failed comparison readable.
std::string LineStartingWith(const std::string& text, const std::string& start) {
    for (const std::string& line : Lines(text)) {
        if (line.rfind(start, 0) == 0) {
            return line;
        }
    }
    return "<no line '" + start + "'>";
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size is compared first because the subtraction is unsigned: with a shorter text it would
    // wrap round and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Just the beginning of the note, so callers test for it at the start of a line.
const char kLossyNote[] = "[lossy]: the suite reads this text through the ANSI code page";

// The VISA alias table has a UTF-16 lookup, which delivers the text whole;
// the device alias table is read through the ANSI code page only, so what it
// lost is marked rather than shown as if it were the data.
TEST_F(SuitecfgTables, AliasTextsOutsideTheAnsiCodePageAreShownWholeOrMarkedLossy) {
    InstallSuite();
    StoreWideText(kVisaKey, L"scope", kWideText);
    StoreWideText(kDevicesKey, L"scope", kWideText);
    // This text fits the code page though it is not ASCII. It must appear without a mark, which
    // shows that marking goes by the single text and not by the table.
    StoreWideText(kDevicesKey, L"probe", L"Station d\u00e9j\u00e0 vu");
    StoreWideText(kDevicesKey, kWideName, L"GPIB0::3::INSTR");

    SuitecfgRun list = Suitecfg({"aliases"});
    ASSERT_EQ(list.exitCode, 0u) << Describe(list);
    EXPECT_TRUE(EndsWith(LineStartingWith(list.out, "VISADevices  scope "), std::string(" ") + kWideTextUtf8))
        << list.out;
    const std::string device = LineStartingWith(list.out, "Devices      scope");
    // The mark at the end is checked together with the absence of the whole text below. The second
    // check alone would also pass if the row were missing.
    EXPECT_TRUE(EndsWith(device, " [lossy]")) << list.out;
    EXPECT_EQ(device.find(kWideTextUtf8), std::string::npos) << list.out;
    EXPECT_TRUE(EndsWith(LineStartingWith(list.out, "Devices      probe "), " Station d\xc3\xa9j\xc3\xa0 vu"))
        << list.out;
    // A name the code page cannot hold is listed as the suite lists it,
    // marked; the suite cannot read its text by that name.
    const std::vector<std::string> lines = Lines(list.out);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find(" [lossy]  (text cannot be read by this name)") != std::string::npos;
                            }),
              1)
        << list.out;
    // The explanation of the mark is the last line of the listing, after all the rows.
    EXPECT_EQ(lines.back().rfind(kLossyNote, 0), 0u) << list.out;

    SuitecfgRun visa = Suitecfg({"alias", "--visa", "scope"});
    EXPECT_EQ(visa.exitCode, 0u) << Describe(visa);
    EXPECT_EQ(visa.out, std::string(kWideTextUtf8) + "\n");
    EXPECT_EQ(visa.err, "");

    // The text alone on standard output, the mark on standard error.
    SuitecfgRun devices = Suitecfg({"alias", "--devices", "scope"});
    EXPECT_EQ(devices.exitCode, 0u) << Describe(devices);
    EXPECT_EQ(devices.out.find(kWideTextUtf8), std::string::npos) << devices.out;
    EXPECT_EQ(Lines(devices.out).size(), 1u) << devices.out;
    EXPECT_EQ(devices.err.rfind(std::string("suitecfg: alias: ") + kLossyNote, 0), 0u) << devices.err;

    // A lookup in both tables labels its rows, so here the mark stands on the Devices row in
    // standard output, unlike in the lookup of one table above.
    SuitecfgRun both = Suitecfg({"alias", "scope"});
    EXPECT_EQ(LineStartingWith(both.out, "VISADevices"), std::string("VISADevices  ") + kWideTextUtf8) << both.out;
    EXPECT_TRUE(EndsWith(LineStartingWith(both.out, "Devices "), " [lossy]")) << both.out;

    // The VISA table lost nothing, so neither a mark nor the closing note may appear.
    SuitecfgRun whole = Suitecfg({"aliases", "--visa"});
    EXPECT_EQ(whole.out.find("lossy"), std::string::npos) << whole.out;
}

// An entry whose name the ANSI code page cannot hold, written by another
// program: listed by its name as it is (marked, as the suite cannot reach
// it), looked up and deleted by that name through the UTF-16 registry calls.
TEST_F(SuitecfgTables, AnEntryNamedOutsideTheAnsiCodePageIsListedLookedUpAndDeletedByItsName) {
    InstallSuite();
    StoreWideText(kDevicesKey, L"\u03a9meter", L"GPIB0::4::INSTR");
    StoreText(kDevicesKey, "dmm", "GPIB0::22::INSTR");
    const std::string name = "\xce\xa9meter";  // UTF-8

    SuitecfgRun list = Suitecfg({"aliases", "--devices"});
    ASSERT_EQ(list.exitCode, 0u) << Describe(list);
    EXPECT_NE(list.out.find("Devices  " + name + " [lossy]"), std::string::npos) << list.out;

    // The arguments go as UTF-16 because Suitecfg would convert the name to the ANSI code page
    // first, and the omega would be lost before the tool saw it.
    SuitecfgRun lookUp = SuitecfgUtf16({"alias", "--devices", name});
    EXPECT_EQ(lookUp.exitCode, 0u) << Describe(lookUp);
    EXPECT_EQ(lookUp.out, "GPIB0::4::INSTR\n");
    EXPECT_NE(lookUp.err.find("cannot hold its name"), std::string::npos) << lookUp.err;

    SuitecfgRun both = SuitecfgUtf16({"alias", name});
    EXPECT_EQ(both.exitCode, 0u) << Describe(both);
    EXPECT_EQ(LineStartingWith(both.out, "Devices "), "Devices      GPIB0::4::INSTR") << both.out;
    EXPECT_EQ(LineStartingWith(both.out, "VISADevices "), "VISADevices  (no entry)") << both.out;

    SuitecfgRun removed = SuitecfgUtf16({"alias", "--delete", name});
    EXPECT_EQ(removed.exitCode, 0u) << Describe(removed);
    EXPECT_EQ(removed.out, "Devices: " + name + " deleted\n");
    EXPECT_FALSE(testreg::ValueExists(RegistryView::k64, kDevicesKey, testreg::Narrow(L"\u03a9meter")));
    // The ordinary entry beside it must survive the deletion.
    EXPECT_EQ(StoredText(kDevicesKey, "dmm"), "GPIB0::22::INSTR");

    // Gone now: a name the tool would not store is wrong input again.
    SuitecfgRun again = SuitecfgUtf16({"alias", "--delete", name});
    EXPECT_EQ(again.exitCode, 2u) << Describe(again);
}

// The tables as one JSON object: texts whole where the suite reads them
// whole, those the code page changed named by their JSON pointer, and null
// for a text the suite cannot read.
TEST_F(SuitecfgTables, AliasesJsonGivesBothTablesWithTheirLossyAndUnreadableTexts) {
    InstallSuite();
    StoreWideText(kVisaKey, L"scope", kWideText);
    StoreWideText(kDevicesKey, L"scope", kWideText);
    StoreText(kDevicesKey, "huge", std::string(70000, 'h'));
    // '/' and '~' are the characters that a JSON pointer has to escape. As a key of the object the
    // name must stay as it is.
    StoreText(kDevicesKey, "a/b~c", "GPIB0::1::INSTR");

    SuitecfgRun run = Suitecfg({"aliases", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.err, "");
    const nlohmann::json json = nlohmann::json::parse(run.out);
    // The outer parentheses are needed because the preprocessor does not see braces as grouping: a
    // comma inside them would split the macro's arguments.
    EXPECT_EQ(json["aliases"]["VISADevices"], (nlohmann::json{{"scope", kWideTextUtf8}}));
    // Tests that the text differs and leaves open what it became, since that depends on the code
    // page.
    EXPECT_NE(json["aliases"]["Devices"]["scope"], kWideTextUtf8);
    EXPECT_TRUE(json["aliases"]["Devices"]["huge"].is_null());
    EXPECT_EQ(json["aliases"]["Devices"]["a/b~c"], "GPIB0::1::INSTR");
    // "huge" is not in this list: a text that cannot be read is null in its table, and only one
    // that was read with losses gets a pointer.
    EXPECT_EQ(json["lossyTexts"], nlohmann::json::array({"/aliases/Devices/scope"}));
    EXPECT_EQ(json["writeRights"], true);

    // One table alone, and an empty one, are objects too.
    RemoveProductRegistryTrees();
    InstallSuite();
    run = Suitecfg({"aliases", "--visa", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(nlohmann::json::parse(run.out)["aliases"], (nlohmann::json{{"VISADevices", nlohmann::json::object()}}));
}

// Prepares keys with a gap: INTF0 to INTF2 exist, INTF3 does not, INTF5 does, so the first free
// name is INTF3. The board numbers are stored as text except for INTF5, whose DWORD 7 must be read
// as well.
void SuitecfgTables::StoreInterfaces() {
    StoreText(std::string(kConfigKey) + "\\INTF0", "Zantrel488BoardNumber", "0");
    StoreText(std::string(kConfigKey) + "\\INTF1", "Zantrel488BoardNumber", "3");
    // A key without a board number is listed too, and is not free.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, std::string(kConfigKey) + "\\INTF2"));
    StoreDword(std::string(kConfigKey) + "\\INTF5", "Zantrel488BoardNumber", 7);
    StoreText(std::string(kConfigKey) + "\\INTF300", "Zantrel488BoardNumber", "9");
}

// The part of the listing that does not depend on write rights; the tests add the line with the
// first free name. INTF300 has its row, yet its board number 9 is not among the used ones.
const char kInterfaceListing[] =
    "Interface keys\n"
    "  INTERFACE  BOARD\n"
    "  INTF0      0\n"
    "  INTF1      3\n"
    "  INTF2      none\n"
    "  INTF5      7\n"
    "  INTF300    9\n"
    "Used board numbers    0 3 7\n";

TEST_F(SuitecfgTables, InterfacesShowsEveryKeyWithItsBoardNumberTheUsedOnesAndTheFirstFreeName) {
    InstallSuite();
    ASSERT_NO_FATAL_FAILURE(StoreInterfaces());

    SuitecfgRun run = Suitecfg({"interfaces"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, std::string(kInterfaceListing) + "First free interface  INTF3\n");
}

TEST_F(SuitecfgTables, InterfacesWithoutWriteRightsStillListsTheKeys) {
    InstallSuite();
    ASSERT_NO_FATAL_FAILURE(StoreInterfaces());
    TakeWriteRights();
    // The interface keys are protected one by one, after they were filled. None of them can then
    // be opened for writing, so the first free name becomes INTF0 although that key exists.
    for (int n : {0, 1, 2, 5, 300}) {
        MakeReadOnly(std::string(kConfigKey) + "\\INTF" + std::to_string(n));
    }

    SuitecfgRun run = Suitecfg({"interfaces"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, std::string(kInterfaceListing) +
                           "First free interface  INTF0\n"
                           "  note: without write rights the suite cannot open the interface keys for writing and "
                           "counts every one as free\n");
}

TEST_F(SuitecfgTables, InterfacesJsonGivesTheKeysTheUsedNumbersAndTheFirstFreeName) {
    InstallSuite();
    ASSERT_NO_FATAL_FAILURE(StoreInterfaces());
    SuitecfgRun run = Suitecfg({"interfaces", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // Comparing parsed values ignores the order of keys within an object, while the order of the
    // arrays still counts. INTF2 has no board number and gives null, where the text listing says
    // "none".
    EXPECT_EQ(nlohmann::json::parse(run.out),
              (nlohmann::json{{"interfaces",
                               {{{"name", "INTF0"}, {"board", 0}},
                                {{"name", "INTF1"}, {"board", 3}},
                                {{"name", "INTF2"}, {"board", nullptr}},
                                {{"name", "INTF5"}, {"board", 7}},
                                {{"name", "INTF300"}, {"board", 9}}}},
                              {"usedBoardNumbers", {0, 3, 7}},
                              {"firstFreeInterface", "INTF3"},
                              {"writeRights", true}}));
}

TEST_F(SuitecfgTables, GpibJsonGivesTheLibraryAndTheBoards) {
    InstallSuite();
    SuitecfgRun run = SuitecfgBesideLibraries(Gpib32DoubleFolder("complete"), {"gpib", "--json", "0", "7"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(nlohmann::json::parse(run.out),
              (nlohmann::json{{"gpib32Status", 99},
                              {"installed", true},
                              {"copyrightText", "Copyright (C) GPIB-32 double complete/gpib-32.dll"},
                              {"boards", {{"GPIB0", true}, {"GPIB7", true}}}}));
    // No library: the same keys, then the error; exit code 1 and the reason
    // on standard error.
    run = SuitecfgBesideLibraries(Gpib32DoubleFolder("none"), {"gpib", "--json"});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("suitecfg: gpib: "), std::string::npos) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out),
              (nlohmann::json{{"gpib32Status", 99},
                              {"installed", false},
                              {"copyrightText", nullptr},
                              {"boards", nlohmann::json::object()},
                              {"error",
                               {{"kind", "refused"}, {"message", "gpib: A non-Zantrel 488 library is not installed."}}}}));
}

TEST_F(SuitecfgTables, InterfacesOnAnEmptyConfiguration) {
    InstallSuite();
    SuitecfgRun run = Suitecfg({"interfaces"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out,
              "No interface keys.\n"
              "Used board numbers    (none)\n"
              "First free interface  INTF0\n");
}

// One value of the run list, stored with exactly these bytes, and the two cells that must be shown
// for it.
struct RunValue {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
    const char* typeShown;
    std::string dataShown;
};

// The length is passed because the literals hold zero characters inside, where a plain conversion
// would stop. It counts the zeros written in the literal but not the one the compiler adds.
std::vector<BYTE> Wide(const wchar_t* text, size_t length) {
    return testreg::WideBytes(std::wstring(text, length), false);
}

// RepeatedHex("ab", 3) gives "ab ab ab": the first pair comes before the loop, so a count below 1
// still gives one pair.
std::string RepeatedHex(const char* pair, int count) {
    std::string hex = pair;
    for (int i = 1; i < count; ++i) {
        hex += std::string(" ") + pair;
    }
    return hex;
}

// A closing zero is dropped from a text, while one inside it is shown as \x00. In a REG_MULTI_SZ
// an empty part in the middle is kept, so a, zero, zero, b gives "a" "" "b". A REG_DWORD of two
// bytes is no number and is shown as bytes. Numbers are little-endian: 01 first and 80 last in
// eight bytes is 2^63 + 1. Of 200 binary bytes 64 are shown, then the size. Types shown without a
// name appear in decimal, so 0x4242 is 16962. The 70000 bytes exceed the limit of 65536, so even
// the type is "?".
const RunValue kRunValues[] = {
    {"Monitor", REG_SZ, Wide(L"C:\\Suite\\monitor.exe --quiet\0", 29), "REG_SZ", "C:\\Suite\\monitor.exe --quiet"},
    {"Bell", REG_SZ, Wide(L"\aring\n\0", 7), "REG_SZ", "\\x07ring\\n"},
    {"Zero", REG_SZ, Wide(L"ab\0cd\0", 6), "REG_SZ", "ab\\x00cd"},
    {"EmptyText", REG_SZ, Wide(L"\0", 1), "REG_SZ", "(empty)"},
    {"Expand", REG_EXPAND_SZ, Wide(L"%SystemRoot%\\x.exe\0", 19), "REG_EXPAND_SZ", "%SystemRoot%\\x.exe"},
    {"Multi", REG_MULTI_SZ, Wide(L"one\0say \"hi\"\0\tthree\0\0", 21), "REG_MULTI_SZ",
     "\"one\" \"say \\\"hi\\\"\" \"\\tthree\""},
    {"MultiUnterminated", REG_MULTI_SZ, Wide(L"a\0\0b", 4), "REG_MULTI_SZ", "\"a\" \"\" \"b\""},
    {"NoParts", REG_MULTI_SZ, Wide(L"\0", 1), "REG_MULTI_SZ", "(no parts)"},
    {"Count", REG_DWORD, {1, 0, 0, 0}, "REG_DWORD", "1 (0x00000001)"},
    {"Max", REG_DWORD, {0xff, 0xff, 0xff, 0xff}, "REG_DWORD", "4294967295 (0xffffffff)"},
    {"Short", REG_DWORD, {1, 0}, "REG_DWORD", "01 00"},
    {"Big64", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0x80}, "REG_QWORD", "9223372036854775809 (0x8000000000000001)"},
    {"Flags", REG_BINARY, {0xde, 0xad, 0xbe, 0xef}, "REG_BINARY", "de ad be ef"},
    {"Big", REG_BINARY, std::vector<BYTE>(200, 0xab), "REG_BINARY", RepeatedHex("ab", 64) + " ... (200 bytes)"},
    {"Nothing", REG_BINARY, {}, "REG_BINARY", "(empty)"},
    {"Marker", REG_NONE, {0x01}, "REG_NONE", "01"},
    {"BigEndian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, "5", "00 00 00 01"},
    {"Odd", 0x4242, {0x0a}, "16962", "0a"},
    {"Huge", REG_BINARY, std::vector<BYTE>(70000, 1), "?", "(data cannot be read: larger than 65536 bytes)"},
};

TEST_F(SuitecfgTables, RunListShowsEachValuesTypeAndItsDataByType) {
    InstallSuite();
    for (const RunValue& value : kRunValues) {
        StoreRaw(kRunKey, value.name, value.type, value.bytes);
    }

    SuitecfgRun run = Suitecfg({"run-list"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // Columns as wide as the longest name ("MultiUnterminated") and type ("REG_EXPAND_SZ").
    auto row = [](const std::string& name, const std::string& type, const std::string& data) {
        // 19 is the 17 characters of the longest name plus two blanks, and 15 the 13 of the
        // longest type plus two. A longer name or type in the table needs these raised, or the
        // unsigned subtraction wraps and the string cannot be built.
        return name + std::string(19 - name.size(), ' ') + type + std::string(15 - type.size(), ' ') + data;
    };
    std::vector<std::string> expected;
    for (const RunValue& value : kRunValues) {
        expected.push_back(row(value.name, value.typeShown, value.dataShown));
    }
    // The registry decides the order of the entries.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> lines = Lines(run.out);
    // Must be fatal, as the next lines read and erase the first element.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], row("NAME", "TYPE", "DATA"));
    // The header is checked and taken off before sorting, which could otherwise move it in among
    // the rows.
    lines.erase(lines.begin());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(SuitecfgTables, RunListMarksTextsAndNamesTheAnsiCodePageCannotHold) {
    InstallSuite();
    StoreWideText(kRunKey, L"Scope", kWideText);
    StoreWideText(kRunKey, kWideName, L"monitor.exe");
    // The accented letter is in the name and in the text, and both fit the usual Western code
    // page, so this row must come out whole and unmarked.
    StoreWideText(kRunKey, L"Caf\u00e9", L"caf\u00e9.exe");

    SuitecfgRun run = Suitecfg({"run-list"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    const std::string scope = LineStartingWith(run.out, "Scope ");
    EXPECT_TRUE(EndsWith(scope, " [lossy]")) << run.out;
    EXPECT_EQ(scope.find(kWideTextUtf8), std::string::npos) << run.out;
    // A name that was changed cannot be used to read the value, so its type is unknown too and
    // stands as "?". The blanks after it fill the column to 8, the 6 characters of "REG_SZ" plus
    // two.
    EXPECT_NE(run.out.find(" [lossy]  ?       (data cannot be read by this name)\n"), std::string::npos) << run.out;
    EXPECT_TRUE(EndsWith(LineStartingWith(run.out, "Caf\xc3\xa9 "), " REG_SZ  caf\xc3\xa9.exe")) << run.out;
    EXPECT_EQ(Lines(run.out).back().rfind(kLossyNote, 0), 0u) << run.out;
}

TEST_F(SuitecfgTables, EmptyRunList) {
    InstallSuite();
    SuitecfgRun run = Suitecfg({"run-list"});
    // An empty list is no failure: the code is 0 and a sentence takes the place of the header.
    EXPECT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, "The run list is empty.\n");
}

}  // namespace
