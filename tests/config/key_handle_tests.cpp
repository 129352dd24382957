// Every registry key that a setting or lookup opens is closed again before it
// returns, on the path that reads or writes and on every path that gives up
// half-way (value missing or too large, a subkey that cannot be created, a
// write that fails). The opens and closes of the test program's own imports
// are watched; the operations are linked into it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/suite_paths.h"
#include "tests/config/settings_test_support.h"
#include "tests/harness/import_patch.h"

namespace {

// --- Keys opened and not yet closed ------------------------------------------------

using OpenKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
using OpenKeyExW = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using OpenKeyA = LONG(WINAPI*)(HKEY, LPCSTR, PHKEY);
using CreateKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*, PHKEY,
                                   LPDWORD);
using CreateKeyExW = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*, PHKEY,
                                   LPDWORD);
using CloseKey = LONG(WINAPI*)(HKEY);

// The real entry points and the tally they feed. It sits in a global because the replacement
// functions have the plain signatures of the registry calls, with no argument through which a
// watch object could reach them.
struct KeyLedger {
    OpenKeyExA openA = nullptr;
    OpenKeyExW openW = nullptr;
    OpenKeyA openPlainA = nullptr;
    CreateKeyExA createA = nullptr;
    CreateKeyExW createW = nullptr;
    CloseKey close = nullptr;
    // A multiset, as one handle value can be handed out twice: opening a predefined key with an
    // empty subkey name gives the same handle back. Two such opens then need two closes.
    std::multiset<HKEY> open;
    // Successful opens and creates since the watch began. Closes do not lower it, so it still
    // shows afterwards that the operation reached a key.
    size_t opened = 0;
    // Closes of a handle that is not in the open set: closed a second time, or opened before the
    // watch began.
    size_t strayCloses = 0;
};

// Without a lock, hence the rule of one watch at a time on one thread.
KeyLedger g_ledger;

// Records a key after the real call has returned. A failed open leaves nothing to close, so its
// key is neither read nor counted. The status goes back unchanged, so that the operation takes the
// same path as without the watch.
LONG Opened(LONG status, PHKEY key) {
    if (status == ERROR_SUCCESS && key != nullptr) {
        g_ledger.open.insert(*key);
        ++g_ledger.opened;
    }
    return status;
}

// The real open is an argument of Opened, so it has finished, and filled the key, before Opened
// looks at it. The other open and create replacements work the same way.
LONG WINAPI WatchOpenA(HKEY parent, LPCSTR subkey, DWORD options, REGSAM access, PHKEY key) {
    return Opened(g_ledger.openA(parent, subkey, options, access, key), key);
}

LONG WINAPI WatchOpenW(HKEY parent, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY key) {
    return Opened(g_ledger.openW(parent, subkey, options, access, key), key);
}

LONG WINAPI WatchOpenPlainA(HKEY parent, LPCSTR subkey, PHKEY key) {
    return Opened(g_ledger.openPlainA(parent, subkey, key), key);
}

// A create counts like an open, whether it made the key or found it there: both give a handle that
// has to be closed. The disposition is therefore not looked at.
LONG WINAPI WatchCreateA(HKEY parent, LPCSTR subkey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                         const SECURITY_ATTRIBUTES* security, PHKEY key, LPDWORD disposition) {
    return Opened(g_ledger.createA(parent, subkey, reserved, keyClass, options, access, security, key, disposition),
                  key);
}

LONG WINAPI WatchCreateW(HKEY parent, LPCWSTR subkey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                         const SECURITY_ATTRIBUTES* security, PHKEY key, LPDWORD disposition) {
    return Opened(g_ledger.createW(parent, subkey, reserved, keyClass, options, access, security, key, disposition),
                  key);
}

// Takes the handle out of the open set, or counts a stray close, and passes the call on in both
// cases. The entry goes whatever status the real close gives.
LONG WINAPI WatchClose(HKEY key) {
    const auto found = g_ledger.open.find(key);
    if (found != g_ledger.open.end()) {
        // Erasing by iterator removes one entry. Erasing by value would drop equal handles
        // together and hide a key that was opened twice and closed once.
        g_ledger.open.erase(found);
    } else {
        ++g_ledger.strayCloses;
    }
    return g_ledger.close(key);
}

// Patches the program's key opens, creates and closes while it lives. One at
// a time, on one thread.
class OpenKeyWatch {
public:
    // The ledger outlives the watch, so the counts of an earlier row are cleared first, before a
    // replacement can add to them.
    OpenKeyWatch() {
        g_ledger.open.clear();
        g_ledger.opened = 0;
        g_ledger.strayCloses = 0;
        // The results for the opens and creates are not kept. Where a patch does not take, its
        // replacement is not in use, so the pointer left unset is not called through.
        Patch("RegOpenKeyExA", &WatchOpenA, &g_ledger.openA);
        Patch("RegOpenKeyExW", &WatchOpenW, &g_ledger.openW);
        Patch("RegOpenKeyA", &WatchOpenPlainA, &g_ledger.openPlainA);
        Patch("RegCreateKeyExA", &WatchCreateA, &g_ledger.createA);
        Patch("RegCreateKeyExW", &WatchCreateW, &g_ledger.createW);
        // This result alone is kept: with the closes unseen, a key closed properly would still
        // look open.
        closeWatched_ = Patch("RegCloseKey", &WatchClose, &g_ledger.close);
    }

    // Tells of the close patch alone. That an open was seen as well is for the caller to check
    // with opened().
    bool installed() const { return closeWatched_; }
    size_t opened() const { return g_ledger.opened; }
    size_t stillOpen() const { return g_ledger.open.size(); }
    size_t strayCloses() const { return g_ledger.strayCloses; }

private:
    // Function is deduced from both the replacement and the place for the original, so a pair with
    // different signatures, such as WatchOpenA with openW, does not compile.
    template <typename Function>
    bool Patch(const char* name, Function replacement, Function* original) {
        // The import is replaced before the original is stored below, so no registry call may come
        // between the two. The null module name stands for the running program itself.
        auto patch = std::make_unique<ImportPatch>(GetModuleHandleW(nullptr), "advapi32.dll", name,
                                                   reinterpret_cast<void*>(replacement));
        if (!patch->installed()) {
            return false;
        }
        *original = reinterpret_cast<Function>(patch->original());
        // Held through a pointer, so that the patch object stays where it is when the vector
        // grows.
        patches_.push_back(std::move(patch));
        return true;
    }

    std::vector<std::unique_ptr<ImportPatch>> patches_;
    bool closeWatched_ = false;
};

// --- The situations and the operations ---------------------------------------------

constexpr char kVxipnpKey[] = "SOFTWARE\\VXIPNP_Alliance\\VXIPNP\\CurrentVersion";
constexpr char kNiVxiKey[] = "SOFTWARE\\National Instruments\\NI-VXI For Win32";
constexpr char kNiVisaKey[] = "SOFTWARE\\National Instruments\\NI-VISA for Windows 95/NT";
constexpr char kVersionKey[] = "SOFTWARE\\Zantrel\\Tessaline Suite\\CurrentVersion";

// A key below HKEY_LOCAL_MACHINE, with a value in it or (no name) empty.
struct Laid {
    // The registry keeps separate trees for 64-bit and 32-bit programs under
    // HKEY_LOCAL_MACHINE\SOFTWARE, so a path alone does not identify a key.
    RegistryView view;
    std::string path;
    // Empty means that the test creates the key and ignores the value below. The unnamed default
    // value of a key can therefore not be laid.
    std::string name;
    RawValue value;
};

// The 64-bit view is fixed here; rows about the 32-bit view use At or KeyOnly. An empty subkey
// gives the suite key without a trailing backslash.
Laid Suite(const std::string& subkey, const std::string& name, const RawValue& value) {
    return {RegistryView::k64, subkey.empty() ? std::string(kSuiteKey) : std::string(kSuiteKey) + "\\" + subkey, name,
            value};
}

// For rows where the open has to succeed and the read then finds no value. Without the key the
// operation would give up before it had a handle to close.
Laid KeyOnly(RegistryView view, const std::string& path) {
    return {view, path, "", {}};
}

Laid At(RegistryView view, const std::string& path, const std::string& name, const RawValue& value) {
    return {view, path, name, value};
}

// Digits throughout, so that it is the length that stops a number reader and not the characters.
// It has to stay above the table, which copies it while it is built.
const RawValue kTooLarge = Text(std::string(2000, '7'));

// One row: the keys are laid first, then made read-only, then the operation runs.
struct HandleCase {
    const char* name;
    std::vector<Laid> laid;
    // Subkeys of the suite key made read-only ("" for the suite key).
    std::vector<std::string> readOnly;
    // Results are dropped; the rows are about handles, and other tests check the values.
    std::function<void()> run;
};
// Found by gtest through the argument's namespace, so that a failing row is shown by its name and
// not as a dump of its bytes.
void PrintTo(const HandleCase& c, std::ostream* os) {
    *os << c.name;
}

// Output for the text readers; the contents are not checked. The rows pass the size as a plain 32,
// which has to change together with these arrays.
char g_text[32];
wchar_t g_wide[32];
const BYTE kBytes[] = {1, 2};

// A new row has to get at least one key open, or the check on opened() fails. That is why rows
// about a missing value in a subkey lay the subkey itself: ReadSuiteSubkeyIntMissing creates "Sub"
// but no "V" in it.
const HandleCase kHandleCases[] = {
    // Integer readers: read, value missing, value too large.
    {"ReadSuiteIntStored", {Suite("", "V", Text("5"))}, {}, [] { ReadSuiteInt("V", 0); }},
    {"ReadSuiteIntMissing", {}, {}, [] { ReadSuiteInt("V", 0); }},
    {"ReadSuiteIntTooLarge", {Suite("", "V", kTooLarge)}, {}, [] { ReadSuiteInt("V", 0); }},
    {"ReadSuiteNumberStored", {Suite("", "V", Dword(5))}, {}, [] { ReadSuiteNumber("V", 0); }},
    {"ReadSuiteSubkeyIntMissing", {KeyOnly(RegistryView::k64, std::string(kSuiteKey) + "\\Sub")}, {},
     [] { ReadSuiteSubkeyInt("Sub", "V", 0); }},
    {"ReadSuiteSubkeyIntWTooLarge", {Suite("Sub", "V", kTooLarge)}, {}, [] { ReadSuiteSubkeyIntW(L"Sub", L"V", 0); }},
    // Text readers: read, and the default after the key opened.
    {"ReadSuiteStringStored", {Suite("", "V", Text("abc"))}, {}, [] { ReadSuiteString("V", "", g_text, 32); }},
    {"ReadSuiteStringTooLarge", {Suite("", "V", kTooLarge)}, {}, [] { ReadSuiteString("V", "d", g_text, 32); }},
    {"ReadSuiteSubkeyStringMissing", {KeyOnly(RegistryView::k64, std::string(kSuiteKey) + "\\Sub")}, {},
     [] { ReadSuiteSubkeyString("Sub", "V", "d", g_text, 32); }},
    {"ReadSuiteSubkeyStringWStored", {Suite("Sub", "V", Text("abc"))}, {},
     [] { ReadSuiteSubkeyStringW(L"Sub", L"V", L"", g_wide, 32); }},
    // Writers: stored, a delete that fails, a subkey that cannot be created.
    {"WriteSuiteString", {}, {}, [] { WriteSuiteString("V", "x"); }},
    {"WriteSuiteStringDeleteMissing", {}, {}, [] { WriteSuiteString("V", nullptr); }},
    {"WriteSuiteInt", {}, {}, [] { WriteSuiteInt("V", 3); }},
    {"WriteSuiteBool", {}, {}, [] { WriteSuiteBool("V", 1); }},
    {"WriteSuiteValue", {}, {}, [] { WriteSuiteValue("V", REG_BINARY, kBytes, 2); }},
    {"WriteSuiteSubkeyStringCreates", {}, {}, [] { WriteSuiteSubkeyString("Sub", "V", "x"); }},
    {"WriteSuiteSubkeyStringDeleteMissing", {}, {}, [] { WriteSuiteSubkeyString("Sub", "V", nullptr); }},
    {"WriteSuiteSubkeyStringCreateRefused", {}, {"Sub"}, [] { WriteSuiteSubkeyString("Sub", "V", "x"); }},
    {"WriteSuiteSubkeyValue", {}, {}, [] { WriteSuiteSubkeyValue("Sub", "V", REG_BINARY, kBytes, 2); }},
    // Named settings.
    {"GetGpib32Status", {Suite("", "Gpib32Status", Text("3"))}, {}, [] { GetGpib32Status(); }},
    {"SetZantrel488Enabled", {}, {}, [] { SetZantrel488Enabled(1); }},
    {"GetRmDialogHiddenMissing", {}, {}, [] { GetRmDialogHidden(); }},
    {"SetRmDialogHidden", {}, {}, [] { SetRmDialogHidden(1); }},
    {"GetDefaultLockWaitStored", {Suite("VISAInfo", "DefaultLockWait", Dword(4))}, {}, [] { GetDefaultLockWait(); }},
    {"SetDefaultLockWait", {KeyOnly(RegistryView::k64, std::string(kSuiteKey) + "\\VISAInfo")}, {},
     [] { SetDefaultLockWait(1); }},
    {"GetTessalineVisaPresentStored", {Suite("", "TessalineVisaPresent", Dword(1))}, {},
     [] { GetTessalineVisaPresent(); }},
    {"GetTessalineVisaPresentMoves", {Suite("", "VLVisaPresent", Dword(0))}, {}, [] { GetTessalineVisaPresent(); }},
    {"SetTessalineVisaPresent", {}, {}, [] { SetTessalineVisaPresent(1); }},
    {"GetVisaLoggingTooLong", {Suite("VISAInfo", "Logging", kTooLarge)}, {}, [] { GetVisaLogging(); }},
    {"SetVisaLogging", {KeyOnly(RegistryView::k64, std::string(kSuiteKey) + "\\VISAInfo")}, {},
     [] { SetVisaLogging(VISA_LOGGING_ODS); }},
    {"GetAutoStartIOServerTooLong", {Suite("", "AutoStartIOServer", Text("10"))}, {},
     [] { GetAutoStartIOServer(); }},
    {"GetIoControlStartupTimeout", {Suite("", "IoControlStartupTimeoutMilliseconds", Text("5"))}, {},
     [] { GetIoControlStartupTimeout(1); }},
    {"GetNkoStartupTimeout", {Suite("", "NkoStartupTimeoutMilliseconds", Text("5"))}, {},
     [] { GetNkoStartupTimeout(1); }},
    {"GetSuiteVersionText", {At(RegistryView::k64, kVersionKey, "CurrentVersion", Text("1.0"))}, {},
     [] { GetSuiteVersionText(); }},
    // Installation paths: read, value missing with and without a fallback.
    {"GetVxipnpPathStored", {At(RegistryView::k64, kVxipnpKey, "VXIPNPPATH", Text("C:\\V"))}, {},
     [] { GetVxipnpPath(); }},
    {"GetVxipnpPath32Missing", {KeyOnly(RegistryView::k32, kVxipnpKey)}, {}, [] { GetVxipnpPath32(); }},
    {"GetLongVxipnpPathFallback", {At(RegistryView::k64, kVxipnpKey, "VXIPNPPATH", Text("C:\\V"))}, {},
     [] { GetLongVxipnpPath(); }},
    {"GetSuiteLongBaseDir32Fallback", {At(RegistryView::k32, kSuiteKey, "BaseDir", Text("C:\\S"))}, {},
     [] { GetSuiteLongBaseDir32(); }},
    {"GetNiVxiPathTooLarge", {At(RegistryView::k64, kNiVxiKey, "NIVXIPATH", kTooLarge)}, {}, [] { GetNiVxiPath(); }},
    {"IsNiVisaInstalled", {KeyOnly(RegistryView::k64, kNiVisaKey)}, {}, [] { IsNiVisaInstalled(); }},
    {"GetBexlIniPath", {Suite("", "BaseDir", Text("C:\\S"))}, {}, [] { GetBexlIniPath(); }},
};

class KeyHandleTest : public SettingsTest, public testing::WithParamInterface<HandleCase> {};

TEST_P(KeyHandleTest, EveryKeyOpenedIsClosedBeforeTheCallReturns) {
    const HandleCase& c = GetParam();
    for (const Laid& laid : c.laid) {
        // The name decides between an empty key and a key with a value.
        if (laid.name.empty()) {
            ASSERT_TRUE(testreg::CreateKey(laid.view, laid.path));
        } else {
            ASSERT_TRUE(testreg::SetValue(laid.view, laid.path, laid.name, laid.value.type, laid.value.bytes));
        }
    }
    // After the values are laid, as a key without write rights would refuse them.
    for (const std::string& subkey : c.readOnly) {
        MakeReadOnly(subkey);
    }
    // Begun after the preparation, so that keys opened by the harness are not counted. As a local
    // it is gone again before the fixture's tear-down runs.
    OpenKeyWatch watch;
    ASSERT_TRUE(watch.installed());
    c.run();
    // Without this an operation that failed at its first open would pass the next two checks,
    // having nothing to leave open.
    EXPECT_GE(watch.opened(), 1u) << "the operation was to open a key";
    EXPECT_EQ(watch.stillOpen(), 0u) << "a key was left open";
    // Catches a double close, which the check above misses: one open and two closes leave 0 keys
    // open but 1 stray close.
    EXPECT_EQ(watch.strayCloses(), 0u) << "a key was closed that the operation had not opened";
}

// CaseName supplies the suffix of the test names, which gtest needs to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Operations, KeyHandleTest, testing::ValuesIn(kHandleCases), CaseName<HandleCase>);

}  // namespace
