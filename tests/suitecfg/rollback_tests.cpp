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
ImportPatch* setPatch = nullptr;
ImportPatch* deletePatch = nullptr;

LONG WINAPI FailingSet(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    if (name != nullptr && failingValue == name) {
        return ERROR_KEY_DELETED;
    }
    using Set = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
    return reinterpret_cast<Set>(setPatch->original())(key, name, reserved, type, data, size);
}

LONG WINAPI FailingDelete(HKEY key, LPCSTR name) {
    if (name != nullptr && failingValue == name) {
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
    StoreText(kConfigKey, "TessalineVisaPresent", "1");
    StoreText(kVisaInfoKey, "Logging", "bexl");
    // Stored by another program with a character the ANSI code page cannot
    // hold: it must come back exactly, not through the code page.
    StoreWideText(kDevicesKey, L"dmm", L"GPIB0::1::INSTR \u03b4");
    StoreText(kDevicesKey, "old", "GPIB0::9::INSTR");
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    Request request;
    request.command = Command::kImport;
    request.file = ScratchFile("import.json",
                               "{\"settings\": {\"Gpib32Status\": 5, \"RmDialogHidden\": 2, "
                               "\"TessalineVisaPresent\": 0, \"Logging\": \"ODS\"}, \"aliases\": "
                               "{\"VISADevices\": {\"dmm\": \"GPIB0::22::INSTR\"}, "
                               "\"Devices\": {\"dmm\": \"GPIB0::22::INSTR\"}}}");

    failingValue = GetParam().value;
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
    EXPECT_NE(err.find(std::string("suitecfg: import: stopped: ") + GetParam().says), std::string::npos) << err;
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kVisaKey)) << "the table the import created is removed again";
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SuitecfgRollback,
    testing::Values(
        FailingWrite{"FirstWrite", "Gpib32Status",
                     "Gpib32Status failed: the registry refused the write although "
                     "HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion is writable (the suite's writer gives no "
                     "registry status); nothing was changed"},
        FailingWrite{"SettingOfVisaInfo", "Logging",
                     "Logging failed (registry status 1018); the 3 changes made before were put back"},
        // Deleting the entry that is not in the file is the last step.
        FailingWrite{"LastWrite", "old",
                     "alias old in Devices failed: the registry refused the write although "
                     "HKLM\\SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion\\Devices is writable (the suite's "
                     "writer gives no registry status); the 6 changes made before were put back"}),
    [](const testing::TestParamInfo<FailingWrite>& info) { return std::string(info.param.name); });

}  // namespace
