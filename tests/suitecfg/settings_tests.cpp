// suitecfg show, get and set against prepared registry state, as a user
// sees them: the table, the JSON, the round trip and every refusal.

#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness/text_lines.h"
#include "tests/suitecfg/suitecfg_test_support.h"

namespace {

// The cells of the row of `name` in the table, split where two or more
// blanks separate them.
std::vector<std::string> RowOf(const std::string& table, const std::string& name) {
    // Lines are tried from the top and the first match wins. With no matching row the result is an
    // empty vector, so a comparison with the expected cells fails and prints an empty list.
    for (const std::string& line : Lines(table)) {
        // A blank line gives npos here. Cutting that down to the line's length makes substr return
        // an empty string, where npos itself would make it throw std::out_of_range.
        std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        // The two blanks after the name are part of the match, so the row of Gpib32StatusSysWow64
        // is not taken for that of Gpib32Status. A line shorter than name and blanks compares
        // unequal and is skipped.
        if (trimmed.compare(0, name.size() + 2, name + "  ") != 0) {
            continue;
        }
        std::vector<std::string> cells;
        size_t start = 0;
        while (start < trimmed.size()) {
            // A single blank does not end a cell: "Suite identity    Zantrel / Tessaline (stored)"
            // gives two cells, the second with its blanks kept.
            size_t gap = trimmed.find("  ", start);
            // For the last cell gap is npos, and npos - start is still larger than what is left,
            // so substr takes the rest of the line.
            cells.push_back(trimmed.substr(start, gap - start));
            if (gap == std::string::npos) {
                break;
            }
            // Blanks at the end of the line give npos, which is past the size and ends the loop
            // without adding an empty cell.
            start = trimmed.find_first_not_of(' ', gap);
        }
        return cells;
    }
    return {};
}

class SuitecfgSettings : public SuitecfgTest {
protected:
    // The raw text, for checks of the order of keys: a test parses it with ordered_json, since
    // plain nlohmann::json sorts the keys of an object.
    static std::string ShowJsonText() { return Suitecfg({"show", "--json"}).out; }
};

TEST_F(SuitecfgSettings, ShowTableHasEverySettingWithValueAndSourceAligned) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "3");
    StoreDword(kConfigKey, "Zantrel488Enabled", 1);
    // Stored in lower case on purpose: the row further down expects ODS, the spelling of the mode
    // and not that of the stored text.
    StoreText(kVisaInfoKey, "Logging", "ods");
    StoreDword(kVisaInfoKey, "DefaultLockWait", 250);
    StoreText(kConfigKey, "BaseDir", "C:\\Suite");
    // The version shown comes from two values, this one and CustomBuild, joined by a blank: "4.2"
    // and "b7" give "4.2 b7".
    StoreText(kVersionKey, "CurrentVersion", "4.2");
    StoreText(kVersionKey, "CustomBuild", "b7");

    SuitecfgRun run = Suitecfg({"show"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.err, "");
    const std::string& out = run.out;

    EXPECT_EQ(RowOf(out, "Suite identity"),
              (std::vector<std::string>{"Suite identity", "Zantrel / Tessaline (stored)"}));
    EXPECT_EQ(RowOf(out, "Configuration key"),
              (std::vector<std::string>{"Configuration key", "HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion"}));
    EXPECT_EQ(RowOf(out, "Suite version"), (std::vector<std::string>{"Suite version", "4.2 b7"}));
    EXPECT_EQ(RowOf(out, "Suite base directory"), (std::vector<std::string>{"Suite base directory", "C:\\Suite"}));
    // Nothing is stored for this path; it follows from BaseDir, C:\Suite, with the file name
    // added.
    EXPECT_EQ(RowOf(out, "BEXL.INI"), (std::vector<std::string>{"BEXL.INI", "C:\\Suite\\BEXL.INI"}));
    EXPECT_EQ(RowOf(out, "NI-VISA"), (std::vector<std::string>{"NI-VISA", "(not installed)"}));

    struct Expected {
        const char* name;
        const char* value;
        const char* source;
        const char* setter;
        // The key relative to the configuration key: "." is that key itself, VISAInfo its subkey.
        // The JSON gives an empty string where the table has the dot.
        const char* key;
    };
    // One row for each of the sixteen settings, the same number the JSON test asserts. A setting
    // without a stored value appears with its default, and those that no command can change have
    // "none" in the setter column.
    const Expected rows[] = {
        {"Gpib32Status", "3", "stored", "yes", "."},
        {"Gpib32StatusSysWow64", "99", "default", "yes", "."},
        // Stored as a REG_DWORD, not as the text its setter writes.
        {"Zantrel488Enabled", "true (stored as REG_DWORD)", "stored", "yes", "."},
        {"Zantrel488Warning", "false", "default", "none", "."},
        {"UseLegacyPxiInstrFormat", "1", "default", "yes", "."},
        {"IOControlHidden", "0", "default", "yes", "."},
        {"InstallLevel", "256", "default", "none", "."},
        {"RmDialogHidden", "0", "default", "yes", "."},
        // Reading it stores the default, as for every client of the suite.
        {"TessalineVisaPresent", "1", "stored", "yes", "."},
        {"AutoStartIOServer", "0", "default", "none", "."},
        {"IoControlStartupTimeoutMilliseconds", "(caller's default)", "default", "none", "."},
        {"NkoStartupTimeoutMilliseconds", "(caller's default)", "default", "none", "."},
        {"WaitForIOReadyMilliseconds", "240000", "default", "yes", "."},
        {"1394VersionCheck", "(no minimum)", "default", "yes", "."},
        {"Logging", "ODS", "stored", "yes", "VISAInfo"},
        {"DefaultLockWait", "250", "stored", "yes", "VISAInfo"},
    };
    // npos stands for "no row measured yet". The first row sets the column, and the others are
    // held against it.
    size_t valueColumn = std::string::npos;
    for (const Expected& row : rows) {
        EXPECT_EQ(RowOf(out, row.name),
                  (std::vector<std::string>{row.name, row.value, row.source, row.setter, row.key}))
            << out;
        // The line break and the two blanks of indentation tie the match to the start of a row,
        // and the blank after the name keeps a longer name with the same beginning from matching.
        const size_t line = out.find(std::string("\n  ") + row.name + " ");
        ASSERT_NE(line, std::string::npos) << row.name;
        // The search for the value starts behind the name: line is at the line break, 3 more skip
        // it and the indentation, then the name's length. Searched from the start of the row, the
        // value 3 of Gpib32Status would be found inside the name, in "Gpib32". Subtracting line
        // makes the column comparable from row to row.
        const size_t column = out.find(row.value, line + 3 + std::string(row.name).size()) - line;
        if (valueColumn == std::string::npos) {
            valueColumn = column;
        }
        EXPECT_EQ(column, valueColumn) << "value of " << row.name << " not aligned";
    }
}

TEST_F(SuitecfgSettings, ShowJsonHasStableKeysAndTypedValues) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "3");
    StoreText(kConfigKey, "Zantrel488Enabled", "True");
    StoreText(kVisaInfoKey, "Logging", "BEXL");
    // A stored zero must come out as the number 0. It is not the same as no stored value, which
    // the JSON gives as null for a time-out left to the caller.
    StoreText(kConfigKey, "NkoStartupTimeoutMilliseconds", "0");
    StoreText(kConfigKey, "AutoStartIOServer", "1");
    StoreText(kConfigKey, "LongBaseDir", "C:\\Program Files\\Suite");

    SuitecfgRun run = Suitecfg({"show", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // In the order written, as a script reading the text sees them.
    std::vector<std::string> keys;
    // The output is parsed twice. ordered_json keeps the keys in the order of the text, while the
    // plain json used for the values below sorts them and could not show a change of order.
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(run.out);
    // The parsed document has a name of its own because items() only refers to it; a temporary in
    // the loop header would be gone before the first round.
    for (const auto& item : ordered.items()) {
        keys.push_back(item.key());
    }
    nlohmann::json show = nlohmann::json::parse(run.out);
    EXPECT_EQ(keys, (std::vector<std::string>{"suitecfgVersion", "identity", "configKeyPath", "legacyConfigKeyPath",
                                              "suiteVersion", "writeRights", "settings", "paths", "otherVendors",
                                              "lossyTexts"}));
    EXPECT_EQ(show["identity"], (nlohmann::json{{"mfgName", "Zantrel"}, {"keyName", "Tessaline"}, {"status", 0},
                                                {"stored", true}}));
    // Without the HKLM prefix that the table and the messages put before the same path.
    EXPECT_EQ(show["configKeyPath"], kConfigKey);
    // Indexing a json that is not const adds a missing key as null, so this check alone would also
    // pass without the key. The list of keys above proves that it is written.
    EXPECT_TRUE(show["legacyConfigKeyPath"].is_null());
    EXPECT_EQ(show["suiteVersion"], "");
    EXPECT_EQ(show["writeRights"], true);

    const nlohmann::json& settings = show["settings"];
    // An assertion that stops the test, with the whole object in its message: the lines below
    // index single settings by name and would say little if some were missing.
    ASSERT_EQ(settings.size(), 16u) << settings.dump(2);
    // The whole object is compared, so this also proves that a value stored in its setter's form
    // gets no storedType key.
    EXPECT_EQ(settings["Gpib32Status"], (nlohmann::json{{"value", 3}, {"source", "stored"}, {"settable", true},
                                                        {"key", ""}}));
    EXPECT_EQ(settings["Gpib32StatusSysWow64"]["value"], 99);
    EXPECT_EQ(settings["Gpib32StatusSysWow64"]["source"], "default");
    EXPECT_EQ(settings["Zantrel488Enabled"]["value"], true);
    EXPECT_EQ(settings["Logging"], (nlohmann::json{{"value", "BEXL"}, {"source", "stored"}, {"settable", true},
                                                   {"key", "VISAInfo"}}));
    EXPECT_EQ(settings["NkoStartupTimeoutMilliseconds"]["value"], 0);
    EXPECT_TRUE(settings["IoControlStartupTimeoutMilliseconds"]["value"].is_null());
    // This setting is a text for the suite, so it stays a JSON string although it looks like a
    // number.
    EXPECT_EQ(settings["AutoStartIOServer"]["value"], "1");
    EXPECT_EQ(settings["InstallLevel"]["settable"], false);
    EXPECT_EQ(settings["WaitForIOReadyMilliseconds"]["value"], 240000);
    // Null is the JSON counterpart of the table's "(no minimum)".
    EXPECT_TRUE(settings["1394VersionCheck"]["value"].is_null());

    EXPECT_EQ(show["paths"]["suiteLongBaseDir"], "C:\\Program Files\\Suite");
    // Only LongBaseDir was stored. The short base directory does not follow it and has "." when it
    // is not stored.
    EXPECT_EQ(show["paths"]["suiteBaseDir"], ".");
    EXPECT_EQ(show["paths"].size(), 14u);
    EXPECT_EQ(show["otherVendors"], (nlohmann::json{{"niVxiPath", ""}, {"tmExplorerDir", ""},
                                                    {"niVisaInstalled", false}}));
}

TEST_F(SuitecfgSettings, ShowsOtherVendorsAndTheLegacyKey) {
    InstallSuite();
    StoreText("SOFTWARE\\National Instruments\\NI-VXI For Win32", "NIVXIPATH", "C:\\VXI");
    // The key is created without values: its existence alone makes niVisaInstalled true. The same
    // goes for the legacy key below, whose path is null when the key does not exist.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, "SOFTWARE\\National Instruments\\NI-VISA for Windows 95/NT"));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, "SOFTWARE\\Valcorien\\BEXL\\CurrentVersion"));

    nlohmann::json show = ShowJson();
    EXPECT_EQ(show["otherVendors"]["niVxiPath"], "C:\\VXI");
    EXPECT_EQ(show["otherVendors"]["niVisaInstalled"], true);
    EXPECT_EQ(show["legacyConfigKeyPath"], "SOFTWARE\\Valcorien\\BEXL\\CurrentVersion");
}

// The identity has UTF-16 readers and is shown whole; a path has only a
// narrow reader, and what the ANSI code page lost of it is marked.
TEST_F(SuitecfgSettings, ShowsTextsOutsideTheAnsiCodePageWholeOrMarked) {
    InstallSuite();
    StoreWideText(kConfigKey, L"LongBaseDir", L"C:\\\u5b9e\u9a8c\u5ba4");
    nlohmann::json show = ShowJson();
    // Three characters follow the backslash and each becomes one question mark. This holds for an
    // ANSI code page that has none of the three.
    EXPECT_EQ(show["paths"]["suiteLongBaseDir"], "C:\\???");
    // The entry is a path into the same JSON document, so a script can find the text that is not
    // exact without having to look for question marks, which a real text may contain as well.
    EXPECT_EQ(show["lossyTexts"], nlohmann::json::array({"/paths/suiteLongBaseDir"}));
    SuitecfgRun table = Suitecfg({"show"});
    // The blanks between label and value are part of the text searched for, so a change of the
    // column width has to be made here too.
    EXPECT_NE(table.out.find("  Suite long base directory                C:\\??? [lossy]\n"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("\n[lossy]: the suite reads this text through the ANSI code page"), std::string::npos)
        << table.out;

    StoreWideText(kIdentityKey, L"KeyName", L"Tessaline \u03bb\u793a");
    // The same name in UTF-8, as the tool writes it: U+03BB is the bytes CE BB, U+793A is E7 A4
    // BA.
    const std::string keyName = "Tessaline \xce\xbb\xe7\xa4\xba";
    show = ShowJson();
    EXPECT_EQ(show["identity"]["keyName"], keyName);
    // KeyName is the middle part of the configuration key's path, so a new identity also moves the
    // place where the suite's settings are looked for.
    EXPECT_EQ(show["configKeyPath"], "SOFTWARE\\Zantrel\\" + keyName + "\\CurrentVersion");
    table = Suitecfg({"show"});
    EXPECT_NE(table.out.find("Suite identity            Zantrel / " + keyName + " (stored)\n"), std::string::npos)
        << table.out;
}

// The name as typed may differ in case from the name of the registry value, so both are given. The
// latter is also the setting's key in the JSON, which the test uses to look it up.
struct SetCase {
    const char* name;     // as typed
    const char* value;    // as typed
    const char* key;      // where it is stored
    const char* stored;   // value name
    DWORD type;           // stored type
    std::vector<BYTE> bytes;
    const char* got;      // what get then prints
};

// GoogleTest finds this overload by the type of its argument and prints the case with it when a
// test fails, instead of dumping the bytes of the struct.
void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name << " " << c.value;
}

// The bytes include the terminating zero; the comparison in the test below counts on it.
std::vector<BYTE> TextBytes(const std::string& text) {
    return testreg::NarrowBytes(text);
}

// Lowest byte first, as Windows stores a REG_DWORD: 2000 is 0x7D0 and gives D0 07 00 00.
std::vector<BYTE> DwordBytes(DWORD value) {
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

class SuitecfgSet : public SuitecfgTest, public testing::WithParamInterface<SetCase> {};

// set stores the value in the setting's own form, get reads it back, show
// says it is stored.
TEST_P(SuitecfgSet, StoresWhatGetAndShowThenRead) {
    const SetCase& c = GetParam();
    InstallSuite();
    SuitecfgRun set = Suitecfg({"set", c.name, c.value});
    ASSERT_EQ(set.exitCode, 0u) << Describe(set);
    EXPECT_EQ(set.err, "");
    // Only the end of the line is checked, because the part before the arrow depends on the value
    // and source the setting had earlier.
    EXPECT_NE(set.out.find(std::string(" -> ") + c.got + "\n"), std::string::npos) << set.out;

    testreg::StoredValue stored;
    ASSERT_TRUE(testreg::GetValue(RegistryView::k64, c.key, c.stored, &stored));
    EXPECT_EQ(stored.type, c.type);
    // Texts are compared as the narrow registry call returns them.
    if (c.type == REG_SZ) {
        // StoredText gives the text without its terminator, which the expected bytes do have, so
        // one is added before comparing.
        EXPECT_EQ(StoredText(c.key, c.stored) + '\0', std::string(c.bytes.begin(), c.bytes.end()));
    } else {
        EXPECT_EQ(stored.bytes, c.bytes);
    }

    SuitecfgRun get = Suitecfg({"get", c.name});
    EXPECT_EQ(get.exitCode, 0u) << Describe(get);
    EXPECT_EQ(get.out, std::string(c.got) + "\n");

    nlohmann::json show = ShowJson();
    // Looked up by the setting's own spelling: the typed name, such as "logging", is not a key of
    // the JSON.
    EXPECT_EQ(show["settings"][c.stored]["source"], "stored");
}

// The cases pair a typed form with the one stored: names in any case, a plus sign that is dropped,
// yes turned into True, false into 0 for a number, and the ends of the ranges, such as 4294967295
// as four bytes FF. Several settings occur twice, so a test name made from the setting alone would
// not be unique; the tests are numbered instead.
INSTANTIATE_TEST_SUITE_P(
    Forms, SuitecfgSet,
    testing::Values(
        SetCase{"Gpib32Status", "-5", kConfigKey, "Gpib32Status", REG_SZ, TextBytes("-5"), "-5"},
        SetCase{"gpib32statussyswow64", "+2147483647", kConfigKey, "Gpib32StatusSysWow64", REG_SZ,
                TextBytes("2147483647"), "2147483647"},
        SetCase{"ZANTREL488ENABLED", "yes", kConfigKey, "Zantrel488Enabled", REG_SZ, TextBytes("True"), "true"},
        SetCase{"Zantrel488Enabled", "False", kConfigKey, "Zantrel488Enabled", REG_SZ, TextBytes("False"), "false"},
        SetCase{"UseLegacyPxiInstrFormat", "false", kConfigKey, "UseLegacyPxiInstrFormat", REG_SZ, TextBytes("0"),
                "0"},
        SetCase{"IOControlHidden", "-2147483648", kConfigKey, "IOControlHidden", REG_SZ, TextBytes("-2147483648"),
                "-2147483648"},
        SetCase{"RmDialogHidden", "4294967295", kConfigKey, "RmDialogHidden", REG_DWORD, DwordBytes(0xFFFFFFFF),
                "4294967295"},
        SetCase{"TessalineVisaPresent", "0", kConfigKey, "TessalineVisaPresent", REG_DWORD, DwordBytes(0), "0"},
        SetCase{"logging", "bexl", kVisaInfoKey, "Logging", REG_SZ, TextBytes("BEXL"), "BEXL"},
        SetCase{"DefaultLockWait", "2000", kVisaInfoKey, "DefaultLockWait", REG_DWORD, DwordBytes(2000), "2000"},
        SetCase{"WaitForIOReadyMilliseconds", "1500", kConfigKey, "WaitForIOReadyMilliseconds", REG_SZ,
                TextBytes("1500"), "1500"},
        SetCase{"1394versioncheck", "5.1", kConfigKey, "1394VersionCheck", REG_SZ, TextBytes("5.1.0.0"), "5.1.0.0"},
        SetCase{"1394VersionCheck", "65535.0.2600.65535", kConfigKey, "1394VersionCheck", REG_SZ,
                TextBytes("65535.0.2600.65535"), "65535.0.2600.65535"}));

// The minimum version as the 1394 driver gate reads it: "%u.%u.%u.%u", the
// parts not given 0, a text without a number 0.0.0.0.
TEST_F(SuitecfgSettings, TheMinimumVersionIsReadAsTheDriverGateReadsIt) {
    InstallSuite();
    const std::pair<const char*, const char*> cases[] = {
        {"6.0.6000", "6.0.6000.0"}, {"5.1 beta", "5.1.0.0"}, {"abc", "0.0.0.0"}, {"", "0.0.0.0"},
        // Beyond 32 bits a number is the largest one, as the gate reads it.
        {"4294967296.1", "65535.1.0.0"}, {"1.2.99999999999.4", "1.2.65535.4"}, {"1.-4294967296.3", "65535.65535.3.0"}};
    for (const auto& [stored, shown] : cases) {
        StoreText(kConfigKey, "1394VersionCheck", stored);
        SuitecfgRun get = Suitecfg({"get", "1394VersionCheck"});
        EXPECT_EQ(get.out, std::string(shown) + "\n") << stored;
    }
    // Longer than the gate reads: no minimum, as for the gate.
    StoreText(kConfigKey, "1394VersionCheck", "5.1" + std::string(300, ' '));
    EXPECT_EQ(Suitecfg({"get", "1394VersionCheck"}).out, "(no minimum)\n");
}

// An unknown name under --json: the object names what was asked, and its
// "error" carries the message of standard error.
TEST_F(SuitecfgSettings, GetOfAnUnknownSettingWithJsonGivesTheErrorObject) {
    InstallSuite();
    SuitecfgRun run = Suitecfg({"get", "NoSuch", "--json"});
    EXPECT_EQ(run.exitCode, 2u) << Describe(run);
    const nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << run.out;
    EXPECT_EQ(json["name"], "NoSuch");
    EXPECT_EQ(json["error"]["kind"], "usage");
    EXPECT_EQ("suitecfg: " + json["error"]["message"].get<std::string>() + "\n", run.err);
    EXPECT_NE(run.err.find("get: unknown setting 'NoSuch'"), std::string::npos) << run.err;
}

TEST_F(SuitecfgSettings, GetJsonGivesTheSettingAsShowJsonDoes) {
    InstallSuite();
    StoreText(kVisaInfoKey, "Logging", "ods");
    SuitecfgRun run = Suitecfg({"get", "logging", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // The members are those of the setting in show --json, plus the name, which there is the key
    // of the object. The name comes back in its own spelling, not as typed.
    EXPECT_EQ(nlohmann::json::parse(run.out), (nlohmann::json{{"name", "Logging"}, {"value", "ODS"},
                                                              {"source", "stored"}, {"settable", true},
                                                              {"key", "VISAInfo"}}));
    // A time-out left to each caller has no number: null, not a refusal.
    run = Suitecfg({"get", "NkoStartupTimeoutMilliseconds", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // Plain get has no number to print for such a setting and refuses with exit code 1, as a
    // refusal case below shows for IoControlStartupTimeoutMilliseconds.
    EXPECT_TRUE(nlohmann::json::parse(run.out)["value"].is_null());
}

struct ResetCase {
    const char* name;
    // Each of these values is stored as the text "3" and must be gone afterwards. The list is
    // empty for the case in which there is nothing to delete.
    std::vector<std::pair<const char*, const char*>> stored;  // key and value name, stored before
    const char* says;                                         // standard output
};

void PrintTo(const ResetCase& c, std::ostream* os) {
    *os << c.name;
}

class SuitecfgReset : public SuitecfgTest, public testing::WithParamInterface<ResetCase> {};

// reset deletes every value the setting's setter writes, and the suite reads
// its default again.
TEST_P(SuitecfgReset, DeletesWhatTheSetterWritesAndTheDefaultIsReadAgain) {
    const ResetCase& c = GetParam();
    InstallSuite();
    for (const auto& [key, name] : c.stored) {
        StoreText(key, name, "3");
    }
    StoreText(kConfigKey, "Gpib32StatusSysWow64", "7");  // another setting stays
    SuitecfgRun run = Suitecfg({"reset", c.name});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.says);
    for (const auto& [key, name] : c.stored) {
        EXPECT_FALSE(testreg::ValueExists(RegistryView::k64, key, name)) << name;
    }
    // The name of this neighbour begins with that of Gpib32Status, so a reset that deleted by
    // prefix or cleared the whole key would be caught here.
    EXPECT_EQ(StoredText(kConfigKey, "Gpib32StatusSysWow64"), "7");
}

// The value before is described with what is stored when the suite's setter
// would not have stored it so.
INSTANTIATE_TEST_SUITE_P(
    Settings, SuitecfgReset,
    testing::Values(
        ResetCase{"gpib32status", {{kConfigKey, "Gpib32Status"}}, "Gpib32Status: 3 -> 99 (default)\n"},
        ResetCase{"Logging", {{kVisaInfoKey, "Logging"}}, "Logging: OFF (stored as '3') -> OFF (default)\n"},
        ResetCase{"WaitForIOReadyMilliseconds",
                  {{kConfigKey, "WaitForIOReadyMilliseconds"}},
                  "WaitForIOReadyMilliseconds: 3 -> 240000 (default)\n"},
        ResetCase{"1394VersionCheck", {{kConfigKey, "1394VersionCheck"}},
                  "1394VersionCheck: 3.0.0.0 (stored as '3') -> (no minimum) (default)\n"},
        // Stored as text, read as the bytes of "3".
        ResetCase{"DefaultLockWait", {{kVisaInfoKey, "DefaultLockWait"}}, "DefaultLockWait: 51 (stored as REG_SZ) -> 0 (default)\n"},
        ResetCase{"Gpib32Status", {}, "Gpib32Status: nothing is stored; the suite reads its default\n"}),
    [](const testing::TestParamInfo<ResetCase>& info) {
        return std::string(info.param.name) + (info.param.stored.empty() ? "NothingStored" : "");
    });

TEST_F(SuitecfgSettings, ResetOfTheVisaFlagDeletesItsOlderNameToo) {
    InstallSuite();
    StoreDword(kConfigKey, "TessalineVisaPresent", 0);
    StoreDword(kConfigKey, "VLVisaPresent", 0);
    SuitecfgRun run = Suitecfg({"reset", "TessalineVisaPresent"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // Nothing stays stored: the read that shows the default puts back what
    // the suite's getter stores on the way.
    EXPECT_FALSE(testreg::ValueExists(RegistryView::k64, kConfigKey, "VLVisaPresent"));
    EXPECT_FALSE(testreg::ValueExists(RegistryView::k64, kConfigKey, "TessalineVisaPresent"));
    EXPECT_EQ(run.out, "TessalineVisaPresent: 0 -> 1 (default)\n");
    SuitecfgRun again = Suitecfg({"reset", "TessalineVisaPresent"});
    ASSERT_EQ(again.exitCode, 0u) << Describe(again);
    EXPECT_EQ(again.out, "TessalineVisaPresent: nothing is stored; the suite reads its default\n");
}

// Under its older name only, the flag is read (and shown) as the suite reads
// it, and the reset deletes it without moving it first.
TEST_F(SuitecfgSettings, ResetOfTheVisaFlagUnderItsOlderNameLeavesNothing) {
    InstallSuite();
    StoreDword(kConfigKey, "VLVisaPresent", 0);
    SuitecfgRun run = Suitecfg({"reset", "TessalineVisaPresent"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, "TessalineVisaPresent: 0 -> 1 (default)\n");
    EXPECT_FALSE(testreg::ValueExists(RegistryView::k64, kConfigKey, "VLVisaPresent"));
    EXPECT_FALSE(testreg::ValueExists(RegistryView::k64, kConfigKey, "TessalineVisaPresent"));
}

TEST_F(SuitecfgSettings, ResetWithoutWriteRightsIsRefusedAndDeletesNothing) {
    InstallSuite();
    // Stored so that there is something to delete: without a value, the refusal could not be told
    // from a reset that finds nothing to do.
    StoreText(kConfigKey, "Gpib32Status", "3");
    TakeWriteRights();
    ExpectRefusal({"reset", "Gpib32Status"},
                  "reset: Gpib32Status needs write rights on the machine's configuration "
                  "(HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion): run suitecfg elevated");
}

TEST_F(SuitecfgSettings, SetReportsTheChangeAndTheFormerSource) {
    InstallSuite();
    SuitecfgRun first = Suitecfg({"set", "Gpib32Status", "3"});
    EXPECT_EQ(first.out, "Gpib32Status: 99 (default) -> 3\n") << Describe(first);
    // This run depends on the first one: the former value is now a stored one, so the mark
    // "(default)" is missing before the arrow.
    SuitecfgRun second = Suitecfg({"set", "Gpib32Status", "4"});
    EXPECT_EQ(second.out, "Gpib32Status: 3 -> 4\n") << Describe(second);
}

TEST_F(SuitecfgSettings, SettingTheVisaPresentFlagRemovesItsOlderName) {
    InstallSuite();
    // Only the older name is stored, with the opposite of the value set below. If it survived, the
    // key would hold two flags that contradict each other.
    StoreDword(kConfigKey, "VLVisaPresent", 0);
    SuitecfgRun run = Suitecfg({"set", "TessalineVisaPresent", "1"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_FALSE(testreg::ValueExists(RegistryView::k64, kConfigKey, "VLVisaPresent"));
}

struct RefusalCase {
    std::vector<std::string> args;
    std::string says;  // a part of the one-line message
    // 2 is for input that is wrong on any machine. 1 is for a valid command that the state of this
    // machine does not allow, such as reading a time-out that has no number.
    DWORD exitCode = 2;  // wrong input, unless the machine is what refuses
};

// Arguments are cut to 30 characters, since one of the cases passes a name of 10000. The brackets
// make empty arguments and trailing blanks visible.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) {
        *os << "[" << arg.substr(0, 30) << "] ";
    }
}

class SuitecfgRefusal : public SuitecfgTest, public testing::WithParamInterface<RefusalCase> {};

// A refusal is one line on standard error naming what was wrong and what is
// accepted, exit code 2 for input that cannot succeed as given, and nothing
// written.
TEST_P(SuitecfgRefusal, SaysWhatWasWrongAndWritesNothing) {
    InstallSuite();
    // A known value is in place, so a refused command that wrote Gpib32Status after all would
    // change it.
    StoreText(kConfigKey, "Gpib32Status", "3");
    ExpectRefusal(GetParam().args, GetParam().says, GetParam().exitCode);
}

// The range of a signed 32-bit number. A value outside it is "out of range" as long as its size
// fits 64 bits: 18446744073709551615 is the last such number. One step further, as in
// -18446744073709551616, the message names the 64-bit limit instead. RmDialogHidden is unsigned
// and has a range of its own, from 0 to 4294967295.
const std::string kIntegerForms = "accepted: a whole number from -2147483648 to 2147483647";

INSTANTIATE_TEST_SUITE_P(
    Cases, SuitecfgRefusal,
    testing::Values(
        RefusalCase{{"set", "InstallLevel", "5"}, "set: InstallLevel has no setter"},
        RefusalCase{{"set", "AutoStartIOServer", "1"}, "AutoStartIOServer has no setter"},
        RefusalCase{{"set", "NkoStartupTimeoutMilliseconds", "1000"}, "has no setter"},
        RefusalCase{{"set", "Gpib32Status", "abc"}, "Gpib32Status: 'abc' is not a whole number; " + kIntegerForms},
        RefusalCase{{"set", "Gpib32Status", "3 "}, "'3 ' is not a whole number"},
        RefusalCase{{"set", "Gpib32Status", "3 4"}, "'3 4' is not a whole number"},
        RefusalCase{{"set", "Gpib32Status", ""}, "'' is not a whole number"},
        RefusalCase{{"set", "Gpib32Status", "0x10"}, "'0x10' is not a whole number"},
        RefusalCase{{"set", "Gpib32Status", "2147483648"}, "'2147483648' is out of range; " + kIntegerForms},
        RefusalCase{{"set", "Gpib32Status", std::string(400, '9')},
                    "(400 characters) is larger than 0xFFFFFFFFFFFFFFFF"},
        RefusalCase{{"set", "Gpib32Status", "18446744073709551615"}, "'18446744073709551615' is out of range"},
        RefusalCase{{"set", "Gpib32Status", "-18446744073709551616"},
                    "'-18446744073709551616' is smaller than -0xFFFFFFFFFFFFFFFF"},
        RefusalCase{{"set", "RmDialogHidden", "-1"}, "'-1' is out of range; accepted: a whole number from 0 to "
                                                     "4294967295"},
        RefusalCase{{"set", "RmDialogHidden", "4294967296"}, "is out of range"},
        RefusalCase{{"set", "Logging", "verbose"},
                    "Logging: 'verbose' is not a logging mode; accepted: OFF, ODS or BEXL (case ignored)"},
        RefusalCase{{"set", "Logging", "1"}, "'1' is not a logging mode"},
        RefusalCase{{"set", "Zantrel488Enabled", "maybe"}, "'maybe' is not true or false; accepted: true or false"},
        RefusalCase{{"set", "Zantrel488Enabled", "tr\xc3\xbc" "e"}, "is not true or false"},
        RefusalCase{{"set", "Gpib32Stat", "3"}, "unknown setting 'Gpib32Stat'; closest known names: Gpib32Status"},
        RefusalCase{{"set", "Logign", "ODS"}, "closest known names: Logging"},
        RefusalCase{{"set", "Gpib32St\xc3\xa4tus", "3"}, "unknown setting 'Gpib32St\xc3\xa4tus'"},
        RefusalCase{{"set", std::string(10000, 'G'), "3"}, "(10000 characters); 'suitecfg show' lists the settings"},
        RefusalCase{{"set", "Gpib32Status\tx", "3"}, "unknown setting 'Gpib32Status\\tx'"},
        RefusalCase{{"get", "NoSuchSetting"}, "get: unknown setting 'NoSuchSetting'"},
        RefusalCase{{"get", "IoControlStartupTimeoutMilliseconds"}, "holds no usable number of milliseconds", 1},
        RefusalCase{{"set", "WaitForIOReadyMilliseconds", "0"},
                    "'0' is out of range; accepted: a whole number of milliseconds from 1 to 2147483647"},
        RefusalCase{{"set", "1394VersionCheck", "5.1.x"},
                    "'5.1.x' is not a version of up to four parts from 0 to 65535"},
        RefusalCase{{"set", "1394VersionCheck", "5.65536"}, "is not a version"},
        RefusalCase{{"set", "1394VersionCheck", "1.2.3.4.5"}, "is not a version"},
        RefusalCase{{"set", "1394VersionCheck", "5..1"}, "is not a version"},
        RefusalCase{{"set", "1394VersionCheck", ""}, "is not a version"},
        RefusalCase{{"reset", "InstallLevel"}, "reset: InstallLevel has no setter"},
        RefusalCase{{"reset", "Gpib32Stat"}, "reset: unknown setting 'Gpib32Stat'"}));

TEST_F(SuitecfgSettings, SetOnAMachineWithoutTheSuiteSaysSoAndCreatesNothing) {
    // Settings of VISAInfo too: the suite is missing, not only its subkey.
    for (const char* name : {"Gpib32Status", "RmDialogHidden", "Logging", "DefaultLockWait"}) {
        // Both commands are tried for each setting with a value it accepts, so the missing suite
        // is the only reason left to refuse. Logging takes a mode, the others a number.
        const std::vector<std::vector<std::string>> changes = {
            {"set", name, std::string(name) == "Logging" ? "ODS" : "1"}, {"reset", name}};
        for (const std::vector<std::string>& change : changes) {
            SuitecfgRun run = Suitecfg(change);
            EXPECT_EQ(run.exitCode, 1u) << Describe(run);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("the suite is not installed on this machine"), std::string::npos) << run.err;
            // A message about the missing subkey would send the user after the wrong cause, since
            // the key above it does not exist either.
            EXPECT_EQ(run.err.find("VISAInfo"), std::string::npos) << run.err;
            // Checked after every run, so a command that created the key cannot hide behind the
            // next one.
            EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kConfigKey));
        }
    }
}

// The key's own DACL refuses the write while the identity key is writable:
// the reason is the missing rights on that very key, for the settings of
// the configuration key and of VISAInfo alike.
struct ReadOnlyKeyCase {
    const char* setting;
    const char* readOnlyKey;
    // The closing parenthesis of the message is part of the text. Without it, the path of the
    // configuration key would also match a message that names its subkey VISAInfo.
    const char* keyShown;
};

TEST_F(SuitecfgSettings, SetIntoAReadOnlyKeyNamesTheRightsOfThatKey) {
    const ReadOnlyKeyCase cases[] = {
        {"Gpib32Status", kConfigKey, "HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion)"},
        {"RmDialogHidden", kConfigKey, "HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion)"},
        {"Logging", kVisaInfoKey, "HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion\\VISAInfo)"},
        {"DefaultLockWait", kVisaInfoKey, "HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion\\VISAInfo)"},
    };
    for (const ReadOnlyKeyCase& c : cases) {
        SCOPED_TRACE(c.setting);
        // Every round starts from a freshly installed suite, so neither a stored value nor a
        // changed DACL of the round before can decide the result.
        ASSERT_TRUE(RemoveProductRegistryTrees().empty());
        InstallSuite();
        {
            // The object lives only in this block, so it is destroyed before the next round
            // removes the trees.
            ReadOnlyKey readOnly(RegistryView::k64, c.readOnlyKey);
            // If the DACL had not been changed, the set would simply succeed and the case would
            // test nothing.
            ASSERT_TRUE(readOnly.applied());
            ExpectRefusal({"set", c.setting, std::string(c.setting) == "Logging" ? "ODS" : "1"},
                          std::string("set: ") + c.setting +
                                                      " needs write rights on the machine's configuration (" +
                                                      c.keyShown + ": run suitecfg elevated");
        }
    }
}

TEST_F(SuitecfgSettings, SetOfAVisaInfoValueWithoutVisaInfoSaysWhatIsMissing) {
    // The identity and the configuration key are made by hand instead of with InstallSuite,
    // because this test needs a suite that is there but lacks VISAInfo. The message must then name
    // that key and not say that the suite is missing.
    StoreText(kIdentityKey, "MfgName", "Zantrel");
    StoreText(kIdentityKey, "KeyName", "Tessaline");
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kConfigKey));
    SuitecfgRun run = Suitecfg({"set", "Logging", "ODS"});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_NE(run.err.find("CurrentVersion\\VISAInfo does not exist"), std::string::npos) << run.err;
    // The set must not create the missing key in order to store its value.
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kVisaInfoKey));
}

TEST_F(SuitecfgSettings, CallerWithoutWriteRightsIsToldToRunElevated) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "3");
    StoreDword(kVisaInfoKey, "DefaultLockWait", 100);
    TakeWriteRights();
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    // The second text is what the message adds to the configuration key's path for a setting that
    // is stored in a subkey.
    const std::pair<const char*, const char*> refused[] = {
        {"Gpib32Status", ""}, {"RmDialogHidden", ""}, {"DefaultLockWait", "\\VISAInfo"}};
    for (const auto& [name, subkey] : refused) {
        // 5 is valid for all three settings, so the missing rights are the only reason to refuse.
        SuitecfgRun run = Suitecfg({"set", name, "5"});
        EXPECT_EQ(run.exitCode, 1u) << Describe(run);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("suitecfg: set: ") + name +
                               " needs write rights on the machine's configuration "
                               "(HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion" + subkey +
                               "): run suitecfg elevated, as an administrator\n");
    }
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);

    // What such a caller sees: the stored values the suite reads for every
    // user, and no claim about those it reads with full access.
    nlohmann::json show = ShowJson();
    EXPECT_EQ(show["writeRights"], false);
    // The names are still known and in force, as the table below says. The status tells that they
    // could not be read from the registry with the access the suite asks for.
    EXPECT_EQ(show["identity"]["status"], ERROR_ACCESS_DENIED);
    EXPECT_EQ(show["settings"]["Gpib32Status"]["value"], 3);
    EXPECT_EQ(show["settings"]["Gpib32Status"]["source"], "stored");
    // 100 is stored, but the suite opens this value with full access and does not get it.
    // "default" would hide that a value exists; RmDialogHidden below really has none stored.
    EXPECT_EQ(show["settings"]["DefaultLockWait"]["source"], "unreadable");
    EXPECT_EQ(show["settings"]["RmDialogHidden"]["source"], "default");
    SuitecfgRun get = Suitecfg({"get", "DefaultLockWait"});
    EXPECT_EQ(get.exitCode, 0u) << Describe(get);
    // What the suite gets in this situation is its default 0, not the stored 100. The explanation
    // goes to standard error, so a script reading the output still finds just the number.
    EXPECT_EQ(get.out, "0\n");
    EXPECT_EQ(get.err, "suitecfg: note: DefaultLockWait is read with full access; without write rights the suite "
                       "gets its default\n");
    SuitecfgRun table = Suitecfg({"show"});
    EXPECT_NE(table.out.find("Zantrel / Tessaline (in force, not stored: no write rights)"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("unreadable: the suite reads these with full access"), std::string::npos);
}

// Values of types and sizes the suite does not expect are shown as the
// suite's getters read them, safely, and never stop the tool.
TEST_F(SuitecfgSettings, ValuesOfUnexpectedTypesAreShownSafely) {
    InstallSuite();
    // Texts are stored through the UTF-16 registry calls.
    StoreRaw(kConfigKey, "Gpib32Status", REG_EXPAND_SZ, testreg::WideBytes(L"5"));
    // Eight bytes holding the number 1. The reader does not take the type, so 99, the default, is
    // expected below and not 1.
    StoreRaw(kConfigKey, "Gpib32StatusSysWow64", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    // A value without any data: it counts as stored, yet the getter returns its default.
    StoreRaw(kConfigKey, "IOControlHidden", REG_BINARY, {});
    // Far more data than a number needs. The getter must fall back to its default, 256, and the
    // tool must still finish.
    StoreRaw(kConfigKey, "InstallLevel", REG_BINARY, std::vector<BYTE>(100000, 0x41));
    StoreText(kConfigKey, "AutoStartIOServer", "\x07");
    StoreText(kConfigKey, "TessalineVisaPresent", "1");
    // The length is given because the text holds zeros: O, D, S, zero, X, zero are six characters.
    // Without it the string would end after ODS. The getter reads up to the first zero and so
    // finds a valid mode.
    StoreRaw(kVisaInfoKey, "Logging", REG_MULTI_SZ, testreg::WideBytes(std::wstring(L"ODS\0X\0", 6)));
    StoreText(kVisaInfoKey, "DefaultLockWait", "7");
    StoreText(kConfigKey, "BaseDir", "C:\\a\nb\x1b[2J");

    nlohmann::json show = ShowJson();
    const nlohmann::json& settings = show["settings"];
    EXPECT_EQ(settings["Gpib32Status"]["value"], 99);  // not a type the reader takes
    // The source says whether a value exists, not whether the suite can use it, so "stored" stands
    // next to a default.
    EXPECT_EQ(settings["Gpib32Status"]["source"], "stored");
    EXPECT_EQ(settings["Gpib32StatusSysWow64"]["value"], 99);
    EXPECT_EQ(settings["IOControlHidden"]["value"], 0);
    EXPECT_EQ(settings["IOControlHidden"]["source"], "stored");
    EXPECT_EQ(settings["InstallLevel"]["value"], 256);
    EXPECT_EQ(settings["AutoStartIOServer"]["value"], "\x07");
    // The character 1 is 0x31, which is 49 when the text's bytes are read as a 32-bit number.
    EXPECT_EQ(settings["TessalineVisaPresent"]["value"], 49);
    EXPECT_EQ(settings["Logging"]["value"], "ODS");
    // The text "7" read as a 32-bit number.
    EXPECT_EQ(settings["DefaultLockWait"]["value"], 55);
    // Control characters come back unchanged once the JSON is parsed. Only the table replaces them
    // with visible escapes.
    EXPECT_EQ(show["paths"]["suiteBaseDir"], "C:\\a\nb\x1b[2J");

    // Each value stored with a type other than its form's says so, as the
    // last key of its setting; the others have no such key.
    const std::pair<const char*, const char*> storedTypes[] = {
        {"Gpib32Status", "REG_EXPAND_SZ"}, {"Gpib32StatusSysWow64", "REG_QWORD"},
        {"IOControlHidden", "REG_BINARY"},  {"InstallLevel", "REG_BINARY"},
        {"TessalineVisaPresent", "REG_SZ"}, {"Logging", "REG_MULTI_SZ"},
        {"DefaultLockWait", "REG_SZ"},
    };
    for (const auto& [name, type] : storedTypes) {
        EXPECT_EQ(settings[name]["storedType"], type) << name;
    }
    // This one is stored, but as a text, which is its proper form. RmDialogHidden below is not
    // stored at all, so there is no type to report.
    EXPECT_FALSE(settings["AutoStartIOServer"].contains("storedType"));
    EXPECT_FALSE(settings["RmDialogHidden"].contains("storedType"));
    std::vector<std::string> keys;
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(ShowJsonText());
    for (const auto& item : ordered["settings"]["DefaultLockWait"].items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"value", "source", "settable", "key", "storedType"}));

    SuitecfgRun table = Suitecfg({"show"});
    ASSERT_EQ(table.exitCode, 0u) << Describe(table);
    EXPECT_EQ(RowOf(table.out, "AutoStartIOServer")[1], "\\x07");
    EXPECT_EQ(RowOf(table.out, "DefaultLockWait")[1], "55 (stored as REG_SZ)");
    EXPECT_EQ(RowOf(table.out, "Logging")[1], "ODS (stored as REG_MULTI_SZ)");
    EXPECT_EQ(RowOf(table.out, "Suite base directory")[1], "C:\\a\\nb\\x1b[2J");
    // An escape character that reached the console could start a control sequence, here the one
    // that clears the screen, so none may be left anywhere in the table.
    EXPECT_EQ(table.out.find('\x1b'), std::string::npos);
}

// Names together too long for the 1024-character key path: the path names
// no key, and the tool says so rather than fail or write elsewhere.
TEST_F(SuitecfgSettings, IdentityTooLongForTheKeyPath) {
    // The full path would be 9 characters for SOFTWARE and its backslash, 700, a backslash, 700,
    // and 15 for \CurrentVersion: 1425 in all.
    const std::string mfg(700, 'M');
    const std::string key(700, 'K');
    StoreText(kIdentityKey, "MfgName", mfg);
    StoreText(kIdentityKey, "KeyName", key);
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");

    nlohmann::json show = ShowJson();
    EXPECT_EQ(show["identity"]["mfgName"], mfg);
    // The path is cut to 1023 characters, which with the terminating zero fill the 1024. The names
    // themselves are still shown whole.
    EXPECT_EQ(show["configKeyPath"].get<std::string>().size(), 1023u);
    EXPECT_EQ(show["settings"]["Gpib32Status"]["value"], 99);

    SuitecfgRun set = Suitecfg({"set", "Gpib32Status", "3"});
    EXPECT_EQ(set.exitCode, 1u) << Describe(set);
    EXPECT_NE(set.err.find("the suite is not installed on this machine"), std::string::npos) << set.err;
    // The cut path must not be created as a key of its own: the tree holds the two names and
    // nothing else.
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

}  // namespace
