// An import whose write fails part way, because the registry changed under
// the tool after every key had been checked: what it had changed is put
// back, value for value and type for type, and it says so. The import runs
// in this process, so that a patched registry call makes exactly one write
// fail.

#include <string>
#include <vector>

#include "tests/harness/import_patch.h"
#include "tests/harness/text_lines.h"
#include "tests/suitecfg/suitecfg_test_support.h"
#include "tools/suitecfg/commands.h"

namespace {

const std::string kDevicesKey = std::string(kConfigKey) + "\\Devices";
const std::string kVisaKey = std::string(kConfigKey) + "\\VISADevices";

// The value name whose write or deletion fails as if its key had been
// deleted meanwhile; every other call goes through.
std::string failingValue;
// The status a read of the failing value answers instead of its data; 0:
// reads go through.
LONG failingQuery = 0;
// Another program writes into the alias table the import created, just as
// the import's write fails.
bool otherProgramWrites = false;
ImportPatch* setPatch = nullptr;
ImportPatch* deletePatch = nullptr;
ImportPatch* setWidePatch = nullptr;
ImportPatch* deleteWidePatch = nullptr;
ImportPatch* queryWidePatch = nullptr;

bool Fails(const wchar_t* name) {
    if (name == nullptr || failingValue != testreg::Narrow(name)) {
        return false;
    }
    if (otherProgramWrites) {
        otherProgramWrites = false;
        testreg::SetString(RegistryView::k64, std::string(kConfigKey) + "\\VISADevices", "other", "GPIB0::3::INSTR");
    }
    return true;
}

LONG WINAPI FailingSetW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    if (failingQuery == 0 && Fails(name)) {
        return ERROR_KEY_DELETED;
    }
    using Set = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
    return reinterpret_cast<Set>(setWidePatch->original())(key, name, reserved, type, data, size);
}

LONG WINAPI FailingDeleteW(HKEY key, LPCWSTR name) {
    if (failingQuery == 0 && Fails(name)) {
        return ERROR_KEY_DELETED;
    }
    using Delete = LONG(WINAPI*)(HKEY, LPCWSTR);
    return reinterpret_cast<Delete>(deleteWidePatch->original())(key, name);
}

LONG WINAPI FailingQueryW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (failingQuery != 0 && Fails(name)) {
        return failingQuery;
    }
    using Query = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    return reinterpret_cast<Query>(queryWidePatch->original())(key, name, reserved, type, data, size);
}

LONG WINAPI FailingSet(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    if (failingQuery == 0 && name != nullptr && failingValue == name) {
        return ERROR_KEY_DELETED;
    }
    using Set = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
    return reinterpret_cast<Set>(setPatch->original())(key, name, reserved, type, data, size);
}

LONG WINAPI FailingDelete(HKEY key, LPCSTR name) {
    if (failingQuery == 0 && name != nullptr && failingValue == name) {
        return ERROR_KEY_DELETED;
    }
    using Delete = LONG(WINAPI*)(HKEY, LPCSTR);
    return reinterpret_cast<Delete>(deletePatch->original())(key, name);
}

// Standard error of this process into a file, for the duration.
class ErrorCapture {
public:
    explicit ErrorCapture(const std::string& path) : saved_(GetStdHandle(STD_ERROR_HANDLE)), path_(path) {
        file_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, file_);
    }
    ~ErrorCapture() {
        SetStdHandle(STD_ERROR_HANDLE, saved_);
        CloseHandle(file_);
    }
    std::string Text() const {
        std::string text(GetFileSize(file_, nullptr), '\0');
        DWORD read = 0;
        SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
        ReadFile(file_, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
        return text.substr(0, read);
    }

private:
    HANDLE saved_;
    HANDLE file_;
    std::string path_;
};

struct FailingWrite {
    const char* name;
    const char* value;  // the value whose write fails
    const char* says;   // what the import then reports
    LONG query = 0;     // else: the value's reads fail with this status, its writes go through
    bool otherProgramWrites = false;
};

void PrintTo(const FailingWrite& c, std::ostream* os) {
    *os << c.name;
}

class SuitecfgRollback : public SuitecfgTest, public testing::WithParamInterface<FailingWrite> {};

// A workstation with values in older forms, an alias to replace and one to
// delete; the import changes settings of both keys and creates a table.
TEST_P(SuitecfgRollback, PutsBackWhatTheImportHadChanged) {
    InstallSuite();
    StoreDword(kConfigKey, "Gpib32Status", 4);
    // The VISA flag in an older form: its getter, which the import's plan
    // reads, moves it from the older name and deletes that one.
    StoreText(kConfigKey, "TessalineVisaPresent", "1");
    StoreDword(kConfigKey, "VLVisaPresent", 0);
    StoreText(kVisaInfoKey, "Logging", "bexl");
    // Stored by another program with a character the ANSI code page cannot
    // hold: it must come back exactly, not through the code page.
    StoreWideText(kDevicesKey, L"dmm", L"GPIB0::1::INSTR \u03b4");
    StoreText(kDevicesKey, "old", "GPIB0::9::INSTR");
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    Request request;
    request.command = Command::kImport;
    request.file = ScratchFile("import.json",
                               "{\"suitecfgExport\": 3, \"configKeyPath\": "
                               "\"SOFTWARE\\\\Zantrel\\\\Tessaline\\\\CurrentVersion\", "
                               "\"settings\": {\"Gpib32Status\": 5, \"RmDialogHidden\": 2, "
                               "\"TessalineVisaPresent\": 0, \"Logging\": \"ODS\"}, \"aliases\": "
                               "{\"VISADevices\": {\"dmm\": \"GPIB0::22::INSTR\"}, "
                               "\"Devices\": {\"dmm\": \"GPIB0::22::INSTR\"}}}");

    failingValue = GetParam().value;
    failingQuery = GetParam().query;
    otherProgramWrites = GetParam().otherProgramWrites;
    ImportPatch setWide(GetModuleHandleW(nullptr), "advapi32.dll", "RegSetValueExW",
                        reinterpret_cast<void*>(FailingSetW));
    ImportPatch deleteWide(GetModuleHandleW(nullptr), "advapi32.dll", "RegDeleteValueW",
                           reinterpret_cast<void*>(FailingDeleteW));
    ImportPatch queryWide(GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExW",
                          reinterpret_cast<void*>(FailingQueryW));
    ASSERT_TRUE(setWide.installed());
    ASSERT_TRUE(deleteWide.installed());
    ASSERT_TRUE(queryWide.installed());
    setWidePatch = &setWide;
    deleteWidePatch = &deleteWide;
    queryWidePatch = &queryWide;
    ImportPatch set(GetModuleHandleW(nullptr), "advapi32.dll", "RegSetValueExA", reinterpret_cast<void*>(FailingSet));
    ImportPatch remove(GetModuleHandleW(nullptr), "advapi32.dll", "RegDeleteValueA",
                       reinterpret_cast<void*>(FailingDelete));
    ASSERT_TRUE(set.installed());
    ASSERT_TRUE(remove.installed());
    setPatch = &set;
    deletePatch = &remove;
    int exitCode = 0;
    std::string err;
    {
        ErrorCapture capture(ScratchPath("stderr.txt"));
        exitCode = RunImport(request);
        err = capture.Text();
    }
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(Lines(err).size(), 1u) << err;
    EXPECT_NE(err.find(std::string("suitecfg: import: ") + GetParam().says), std::string::npos) << err;
    if (GetParam().otherProgramWrites) {
        // The table holds what another program wrote: it stays, with that.
        RegistrySnapshot expected = before;
        expected["Tessaline\\CurrentVersion\\VISADevices\\"] = testreg::StoredValue();
        expected["Tessaline\\CurrentVersion\\VISADevices\\other"] =
            SnapshotTree("SOFTWARE\\Zantrel")["Tessaline\\CurrentVersion\\VISADevices\\other"];
        EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), expected);
        EXPECT_EQ(StoredText(kVisaKey, "other"), "GPIB0::3::INSTR");
        return;
    }
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kVisaKey)) << "the table the import created is removed again";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SuitecfgRollback,
    testing::Values(
        FailingWrite{"FirstWrite", "Gpib32Status",
                     "stopped: Gpib32Status failed: the registry refused the write although "
                     "HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion is writable (the suite's writer gives no "
                     "registry status); nothing was changed"},
        FailingWrite{"SettingOfVisaInfo", "Logging",
                     "stopped: Logging failed (registry status 1018); the 4 changes made before were put back"},
        // Deleting the entry that is not in the file is the last step.
        FailingWrite{"LastWrite", "old",
                     "stopped: alias old in Devices failed (registry status 1018); the 7 changes made before were put back"},
        // A value that exists but cannot be read is not noted as absent:
        // nothing is written.
        FailingWrite{"UnreadableValue", "Logging", "nothing written: cannot read Logging (registry status 13)",
                     ERROR_INVALID_DATA},
        FailingWrite{"ValueThatKeepsGrowing", "Logging", "nothing written: cannot read Logging (registry status 234)",
                     ERROR_MORE_DATA},
        FailingWrite{"CreatedTableNoLongerEmpty", "old",
                     "stopped: alias old in Devices failed (registry status 1018); could not put back the table VISADevices it created (it holds entries the change did not write)",
                     0, true}),
    [](const testing::TestParamInfo<FailingWrite>& info) { return std::string(info.param.name); });

}  // namespace
