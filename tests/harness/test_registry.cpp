/*
 * Creates, fills, reads back and removes keys below HKEY_LOCAL_MACHINE, converting narrow paths
 * and names to UTF-16 before the registry calls. The view is merged into the access mask of each
 * open or create, so one path can mean two different keys. SetString and SetDword only build bytes
 * for SetValue, while GetString and ValueExists rest on GetValue. No key handle is kept between
 * calls, and failures come back as a status, false, -1 or the caller's fallback text.
 */
#include "tests/harness/test_registry.h"

#include <sddl.h>
#include <winternl.h>

#include <cstring>

#include "config/registry_key.h"

const RegistryView kBothRegistryViews[2] = {RegistryView::k64, RegistryView::k32};

const char* RegistryViewName(RegistryView view) {
    return view == RegistryView::k64 ? "64-bit view" : "32-bit view";
}

void PrintTo(RegistryView view, std::ostream* os) {
    *os << RegistryViewName(view);
}

namespace testreg {

namespace {

REGSAM Mask(RegistryView view, REGSAM access) {
    return access | static_cast<REGSAM>(view);
}

LONG OpenWide(RegistryView view, const std::wstring& path, REGSAM access, RegistryKey* key) {
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, Mask(view, access), key->Receive());
}

LONG Open(RegistryView view, const std::string& path, REGSAM access, RegistryKey* key) {
    return OpenWide(view, Widen(path), access, key);
}

// Opens the key with WRITE_DAC alone, because asking for more would be refused by the very DACL
// that is to be replaced.
LONG GrantEveryoneFullAccess(RegistryView view, const std::wstring& path) {
    RegistryKey key;
    LONG status = OpenWide(view, path, WRITE_DAC, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // One entry that allows Everyone (WD) all key rights (KA); it replaces the old DACL instead of
    // adding to it.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return static_cast<LONG>(GetLastError());
    }
    status = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor);
    // The conversion allocated the descriptor for the caller, so it is freed here whether or not
    // the key accepted it.
    LocalFree(descriptor);
    return status;
}

// Works depth first, since RegDeleteKeyExW refuses a key that still has subkeys. The first failure
// ends the whole removal, and what was deleted up to then stays deleted.
LONG DeleteTreeWide(RegistryView view, const std::wstring& path) {
    // DELETE is not needed to list subkeys; asking for it here makes a DACL that withholds it show
    // up as access denied while it can still be replaced.
    const REGSAM access = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE;
    std::vector<std::wstring> subkeys;
    {
        RegistryKey key;
        LONG status = OpenWide(view, path, access, &key);
        if (status == ERROR_FILE_NOT_FOUND) {
            return ERROR_SUCCESS;
        }
        // One grant and one retry: if the grant fails, the caller gets the original
        // ERROR_ACCESS_DENIED, otherwise the status of the second open.
        if (status == ERROR_ACCESS_DENIED && GrantEveryoneFullAccess(view, path) == ERROR_SUCCESS) {
            status = OpenWide(view, path, access, &key);
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        // Key names hold at most 255 characters on Windows, 256 under Wine.
        wchar_t name[512];
        for (DWORD index = 0;; ++index) {
            // The call overwrites length with the name's length, so the full capacity has to be
            // set again for each index.
            DWORD length = sizeof(name) / sizeof(name[0]);
            status = RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS) {
                break;
            }
            if (status != ERROR_SUCCESS) {
                return status;
            }
            subkeys.emplace_back(name, length);
        }
    }
    // Deletion waits until all names are collected, because removing a subkey during enumeration
    // would shift the indexes and skip some.
    for (const std::wstring& subkey : subkeys) {
        LONG status = DeleteTreeWide(view, path + L"\\" + subkey);
        if (status != ERROR_SUCCESS) {
            return status;
        }
    }
    // The view must be passed here too, or the process's default view would be used, and that may
    // hold a different key under the same path.
    return RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), static_cast<REGSAM>(view), 0);
}

}  // namespace

// "AB" gives 6 bytes with the terminator and 4 without; an empty unterminated text gives none. The
// terminator is copied from c_str(), which ends in a zero.
std::vector<BYTE> WideBytes(const std::wstring& text, bool terminated) {
    size_t units = text.size() + (terminated ? 1 : 0);
    std::vector<BYTE> bytes(units * sizeof(wchar_t));
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), text.c_str(), bytes.size());
    }
    return bytes;
}

std::vector<BYTE> NarrowBytes(const std::string& text, bool terminated) {
    size_t size = text.size() + (terminated ? 1 : 0);
    std::vector<BYTE> bytes(size);
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), text.c_str(), bytes.size());
    }
    return bytes;
}

// The first conversion measures and the second fills. Passing the length explicitly keeps embedded
// zeros and leaves the terminator out of the count; a length of zero would be refused, hence the
// early return.
std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// A key that is already there is opened and counts as success, with its values left alone.
bool CreateKey(RegistryView view, const std::string& path) {
    RegistryKey key;
    return RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           Mask(view, KEY_ALL_ACCESS), nullptr, key.Receive(), nullptr) == ERROR_SUCCESS;
}

bool KeyExists(RegistryView view, const std::string& path) {
    RegistryKey key;
    // Any right at all would do; READ_CONTROL is granted to the owner even
    // when the key's DACL grants nothing else.
    LONG status = Open(view, path, READ_CONTROL, &key);
    // A refusal also proves that the key is there.
    return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

// The registry's own value call of ntdll stores the bytes exactly as given.
// RegSetValueExW does not under Wine: it adds a terminator to a string value
// that lacks one, so it cannot lay out such values.
using SetValueKeyFunction = LONG(NTAPI*)(HANDLE key, UNICODE_STRING* name, ULONG index, ULONG type,
                                         const void* data, ULONG size);

bool SetValue(RegistryView view, const std::string& path, const std::string& name, DWORD type,
              const std::vector<BYTE>& bytes) {
    // Looked up on the first call and kept for later ones.
    static const auto setValueKey = reinterpret_cast<SetValueKeyFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey")));
    if (setValueKey == nullptr) {
        return false;
    }
    RegistryKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        Mask(view, KEY_ALL_ACCESS), nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    std::wstring wideName = Widen(name);
    UNICODE_STRING valueName;
    valueName.Buffer = &wideName[0];
    // UNICODE_STRING counts bytes, not characters, and excludes the terminator: a name of 4
    // characters has Length 8.
    valueName.Length = static_cast<USHORT>(wideName.size() * sizeof(wchar_t));
    valueName.MaximumLength = valueName.Length;
    // The native call returns an NTSTATUS, where zero is success, and not a Win32 error code.
    return setValueKey(key.get(), &valueName, 0, type, bytes.empty() ? nullptr : bytes.data(),
                       static_cast<ULONG>(bytes.size())) == 0;
}

bool SetString(RegistryView view, const std::string& path, const std::string& name, const std::string& text) {
    return SetValue(view, path, name, REG_SZ, WideBytes(Widen(text)));
}

bool SetDword(RegistryView view, const std::string& path, const std::string& name, DWORD value) {
    std::vector<BYTE> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return SetValue(view, path, name, REG_DWORD, bytes);
}

// A value that was not there gives false, just like a key that cannot be opened.
bool DeleteValue(RegistryView view, const std::string& path, const std::string& name) {
    RegistryKey key;
    if (Open(view, path, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    return RegDeleteValueW(key.get(), Widen(name).c_str()) == ERROR_SUCCESS;
}

bool ValueExists(RegistryView view, const std::string& path, const std::string& name) {
    StoredValue value;
    return GetValue(view, path, name, &value);
}

// Queries twice, first for the size and then for the data. A value that grows in between makes the
// second query fail, so the result is false; by then the caller's bytes have been overwritten, but
// not its type.
bool GetValue(RegistryView view, const std::string& path, const std::string& name, StoredValue* value) {
    RegistryKey key;
    if (Open(view, path, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    std::wstring wideName = Widen(name);
    DWORD size = 0;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return false;
    }
    value->bytes.assign(size, 0);
    BYTE* data = value->bytes.empty() ? nullptr : value->bytes.data();
    if (RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type, data, &size) != ERROR_SUCCESS) {
        return false;
    }
    // The second query reports the size really read, which may be smaller than the one measured.
    value->bytes.resize(size);
    value->type = type;
    return true;
}

std::string GetString(RegistryView view, const std::string& path, const std::string& name,
                      const std::string& absent) {
    StoredValue value;
    if (!GetValue(view, path, name, &value)) {
        return absent;
    }
    // The type is not checked, and an odd last byte is dropped: 5 stored bytes give 2 characters.
    std::wstring text(value.bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) {
        std::memcpy(&text[0], value.bytes.data(), text.size() * sizeof(wchar_t));
    }
    // Without a zero, find returns npos and the whole text is kept, so unterminated values can be
    // read too.
    return Narrow(text.substr(0, text.find(L'\0')));
}

// A readable key without values gives 0, which stays distinct from the -1 of a failure.
int ValueCount(RegistryView view, const std::string& path) {
    RegistryKey key;
    if (Open(view, path, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return -1;
    }
    DWORD values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
        return -1;
    }
    return static_cast<int>(values);
}

LONG DeleteTree(RegistryView view, const std::string& path) {
    return DeleteTreeWide(view, Widen(path));
}

std::string Describe(RegistryView view, const std::string& path) {
    return "HKLM\\" + path + " (" + RegistryViewName(view) + ")";
}

}  // namespace testreg
