#pragma once
// Value names compared as the registry compares them: each UTF-16 unit
// folded to upper case by the system's own table, whatever the script, so
// that "SCOPÉ" and "scopé" name one value, as "DMM" and "dmm" do. Every place
// where the tool matches a name against stored names asks here.

#include <string>

// True when the registry takes the two names for one.
bool SameRegistryName(const std::wstring& a, const std::wstring& b);
// True when the two UTF-16 units are one character to the registry.
bool SameRegistryChar(wchar_t a, wchar_t b);

// An order in which names the registry takes for one are equal, for sets
// and maps of value names.
struct RegistryNameLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};
