#pragma once
// Names of the keys and values that hold the suite identity, in the narrow
// and the UTF-16 form, for the code that resolves the identity and forms the
// configuration key path.

#include <windows.h>

#include "config/suite_registry.h"

// Selects the registry calls and the texts of one character width, so that
// the narrow and the wide operations share one algorithm.
struct NarrowRegistryText {
    using Char = char;

    static constexpr const char* kIdentityKey = "SOFTWARE\\Zantrel\\Tessaline";
    static constexpr const char* kMfgNameValue = "MfgName";
    static constexpr const char* kKeyNameValue = "KeyName";
    static constexpr const char* kLegacyKey = "SOFTWARE\\Valcorien\\BEXL";
    static constexpr const char* kDefaultMfgName = "Zantrel";
    static constexpr const char* kDefaultKeyName = "Tessaline";
    static constexpr const char* kLegacyMfgName = "Valcorien";
    static constexpr const char* kLegacyKeyName = "BEXL";
    static constexpr const char* kPathRoot = "SOFTWARE\\";
    static constexpr const char* kPathSeparator = "\\";
    static constexpr const char* kPathLeaf = "\\CurrentVersion";

    static LONG OpenFull(HKEY parent, const char* subkey, HKEY* key) { return OpenKeyFull64(parent, subkey, key); }
    static LONG CreateFull(HKEY parent, const char* subkey, HKEY* key) { return CreateKeyFull64(parent, subkey, key); }
    static LONG Query(HKEY key, const char* name, char* buffer, DWORD* bytes) {
        return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), bytes);
    }
    static LONG SetText(HKEY key, const char* name, const char* text, size_t length) {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>(length + 1));
    }
};

struct WideRegistryText {
    using Char = wchar_t;

    static constexpr const wchar_t* kIdentityKey = L"SOFTWARE\\Zantrel\\Tessaline";
    static constexpr const wchar_t* kMfgNameValue = L"MfgName";
    static constexpr const wchar_t* kKeyNameValue = L"KeyName";
    static constexpr const wchar_t* kLegacyKey = L"SOFTWARE\\Valcorien\\BEXL";
    static constexpr const wchar_t* kDefaultMfgName = L"Zantrel";
    static constexpr const wchar_t* kDefaultKeyName = L"Tessaline";
    static constexpr const wchar_t* kLegacyMfgName = L"Valcorien";
    static constexpr const wchar_t* kLegacyKeyName = L"BEXL";
    static constexpr const wchar_t* kPathRoot = L"SOFTWARE\\";
    static constexpr const wchar_t* kPathSeparator = L"\\";
    static constexpr const wchar_t* kPathLeaf = L"\\CurrentVersion";

    static LONG OpenFull(HKEY parent, const wchar_t* subkey, HKEY* key) { return OpenKeyFull64W(parent, subkey, key); }
    static LONG CreateFull(HKEY parent, const wchar_t* subkey, HKEY* key) {
        return CreateKeyFull64W(parent, subkey, key);
    }
    static LONG Query(HKEY key, const wchar_t* name, wchar_t* buffer, DWORD* bytes) {
        return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), bytes);
    }
    static LONG SetText(HKEY key, const wchar_t* name, const wchar_t* text, size_t length) {
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>((length + 1) * sizeof(wchar_t)));
    }
};

// The separate configuration key of the older BEXL installation.
inline constexpr char kLegacyConfigKeyPath[] = "SOFTWARE\\Valcorien\\BEXL\\CurrentVersion";
