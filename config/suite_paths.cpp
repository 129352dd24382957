// Installation paths and other-vendor detection read from the registry: one
// table of rows, one lookup that serves every row, one held answer per row.

#include "config/bounded_text.h"
#include "config/held_answer.h"
#include "config/registry_key.h"
#include "config/suite_paths.h"
#include "config/suite_registry.h"
#include "platform/module_bitness.h"

namespace {

// How a row's key is opened.
enum class KeyOpen {
    // The 64-bit view with the rights the key grants: RegOpenKeyA (no mask,
    // no view flag) where that is the module's own view.
    kDefault,
    kRead32,  // OpenKeyRead32
    kFull64,  // OpenKeyFull64
};

struct PathRow {
    // Below HKEY_LOCAL_MACHINE; null for the suite configuration key.
    const char* key;
    const char* value;
    KeyOpen open;
    // The answer when the key cannot be opened.
    const char* keyFails;
    // The answer when the key opened and the value cannot be read: the text
    // of `valueFallback` when there is one, else `valueFails`.
    const char* valueFails;
    const char* (*valueFallback)(void);
};

const char kVxipnpKey[] = "SOFTWARE\\VXIPNP_Alliance\\VXIPNP\\CurrentVersion";
const char kIviKey[] = "SOFTWARE\\IVI";
const char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kNiVxiKey[] = "SOFTWARE\\National Instruments\\NI-VXI For Win32";
const char kTmExplorerKey[] = "SOFTWARE\\National Instruments\\T&M Explorer";
const char kNiVisaKey[] = "SOFTWARE\\National Instruments\\NI-VISA for Windows 95/NT";
const char* const kSuiteConfigKey = nullptr;

const char kDot[] = ".";
const char kEmpty[] = "";

enum Row {
    kVxipnpPathRow,
    kVxipnpPath32Row,
    kIviStandardRootDirRow,
    kIviStandardRootDir32Row,
    kFrameworkPathRow,
    kCommonFilesDirRow,
    kLongVxipnpPathRow,
    kLongFrameworkPathRow,
    kSuiteBaseDirRow,
    kSuiteBaseDir32Row,
    kSuiteLongBaseDirRow,
    kSuiteLongBaseDir32Row,
    kNiVxiPathRow,
    kTmExplorerDirRow,
    kRowCount
};

const PathRow kRows[kRowCount] = {
    {kVxipnpKey, "VXIPNPPATH", KeyOpen::kDefault, kDot, kDot, nullptr},
    {kVxipnpKey, "VXIPNPPATH", KeyOpen::kRead32, kDot, kDot, nullptr},
    {kIviKey, "IviStandardRootDir", KeyOpen::kDefault, kDot, kDot, nullptr},
    {kIviKey, "IviStandardRootDir", KeyOpen::kRead32, kDot, kDot, nullptr},
    {kVxipnpKey, "FrameworkPath", KeyOpen::kDefault, kDot, kDot, nullptr},
    {kWindowsKey, "CommonFilesDir", KeyOpen::kDefault, kDot, kDot, nullptr},
    {kVxipnpKey, "LongVXIPNPPATH", KeyOpen::kDefault, kDot, nullptr, GetVxipnpPath},
    {kVxipnpKey, "LongFrameworkPath", KeyOpen::kDefault, kDot, nullptr, GetFrameworkPath},
    {kSuiteConfigKey, "BaseDir", KeyOpen::kDefault, kDot, kDot, nullptr},
    {kSuiteConfigKey, "BaseDir", KeyOpen::kRead32, kDot, kDot, nullptr},
    {kSuiteConfigKey, "LongBaseDir", KeyOpen::kDefault, kDot, nullptr, GetSuiteBaseDir},
    {kSuiteConfigKey, "LongBaseDir", KeyOpen::kRead32, kDot, nullptr, GetSuiteBaseDir32},
    {kNiVxiKey, "NIVXIPATH", KeyOpen::kFull64, kEmpty, kEmpty, nullptr},
    {kTmExplorerKey, "InstDir", KeyOpen::kFull64, kEmpty, kEmpty, nullptr},
};

HeldText<SUITE_PATH_CHARS> g_answers[kRowCount];
HeldFlag g_niVisaInstalled;

// RegOpenKeyA asks for the most rights the key grants (MAXIMUM_ALLOWED); a
// 32-bit module asks the same of the 64-bit view by name.
LONG OpenDefaultViewKey(const char* path, HKEY* key) {
    if (kOwnRegistryViewIs64Bit) {
        return RegOpenKeyA(HKEY_LOCAL_MACHINE, path, key);
    }
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, MAXIMUM_ALLOWED | KEY_WOW64_64KEY, key);
}

LONG OpenRowKey(KeyOpen open, const char* path, HKEY* key) {
    switch (open) {
        case KeyOpen::kDefault:
            return OpenDefaultViewKey(path, key);
        case KeyOpen::kRead32:
            return OpenKeyRead32(HKEY_LOCAL_MACHINE, path, key);
        case KeyOpen::kFull64:
            break;
    }
    return OpenKeyFull64(HKEY_LOCAL_MACHINE, path, key);
}

// Reads the value as stored, of whatever type, into `text`. A value that
// fills all its bytes without a terminator cannot be held whole and counts
// as unreadable: a cut path would name another folder.
bool ReadValueText(HKEY key, const char* value, char* text) {
    DWORD bytes = SUITE_PATH_CHARS;
    if (RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes) != ERROR_SUCCESS) {
        return false;
    }
    return bounded_text::TerminateRead(text, SUITE_PATH_CHARS, bytes);
}

// Runs under the row's one-time initialisation; every outcome is an answer.
bool FillRow(void* context) {
    const Row row = *static_cast<const Row*>(context);
    const PathRow& entry = kRows[row];
    char* text = g_answers[row].text;
    text[0] = 0;

    const char* path = entry.key != nullptr ? entry.key : GetSuiteConfigKeyPath();
    RegistryKey key;
    if (OpenRowKey(entry.open, path, key.Receive()) != ERROR_SUCCESS) {
        bounded_text::Copy(text, SUITE_PATH_CHARS, entry.keyFails);
        return true;
    }
    if (!ReadValueText(key.get(), entry.value, text)) {
        const char* answer = entry.valueFallback != nullptr ? entry.valueFallback() : entry.valueFails;
        bounded_text::Copy(text, SUITE_PATH_CHARS, answer);
    }
    return true;
}

const char* LookUp(Row row) {
    RunOnce(g_answers[row].once, FillRow, &row);
    return g_answers[row].text;
}

bool FillNiVisaInstalled(void*) {
    RegistryKey key;
    g_niVisaInstalled.value = OpenRowKey(KeyOpen::kFull64, kNiVisaKey, key.Receive()) == ERROR_SUCCESS ? 1 : 0;
    return true;
}

}  // namespace

const char* GetVxipnpPath(void) {
    return LookUp(kVxipnpPathRow);
}

const char* GetVxipnpPath32(void) {
    return LookUp(kVxipnpPath32Row);
}

const char* GetIviStandardRootDir(void) {
    return LookUp(kIviStandardRootDirRow);
}

const char* GetIviStandardRootDir32(void) {
    return LookUp(kIviStandardRootDir32Row);
}

const char* GetFrameworkPath(void) {
    return LookUp(kFrameworkPathRow);
}

const char* GetCommonFilesDir(void) {
    return LookUp(kCommonFilesDirRow);
}

const char* GetLongVxipnpPath(void) {
    return LookUp(kLongVxipnpPathRow);
}

const char* GetLongFrameworkPath(void) {
    return LookUp(kLongFrameworkPathRow);
}

const char* GetSuiteBaseDir(void) {
    return LookUp(kSuiteBaseDirRow);
}

const char* GetSuiteBaseDir32(void) {
    return LookUp(kSuiteBaseDir32Row);
}

const char* GetSuiteLongBaseDir(void) {
    return LookUp(kSuiteLongBaseDirRow);
}

const char* GetSuiteLongBaseDir32(void) {
    return LookUp(kSuiteLongBaseDir32Row);
}

const char* GetNiVxiPath(void) {
    return LookUp(kNiVxiPathRow);
}

const char* GetTmExplorerDir(void) {
    return LookUp(kTmExplorerDirRow);
}

int IsNiVisaInstalled(void) {
    RunOnce(g_niVisaInstalled.once, FillNiVisaInstalled, nullptr);
    return g_niVisaInstalled.value;
}
