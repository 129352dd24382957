// An import whose write fails part way, because the registry changed under
// the tool after every key had been checked: what it had changed is put
// back, value for value and type for type, and it says so. The import runs
// in this process, so that a patched registry call makes exactly one write
// fail.

#include <string>
#include <thread>
#include <vector>

#include "tests/harness/import_patch.h"
#include "tests/harness/text_lines.h"
#include "tests/suitecfg/suitecfg_test_support.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_interrupts.h"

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

// The value whose write the user interrupts (Ctrl+C, then the console is
// closed), just before it is made; the write itself goes through.
std::string interruptedValue;
// Whether the closing console's handler was still held back while the
// import went on.
bool closeHeldWhileChanging = false;
HANDLE closingConsole = nullptr;

DWORD WINAPI CloseTheConsole(void*) {
    HeldConsoleControl(CTRL_CLOSE_EVENT);
    return 0;
}

void InterruptAt(const wchar_t* name) {
    if (name == nullptr || interruptedValue.empty() || interruptedValue != testreg::Narrow(name)) {
        return;
    }
    interruptedValue.clear();
    // As Windows calls the handler: on a thread of its own, for each event.
    std::thread ctrlC([] { HeldConsoleControl(CTRL_C_EVENT); });
    ctrlC.join();
    closingConsole = CreateThread(nullptr, 0, CloseTheConsole, nullptr, 0, nullptr);
    // Windows ends the process once the close handler returns: it must not
    // return while the change is under way.
    closeHeldWhileChanging = WaitForSingleObject(closingConsole, 200) == WAIT_TIMEOUT;
}

bool Fails(const wchar_t* name) {
    InterruptAt(name);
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
    if (name != nullptr) {
        InterruptAt(testreg::Widen(name).c_str());
    }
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

// The registry calls of this program patched as above for the duration.
class RegistryPatches {
public:
    RegistryPatches()
        : setWide_(GetModuleHandleW(nullptr), "advapi32.dll", "RegSetValueExW", reinterpret_cast<void*>(FailingSetW)),
          deleteWide_(GetModuleHandleW(nullptr), "advapi32.dll", "RegDeleteValueW",
                      reinterpret_cast<void*>(FailingDeleteW)),
          queryWide_(GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExW",
                     reinterpret_cast<void*>(FailingQueryW)),
          set_(GetModuleHandleW(nullptr), "advapi32.dll", "RegSetValueExA", reinterpret_cast<void*>(FailingSet)),
          delete_(GetModuleHandleW(nullptr), "advapi32.dll", "RegDeleteValueA", reinterpret_cast<void*>(FailingDelete)) {
        setWidePatch = &setWide_;
        deleteWidePatch = &deleteWide_;
        queryWidePatch = &queryWide_;
        setPatch = &set_;
        deletePatch = &delete_;
    }
    ~RegistryPatches() {
        failingValue.clear();
        failingQuery = 0;
        otherProgramWrites = false;
        interruptedValue.clear();
    }
    bool installed() const {
        return setWide_.installed() && deleteWide_.installed() && queryWide_.installed() && set_.installed() &&
               delete_.installed();
    }

private:
    ImportPatch setWide_;
    ImportPatch deleteWide_;
    ImportPatch queryWide_;
    ImportPatch set_;
    ImportPatch delete_;
};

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
    RegistryPatches patches;
    ASSERT_TRUE(patches.installed());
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

namespace {

// Ctrl+C and then a closing console in the middle of an import: the import
// puts back what it had written and ends with 130, and the closing
// console's handler (after which Windows ends the process) returns only
// once that is done.
TEST_F(SuitecfgTest, AnInterruptedImportIsPutBackWhole) {
    InstallSuite();
    StoreDword(kConfigKey, "Gpib32Status", 4);
    StoreText(kConfigKey, "TessalineVisaPresent", "1");
    StoreDword(kConfigKey, "VLVisaPresent", 0);
    StoreText(kVisaInfoKey, "Logging", "bexl");
    StoreText(kDevicesKey, "old", "GPIB0::9::INSTR");
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    Request request;
    request.command = Command::kImport;
    request.file = ScratchFile("import.json",
                               "{\"suitecfgExport\": 4, \"configKeyPath\": "
                               "\"SOFTWARE\\\\Zantrel\\\\Tessaline\\\\CurrentVersion\", "
                               "\"settings\": {\"Gpib32Status\": 5, \"RmDialogHidden\": 2, "
                               "\"TessalineVisaPresent\": 0, \"Logging\": \"ODS\"}, \"aliases\": "
                               "{\"Devices\": {\"dmm\": \"GPIB0::22::INSTR\"}}}");
    RegistryPatches patches;
    ASSERT_TRUE(patches.installed());
    interruptedValue = "Logging";
    closeHeldWhileChanging = false;
    int exitCode = 0;
    std::string err;
    {
        ErrorCapture capture(ScratchPath("stderr.txt"));
        exitCode = RunImport(request);
        err = capture.Text();
    }
    ASSERT_NE(closingConsole, nullptr) << "the import never wrote Logging";
    EXPECT_EQ(WaitForSingleObject(closingConsole, 10000), WAIT_OBJECT_0) << "the close handler still waits";
    CloseHandle(closingConsole);
    closingConsole = nullptr;
    EXPECT_TRUE(closeHeldWhileChanging);
    EXPECT_EQ(exitCode, 130);
    EXPECT_EQ(err, "suitecfg: import: interrupted; the 5 changes made before were put back\n");
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

// Ctrl+C while an export reads the machine (here as the VISA flag's getter
// stores 1, which the export puts back): no file, the machine as it was,
// and 130.
TEST_F(SuitecfgTest, AnInterruptedExportWritesNoFile) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "4");
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    Request request;
    request.command = Command::kExport;
    request.file = ScratchPath("interrupted.json");
    RegistryPatches patches;
    ASSERT_TRUE(patches.installed());
    interruptedValue = "TessalineVisaPresent";
    int exitCode = 0;
    std::string err;
    {
        ErrorCapture capture(ScratchPath("stderr.txt"));
        exitCode = RunExport(request);
        err = capture.Text();
    }
    ASSERT_NE(closingConsole, nullptr) << "the export's read stored nothing";
    EXPECT_EQ(WaitForSingleObject(closingConsole, 10000), WAIT_OBJECT_0);
    CloseHandle(closingConsole);
    closingConsole = nullptr;
    EXPECT_TRUE(closeHeldWhileChanging);
    EXPECT_EQ(exitCode, 130);
    EXPECT_EQ(err, "suitecfg: export: interrupted: nothing written\n");
    EXPECT_EQ(GetFileAttributesA(request.file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

// The disk fills while the export writes: the previous backup is still
// there as it was, and nothing is left beside it.
HANDLE stderrCapture = nullptr;
ImportPatch* writeFilePatch = nullptr;

BOOL WINAPI DiskFullWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    if (file != stderrCapture && GetFileType(file) == FILE_TYPE_DISK) {
        // Half of it reaches the disk, then the disk is full.
        using Write = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
        reinterpret_cast<Write>(writeFilePatch->original())(file, data, size / 2, written, overlapped);
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    using Write = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    return reinterpret_cast<Write>(writeFilePatch->original())(file, data, size, written, overlapped);
}

TEST_F(SuitecfgTest, AnExportThatFailsHalfWayLeavesThePreviousBackup) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "4");
    const std::string previous = "{\"the last good backup\": true}\n";
    const std::string file = ScratchFile("lab.json", previous);
    Request request;
    request.command = Command::kExport;
    request.file = file;
    ImportPatch writeFile(GetModuleHandleW(nullptr), "kernel32.dll", "WriteFile",
                          reinterpret_cast<void*>(DiskFullWriteFile));
    ASSERT_TRUE(writeFile.installed());
    writeFilePatch = &writeFile;
    int exitCode = 0;
    std::string err;
    {
        ErrorCapture capture(ScratchPath("stderr.txt"));
        stderrCapture = GetStdHandle(STD_ERROR_HANDLE);
        exitCode = RunExport(request);
        err = capture.Text();
    }
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(err.find("export: cannot write '" + file + "': "), std::string::npos) << err;
    std::string content(previous.size() + 16, '\0');
    HANDLE opened = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(opened, INVALID_HANDLE_VALUE);
    DWORD read = 0;
    ReadFile(opened, &content[0], static_cast<DWORD>(content.size()), &read, nullptr);
    CloseHandle(opened);
    EXPECT_EQ(content.substr(0, read), previous);
    // "lab.json.*" also finds lab.json itself, as Windows matches names.
    const std::string name = file.substr(file.rfind('\\') + 1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((file + "*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        EXPECT_EQ(std::string(found.cFileName), name) << "left beside it";
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace
