/*
 * Converts between UTF-8, UTF-16 and the ANSI code page, with UTF-16 as the middle step between
 * the two narrow encodings. ToWide and FromWide call the system twice, once to measure and once to
 * fill, and report through a flag whether the conversion held. The strict functions act on that
 * flag, while the lenient ones ignore it and return what they got.
 */
#include "tools/suitecfg/text_encoding.h"

#include <windows.h>

namespace {

std::wstring ToWide(UINT codePage, DWORD flags, const std::string& text, bool* exact) {
    *exact = true;
    // The system call fails for a length of zero, so an empty text is answered here and counts as
    // exact.
    if (text.empty()) {
        return std::wstring();
    }
    const int length = static_cast<int>(text.size());
    // Invalid input makes this return 0 only with MB_ERR_INVALID_CHARS; without it, bad UTF-8 is
    // replaced and still counts as exact. With an explicit length, no terminator is counted.
    int needed = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (needed <= 0) {
        *exact = false;
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), length, &wide[0], needed);
    return wide;
}

std::string FromWide(UINT codePage, DWORD flags, const std::wstring& text, bool* exact) {
    *exact = true;
    if (text.empty()) {
        return std::string();
    }
    const int length = static_cast<int>(text.size());
    // Only code pages other than UTF-8 report characters they had to replace.
    BOOL usedDefault = FALSE;
    // For CP_UTF8 the system call fails unless this pointer is null.
    BOOL* usedDefaultArg = codePage == CP_UTF8 ? nullptr : &usedDefault;
    int needed = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, usedDefaultArg);
    // A single replaced character discards the whole text, so no partly converted result is
    // returned.
    if (needed <= 0 || usedDefault) {
        *exact = false;
        return std::string();
    }
    std::string narrow(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), length, &narrow[0], needed, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& text) {
    bool exact = true;
    return ToWide(CP_UTF8, 0, text, &exact);
}

std::string WideToUtf8(const std::wstring& text) {
    bool exact = true;
    return FromWide(CP_UTF8, 0, text, &exact);
}

std::string AnsiToUtf8(const std::string& text) {
    if (GetACP() == CP_UTF8) {
        return text;
    }
    bool exact = true;
    return WideToUtf8(ToWide(CP_ACP, 0, text, &exact));
}

bool Utf8ToAnsi(const std::string& text, std::string* ansi) {
    bool exact = true;
    std::wstring wide = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, &exact);
    if (!exact) {
        return false;
    }
    // This comes after the validity check, so malformed UTF-8 is refused on such a system too. It
    // must come before FromWide, which is given CP_ACP, does not see that it means UTF-8, and
    // would pass arguments the system rejects for it.
    if (GetACP() == CP_UTF8) {
        *ansi = text;
        return true;
    }
    // Without this flag a look-alike could stand in for a missing character and not be reported as
    // a replacement.
    std::string converted = FromWide(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, &exact);
    if (!exact) {
        return false;
    }
    *ansi = converted;
    return true;
}

bool IsValidUtf8(const std::string& text) {
    bool exact = true;
    ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, &exact);
    return exact;
}

std::wstring AnsiToWide(const std::string& text) {
    bool exact = true;
    return ToWide(CP_ACP, 0, text, &exact);
}

std::string WideToAnsi(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    const int length = static_cast<int>(text.size());
    // FromWide is not used because it returns nothing once a character is replaced, and here the
    // replacements are wanted.
    const int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, &narrow[0], needed, nullptr, nullptr);
    return narrow;
}

bool FitsAnsiCodePage(const std::wstring& text) {
    if (GetACP() == CP_UTF8) {
        return true;
    }
    bool exact = true;
    // The converted text is dropped; only the flag matters.
    FromWide(CP_ACP, WC_NO_BEST_FIT_CHARS, text, &exact);
    return exact;
}
