/*
 * Prepares registry states for tests of a command-line tool, runs the tool against them and
 * compares the keys before and after. Keys and values are stored first, in the 64-bit view, then
 * write rights may be taken away, and the tool runs last. A snapshot flattens a key tree into one
 * map, so a single comparison covers types, bytes and subkeys. Read-only guards and scratch paths
 * collect in the fixture while a test runs, and TearDown undoes them, the guards first.
 */
#include "tests/suitecfg/suitecfg_test_support.h"

#include <windows.h>

#include "config/registry_key.h"
#include "tests/harness/text_lines.h"

namespace {

// Names in the snapshot keep every character, so that two names that differ
// only outside the ANSI code page, or only in case, stay apart.
std::string Utf8Name(const std::wstring& name) {
    if (name.empty()) {
        return std::string();
    }
    // The first call only measures and the second fills. With an explicit length no terminator is
    // counted, so the single character U+00E9 gives a size of 2.
    const int size = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), &utf8[0], size, nullptr, nullptr);
    return utf8;
}

void SnapshotInto(const std::wstring& path, const std::string& prefix, RegistrySnapshot* snapshot) {
    RegistryKey key;
    // A key that cannot be opened adds nothing, so an absent tree yields an empty snapshot instead
    // of a failure.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Receive()) != ERROR_SUCCESS) {
        return;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameLength = 16384;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            break;
        }
        testreg::StoredValue value;
        value.type = type;
        value.bytes.resize(size);
        DWORD read = size;
        // The measuring call replaced nameLength with the length of the name it found. Without
        // this reset the second call would have no room for the terminator and would fail.
        nameLength = 16384;
        RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, value.bytes.data(), &read);
        (*snapshot)[prefix + Utf8Name(std::wstring(name, nameLength))] = value;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key.get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        (*snapshot)[prefix + Utf8Name(name) + "\\"] = testreg::StoredValue();
        // The subkey was entered above under its name with a trailing backslash, so a key created
        // without values still changes the snapshot. A value x below Devices is filed as
        // Devices\x.
        SnapshotInto(path + L"\\" + name, prefix + Utf8Name(name) + "\\", snapshot);
    }
}

}  // namespace

RegistrySnapshot SnapshotTree(const std::string& path) {
    RegistrySnapshot snapshot;
    SnapshotInto(testreg::Widen(path), "", &snapshot);
    return snapshot;
}

namespace testreg {

// Declared in the namespace of StoredValue so that argument-dependent lookup finds it when
// std::map compares two snapshots; GoogleTest finds PrintTo the same way.
bool operator==(const StoredValue& a, const StoredValue& b) {
    return a.type == b.type && a.bytes == b.bytes;
}

void PrintTo(const StoredValue& value, std::ostream* os) {
    *os << "type " << value.type << ", " << value.bytes.size() << " bytes";
}

}  // namespace testreg

void SuitecfgTest::TearDown() {
    // Destroying the guards gives the write rights back, which has to happen before the base class
    // tidies the registry.
    readOnly_.clear();
    for (const std::string& file : scratch_) {
        DeleteFileA(file.c_str());
    }
    CleanRegistryTest::TearDown();
}

void SuitecfgTest::InstallSuite() {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "MfgName", "Zantrel"));
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "KeyName", "Tessaline"));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kVisaInfoKey));
}

void SuitecfgTest::StoreText(const std::string& key, const std::string& name, const std::string& text) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, key, name, text));
}

void SuitecfgTest::StoreDword(const std::string& key, const std::string& name, DWORD value) {
    ASSERT_TRUE(testreg::SetDword(RegistryView::k64, key, name, value));
}

void SuitecfgTest::StoreRaw(const std::string& key, const std::string& name, DWORD type,
                            const std::vector<BYTE>& bytes) {
    ASSERT_TRUE(testreg::SetValue(RegistryView::k64, key, name, type, bytes));
}

void SuitecfgTest::StoreWideText(const std::string& key, const std::wstring& name, const std::wstring& text) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    // The extra character is the terminator that a REG_SZ carries: "scope" is stored as (5 + 1) *
    // 2 = 12 bytes.
    StoreWideRaw(key, name, REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t)));
}

void SuitecfgTest::StoreWideRaw(const std::string& key, const std::wstring& name, DWORD type,
                                const std::vector<BYTE>& bytes) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, key));
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, testreg::Widen(key).c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                            &handle),
              ERROR_SUCCESS);
    // The status is kept and checked after the handle is closed, because a failing ASSERT returns
    // from the function at once.
    const LONG status = RegSetValueExW(handle, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(handle);
    ASSERT_EQ(status, ERROR_SUCCESS);
}

std::string SuitecfgTest::StoredText(const std::string& key, const std::string& name) {
    return testreg::GetString(RegistryView::k64, key, name);
}

void SuitecfgTest::MakeReadOnly(const std::string& path) {
    // The guard must outlive this call, so the fixture owns it until TearDown.
    readOnly_.push_back(std::make_unique<ReadOnlyKey>(RegistryView::k64, path));
    ASSERT_TRUE(readOnly_.back()->applied());
}

void SuitecfgTest::TakeWriteRights() {
    // The identity key is where a caller's write rights show first; the
    // keys below it each carry their own DACL under Wine.
    MakeReadOnly(kIdentityKey);
    MakeReadOnly(kConfigKey);
    // Tests may call this before VISAInfo exists. Tables and interface keys are not covered here;
    // a test that has them makes them read-only itself.
    if (testreg::KeyExists(RegistryView::k64, kVisaInfoKey)) {
        MakeReadOnly(kVisaInfoKey);
    }
}

std::string SuitecfgTest::ScratchPath(const std::string& name) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "suitecfg-test-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    // Registered before any file exists, so a file that the tool under test creates at this path
    // is deleted too.
    scratch_.push_back(path);
    return path;
}

std::string SuitecfgTest::ScratchFile(const std::string& name, const std::string& content) {
    std::string path = ScratchPath(name);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // An ASSERT cannot be used in a function that returns a value, hence the expectation followed
    // by a test of the handle.
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
    }
    return path;
}

void SuitecfgTest::ExpectRefusal(const std::vector<std::string>& args, const std::string& says, DWORD exitCode) {
    // Starting at the vendor's key takes in the Tessaline Suite tree beside Tessaline as well.
    const RegistrySnapshot before = SnapshotTree("SOFTWARE\\Zantrel");
    SuitecfgRun run = Suitecfg(args);
    EXPECT_EQ(run.exitCode, exitCode) << Describe(run);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 400u);
    EXPECT_EQ(SnapshotTree("SOFTWARE\\Zantrel"), before);
}

nlohmann::json SuitecfgTest::ShowJson() {
    SuitecfgRun run = Suitecfg({"show", "--json"});
    EXPECT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.err, "");
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next line reports together with the output.
    nlohmann::json parsed = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << run.out;
    return parsed;
}
