#pragma once
// What the setting readers, writers and named settings share: the opens of
// the suite configuration key and its subkeys with the access each operation
// asks for, the value query of either character width, and the composition
// of a key path in a bounded buffer.

#include <windows.h>

#include <cstddef>

#include "config/bounded_text.h"
#include "config/suite_registry.h"

namespace setting_access {

// Characters of a composed subkey path, terminator included.
const size_t kSubkeyPathChars = 128;

// Opens a key below HKEY_LOCAL_MACHINE; `path` is never null.
template <typename Char>
using KeyOpener = LONG (*)(const Char* path, HKEY* key);

// For querying only: works for callers without write rights.
inline LONG OpenForQuery(const char* path, HKEY* key) {
    return OpenKey64(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, key);
}

// For full access: a caller without write rights gets ERROR_ACCESS_DENIED.
inline LONG OpenForFullAccess(const char* path, HKEY* key) {
    return OpenKeyFull64(HKEY_LOCAL_MACHINE, path, key);
}

inline LONG OpenForFullAccessW(const wchar_t* path, HKEY* key) {
    return OpenKeyFull64W(HKEY_LOCAL_MACHINE, path, key);
}

inline const char* SuiteKeyPath(char) {
    return GetSuiteConfigKeyPath();
}

inline const wchar_t* SuiteKeyPath(wchar_t) {
    return GetSuiteConfigKeyPathW();
}

inline LONG QueryValue(HKEY key, const char* name, DWORD* type, void* data, DWORD* bytes) {
    return RegQueryValueExA(key, name, nullptr, type, static_cast<BYTE*>(data), bytes);
}

inline LONG QueryValue(HKEY key, const wchar_t* name, DWORD* type, void* data, DWORD* bytes) {
    return RegQueryValueExW(key, name, nullptr, type, static_cast<BYTE*>(data), bytes);
}

// Forms "<keyPath>\<subkey>" (or the key path alone for a null `subkey`) in
// `path`. Returns false, the path then naming nothing, when it does not fit:
// a cut path could name some other key.
template <typename Char, size_t Capacity>
bool ComposePath(Char (&path)[Capacity], const Char* keyPath, const Char* subkey) {
    static const Char kSeparator[] = {'\\', 0};
    size_t length = 0;
    path[0] = 0;
    bool whole = bounded_text::Append(path, Capacity, &length, keyPath);
    if (whole && subkey != nullptr) {
        whole = bounded_text::Append(path, Capacity, &length, kSeparator) &&
                bounded_text::Append(path, Capacity, &length, subkey);
    }
    if (!whole) {
        path[0] = 0;
    }
    return whole;
}

// Characters of the path of a named setting's subkey ("VISAInfo").
const size_t kSettingKeyPathChars = 1024;

// Opens the suite configuration key (null `subkey`) or one of its subkeys
// for full access, as the named settings that work on the registry directly
// do. A subkey path that does not fit its buffer names no key that could be
// opened: ERROR_FILE_NOT_FOUND, without a registry call.
inline LONG OpenSettingKey(const char* subkey, HKEY* key) {
    char path[kSettingKeyPathChars];
    if (!ComposePath(path, GetSuiteConfigKeyPath(), subkey)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return OpenKeyFull64(HKEY_LOCAL_MACHINE, path, key);
}

}  // namespace setting_access
