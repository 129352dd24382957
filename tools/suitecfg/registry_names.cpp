/*
 * Names are compared by one ordinal system call that ignores case; its result is tested against a
 * named constant, because the failure result 0 must count as neither equal nor less.
 */
#include "tools/suitecfg/registry_names.h"

#include <windows.h>

namespace {

int Compare(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
    return CompareStringOrdinal(a, static_cast<int>(aLength), b, static_cast<int>(bLength), TRUE);
}

}  // namespace

bool SameRegistryName(const std::wstring& a, const std::wstring& b) {
    // Folding unit by unit keeps the length, so different sizes settle it.
    return a.size() == b.size() && Compare(a.data(), a.size(), b.data(), b.size()) == CSTR_EQUAL;
}

bool SameRegistryChar(wchar_t a, wchar_t b) {
    return a == b || Compare(&a, 1, &b, 1) == CSTR_EQUAL;
}

bool RegistryNameLess::operator()(const std::wstring& a, const std::wstring& b) const {
    return Compare(a.data(), a.size(), b.data(), b.size()) == CSTR_LESS_THAN;
}
