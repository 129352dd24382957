#pragma once
// Direct registry access for tests, independent of the product's helpers:
// create keys, store values of any type with chosen raw bytes, read back what
// is stored, and remove whole trees. Every path is below HKEY_LOCAL_MACHINE;
// the view says which of the two registry views is meant.
//
// The helpers work through the UTF-16 registry calls, so that a value's bytes
// are stored and read exactly as given, whatever its type, and long paths are
// not cut by the narrow calls' conversion.

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

enum class RegistryView : REGSAM {
    k64 = KEY_WOW64_64KEY,
    k32 = KEY_WOW64_32KEY,
};

// Both views, for loops over them.
extern const RegistryView kBothRegistryViews[2];

const char* RegistryViewName(RegistryView view);
void PrintTo(RegistryView view, std::ostream* os);

namespace testreg {

// A value as the registry holds it.
struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Bytes of a text as the registry stores a REG_SZ, with or without the
// terminating zero: UTF-16 for `Wide`, the text's own bytes for `Narrow`.
std::vector<BYTE> WideBytes(const std::wstring& text, bool terminated = true);
std::vector<BYTE> NarrowBytes(const std::string& text, bool terminated = true);

// ASCII (or ANSI code page) text to UTF-16 and back.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// Creates the key and every missing key on its path.
bool CreateKey(RegistryView view, const std::string& path);
bool KeyExists(RegistryView view, const std::string& path);

// Stores a value, creating the key when needed. `bytes` are stored as given.
bool SetValue(RegistryView view, const std::string& path, const std::string& name, DWORD type,
              const std::vector<BYTE>& bytes);
// A REG_SZ with its terminator.
bool SetString(RegistryView view, const std::string& path, const std::string& name, const std::string& text);
bool SetDword(RegistryView view, const std::string& path, const std::string& name, DWORD value);
bool DeleteValue(RegistryView view, const std::string& path, const std::string& name);

bool ValueExists(RegistryView view, const std::string& path, const std::string& name);
// False when the key or the value cannot be read.
bool GetValue(RegistryView view, const std::string& path, const std::string& name, StoredValue* value);
// The stored text of a string value up to its first zero, or `absent` when the
// value is missing.
std::string GetString(RegistryView view, const std::string& path, const std::string& name,
                      const std::string& absent = "<absent>");
// Number of values of a key; -1 when the key cannot be read.
int ValueCount(RegistryView view, const std::string& path);

// Removes the key with all its subkeys and values. Keys whose DACL withholds
// the rights to do so are given full access first (their owner keeps
// WRITE_DAC). A missing key counts as removed. Returns ERROR_SUCCESS or the
// first status that stopped the removal.
LONG DeleteTree(RegistryView view, const std::string& path);

// Full registry path for messages, e.g. "HKLM\SOFTWARE\X (64-bit view)".
std::string Describe(RegistryView view, const std::string& path);

}  // namespace testreg
