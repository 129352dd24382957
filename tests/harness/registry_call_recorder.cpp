/*
 * Patches advapi32 entries in the import table of the running program so that its registry calls
 * pass through the replacements here. A replacement notes the arguments in a RegistryCall, calls
 * the real function through g_originals, adds the status, appends the entry to g_calls and returns
 * the status unchanged. The replacements are plain functions with no object to hold state, so the
 * pointers and the list are global and outlive a recorder. RegistryCallRecorder installs the
 * patches, keeps them in patches_ and hands out copies of the list.
 */
#include "tests/harness/registry_call_recorder.h"

#include <mutex>

#include "tests/harness/import_patch.h"

namespace {

using OpenKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
using OpenKeyExW = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using OpenKeyA = LONG(WINAPI*)(HKEY, LPCSTR, PHKEY);
using EnumKeyExA = LONG(WINAPI*)(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, PFILETIME);
using EnumValueA = LONG(WINAPI*)(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using CreateKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*, PHKEY,
                                   LPDWORD);
using CreateKeyExW = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*, PHKEY,
                                   LPDWORD);
using DeleteKeyA = LONG(WINAPI*)(HKEY, LPCSTR);
using DeleteKeyW = LONG(WINAPI*)(HKEY, LPCWSTR);
using DeleteKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
using DeleteKeyExW = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
using SetValueExA = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
using SetValueExW = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
using QueryValueExA = LONG(WINAPI*)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using QueryValueExW = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);

// Filled by Patch, one pointer per replaced function. A pointer stays null when the program does
// not import that function, and its replacement is then not reached through the import table.
struct Originals {
    OpenKeyExA openA = nullptr;
    OpenKeyExW openW = nullptr;
    OpenKeyA openPlainA = nullptr;
    EnumKeyExA enumKeyA = nullptr;
    EnumValueA enumValueA = nullptr;
    CreateKeyExA createA = nullptr;
    CreateKeyExW createW = nullptr;
    DeleteKeyA deleteA = nullptr;
    DeleteKeyW deleteW = nullptr;
    DeleteKeyExA deleteExA = nullptr;
    DeleteKeyExW deleteExW = nullptr;
    SetValueExA setA = nullptr;
    SetValueExW setW = nullptr;
    QueryValueExA queryA = nullptr;
    QueryValueExW queryW = nullptr;
};

Originals g_originals;
std::mutex g_mutex;
std::vector<RegistryCall> g_calls;

std::wstring Wide(LPCSTR text) {
    std::wstring wide;
    if (text == nullptr) {
        return wide;
    }
    // The length of -1 makes the count include the terminator: "abc" gives 4 units and a string of
    // 3. A count of 1 is empty text and 0 a failure; both leave the result empty.
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units > 1) {
        wide.resize(static_cast<size_t>(units - 1));
        MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], units);
    }
    return wide;
}

std::wstring Wide(LPCWSTR text) {
    return text == nullptr ? std::wstring() : std::wstring(text);
}

template <typename Text>
RegistryCall NewCall(const char* function, HKEY parent, Text subkey) {
    RegistryCall call;
    call.function = function;
    call.parent = parent;
    // Keeps a null subkey apart from an empty one, since Wide turns both into an empty string.
    call.subkeyGiven = subkey != nullptr;
    call.subkey = Wide(subkey);
    return call;
}

void Record(const RegistryCall& call) {
    // Held only for the append, not during the registry call, so entries from several threads
    // stand in the order in which they got here after their calls returned.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back(call);
}

// Must match the real function in parameters and calling convention, because callers reach it
// through the import slot meant for that function.
LONG WINAPI RecordOpenA(HKEY parent, LPCSTR subkey, DWORD options, REGSAM access, PHKEY key) {
    RegistryCall call = NewCall("RegOpenKeyExA", parent, subkey);
    call.optionsOrReserved = options;
    call.access = access;
    // Called through the saved pointer: the plain name would go through the patched import and
    // come back here without end.
    call.status = g_originals.openA(parent, subkey, options, access, key);
    Record(call);
    return call.status;
}

LONG WINAPI RecordOpenW(HKEY parent, LPCWSTR subkey, DWORD options, REGSAM access, PHKEY key) {
    RegistryCall call = NewCall("RegOpenKeyExW", parent, subkey);
    call.optionsOrReserved = options;
    call.access = access;
    call.status = g_originals.openW(parent, subkey, options, access, key);
    Record(call);
    return call.status;
}

// This form takes no options or access mask, so both fields stay 0 in the entry.
LONG WINAPI RecordOpenPlainA(HKEY parent, LPCSTR subkey, PHKEY key) {
    RegistryCall call = NewCall("RegOpenKeyA", parent, subkey);
    call.status = g_originals.openPlainA(parent, subkey, key);
    Record(call);
    return call.status;
}

LONG WINAPI RecordEnumKeyA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPSTR keyClass,
                           LPDWORD classChars, PFILETIME written) {
    // An enumeration has no subkey argument. The cast picks the narrow Wide overload, as a bare
    // nullptr would fit both.
    RegistryCall call = NewCall("RegEnumKeyExA", key, static_cast<LPCSTR>(nullptr));
    call.optionsOrReserved = index;
    // The end of an enumeration is recorded too: a key with two subkeys read to the end gives
    // indexes 0, 1 and 2, the last with ERROR_NO_MORE_ITEMS.
    call.status = g_originals.enumKeyA(key, index, name, nameChars, reserved, keyClass, classChars, written);
    Record(call);
    return call.status;
}

LONG WINAPI RecordEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD size) {
    RegistryCall call = NewCall("RegEnumValueA", key, static_cast<LPCSTR>(nullptr));
    call.optionsOrReserved = index;
    call.status = g_originals.enumValueA(key, index, name, nameChars, reserved, type, data, size);
    Record(call);
    return call.status;
}

template <typename Text, typename Class, typename Original>
LONG RecordCreate(const char* function, Original original, HKEY parent, Text subkey, DWORD reserved,
                  Class keyClass, DWORD options, REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY key,
                  LPDWORD disposition) {
    RegistryCall call = NewCall(function, parent, subkey);
    call.optionsOrReserved = reserved;
    call.access = access;
    // For the class, the security attributes and the disposition only the presence of the pointer
    // is noted. Whether the key was created or just opened is therefore not in the entry.
    call.classGiven = keyClass != nullptr;
    call.createOptions = options;
    call.securityGiven = security != nullptr;
    call.dispositionGiven = disposition != nullptr;
    call.status = original(parent, subkey, reserved, keyClass, options, access, security, key, disposition);
    Record(call);
    return call.status;
}

LONG WINAPI RecordCreateA(HKEY parent, LPCSTR subkey, DWORD reserved, LPSTR keyClass, DWORD options,
                          REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY key, LPDWORD disposition) {
    return RecordCreate("RegCreateKeyExA", g_originals.createA, parent, subkey, reserved, keyClass, options, access,
                        security, key, disposition);
}

LONG WINAPI RecordCreateW(HKEY parent, LPCWSTR subkey, DWORD reserved, LPWSTR keyClass, DWORD options,
                          REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY key, LPDWORD disposition) {
    return RecordCreate("RegCreateKeyExW", g_originals.createW, parent, subkey, reserved, keyClass, options, access,
                        security, key, disposition);
}

// No access mask here, so access stays 0, unlike the Ex forms, where it carries the registry view.
LONG WINAPI RecordDeleteA(HKEY parent, LPCSTR subkey) {
    RegistryCall call = NewCall("RegDeleteKeyA", parent, subkey);
    call.status = g_originals.deleteA(parent, subkey);
    Record(call);
    return call.status;
}

LONG WINAPI RecordDeleteW(HKEY parent, LPCWSTR subkey) {
    RegistryCall call = NewCall("RegDeleteKeyW", parent, subkey);
    call.status = g_originals.deleteW(parent, subkey);
    Record(call);
    return call.status;
}

LONG WINAPI RecordDeleteExA(HKEY parent, LPCSTR subkey, REGSAM access, DWORD reserved) {
    RegistryCall call = NewCall("RegDeleteKeyExA", parent, subkey);
    call.access = access;
    call.optionsOrReserved = reserved;
    call.status = g_originals.deleteExA(parent, subkey, access, reserved);
    Record(call);
    return call.status;
}

LONG WINAPI RecordDeleteExW(HKEY parent, LPCWSTR subkey, REGSAM access, DWORD reserved) {
    RegistryCall call = NewCall("RegDeleteKeyExW", parent, subkey);
    call.access = access;
    call.optionsOrReserved = reserved;
    call.status = g_originals.deleteExW(parent, subkey, access, reserved);
    Record(call);
    return call.status;
}

template <typename Text, typename Original>
LONG RecordSet(const char* function, Original original, HKEY key, Text name, DWORD reserved, DWORD type,
               const BYTE* data, DWORD size) {
    RegistryCall call = NewCall(function, key, static_cast<Text>(nullptr));
    // A null and an empty name look alike here; for the registry both mean the key's default
    // value.
    call.valueName = Wide(name);
    call.optionsOrReserved = reserved;
    call.valueType = type;
    // The bytes themselves are not kept: writing a REG_DWORD leaves type 4 and size 4.
    call.dataSize = size;
    call.status = original(key, name, reserved, type, data, size);
    Record(call);
    return call.status;
}

LONG WINAPI RecordSetA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    return RecordSet("RegSetValueExA", g_originals.setA, key, name, reserved, type, data, size);
}

LONG WINAPI RecordSetW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    return RecordSet("RegSetValueExW", g_originals.setW, key, name, reserved, type, data, size);
}

template <typename Text, typename Original>
LONG RecordQuery(const char* function, Original original, HKEY key, Text name, LPDWORD reserved, LPDWORD type,
                 LPBYTE data, LPDWORD size) {
    RegistryCall call = NewCall(function, key, static_cast<Text>(nullptr));
    call.valueName = Wide(name);
    // Read before the call, which overwrites it with the size of the data: a 256-byte buffer
    // offered for a 4-byte value is recorded as 256.
    call.dataSize = size != nullptr ? *size : 0;
    call.status = original(key, name, reserved, type, data, size);
    Record(call);
    return call.status;
}

LONG WINAPI RecordQueryA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    return RecordQuery("RegQueryValueExA", g_originals.queryA, key, name, reserved, type, data, size);
}

LONG WINAPI RecordQueryW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    return RecordQuery("RegQueryValueExW", g_originals.queryW, key, name, reserved, type, data, size);
}

// The program may import a function or not; a call it does not import cannot
// be made through its import table and needs no recording.
template <typename Function>
void Patch(std::vector<std::unique_ptr<ImportPatch>>& patches, const char* name, Function replacement,
           Function* original) {
    // The null module name means the executable itself, so calls that a DLL makes through its own
    // import table are not recorded.
    auto patch = std::make_unique<ImportPatch>(GetModuleHandleW(nullptr), "advapi32.dll", name,
                                               reinterpret_cast<void*>(replacement));
    if (patch->installed()) {
        *original = reinterpret_cast<Function>(patch->original());
        // The patch has to outlive this function, so patches_ takes it over; one that was not
        // installed is destroyed on return.
        patches.push_back(std::move(patch));
    }
}

}  // namespace

RegistryCallRecorder::RegistryCallRecorder() {
    // g_calls outlives a recorder, so entries of an earlier one are removed before the first
    // patch.
    Clear();
    Patch(patches_, "RegOpenKeyExA", &RecordOpenA, &g_originals.openA);
    Patch(patches_, "RegOpenKeyExW", &RecordOpenW, &g_originals.openW);
    Patch(patches_, "RegOpenKeyA", &RecordOpenPlainA, &g_originals.openPlainA);
    Patch(patches_, "RegEnumKeyExA", &RecordEnumKeyA, &g_originals.enumKeyA);
    Patch(patches_, "RegEnumValueA", &RecordEnumValueA, &g_originals.enumValueA);
    Patch(patches_, "RegCreateKeyExA", &RecordCreateA, &g_originals.createA);
    Patch(patches_, "RegCreateKeyExW", &RecordCreateW, &g_originals.createW);
    Patch(patches_, "RegDeleteKeyA", &RecordDeleteA, &g_originals.deleteA);
    Patch(patches_, "RegDeleteKeyW", &RecordDeleteW, &g_originals.deleteW);
    Patch(patches_, "RegDeleteKeyExA", &RecordDeleteExA, &g_originals.deleteExA);
    Patch(patches_, "RegDeleteKeyExW", &RecordDeleteExW, &g_originals.deleteExW);
    Patch(patches_, "RegSetValueExA", &RecordSetA, &g_originals.setA);
    Patch(patches_, "RegSetValueExW", &RecordSetW, &g_originals.setW);
    Patch(patches_, "RegQueryValueExA", &RecordQueryA, &g_originals.queryA);
    Patch(patches_, "RegQueryValueExW", &RecordQueryW, &g_originals.queryW);
}

// Defined here because the header only declares ImportPatch, and destroying the unique_ptr
// elements needs the complete type.
RegistryCallRecorder::~RegistryCallRecorder() = default;

// True with a single patch in place; it does not tell that each listed call is covered.
bool RegistryCallRecorder::installed() const {
    return !patches_.empty();
}

// Returns a copy, so the test can look through it without the lock while calls go on being
// recorded.
std::vector<RegistryCall> RegistryCallRecorder::calls() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

void RegistryCallRecorder::Clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}
