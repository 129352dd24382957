/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and turns the bytes of a file into
 * UTF-8. Conversions between narrow encodings go through UTF-16, using ToWide and FromWide, which
 * size the result with one Windows call and fill it with a second. Their exact flag tells strict
 * callers that something could not be converted; lenient callers drop it. DecodeTextFile looks for
 * a byte-order mark first and judges the bytes themselves only when there is none.
 */
#include "tools/suitecfg/text_encoding.h"

#include <windows.h>

namespace {

// The flags decide how strict this is: with MB_ERR_INVALID_CHARS, malformed input makes the sizing
// call return 0 and clears exact; with 0, Windows substitutes what it cannot decode. Empty text
// returns early because the Windows call rejects a length of 0.
std::wstring ToWide(UINT codePage, DWORD flags, const std::string& text, bool* exact) {
    *exact = true;
    if (text.empty()) {
        return std::wstring();
    }
    // The length is passed explicitly, so zero characters inside the text are converted too and no
    // terminator is counted.
    const int length = static_cast<int>(text.size());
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
    // For UTF-8 this pointer must be null, or the Windows call fails.
    BOOL* usedDefaultArg = codePage == CP_UTF8 ? nullptr : &usedDefault;
    int needed = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, usedDefaultArg);
    // A replaced character gives an empty result, not a text with "?" in it.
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
    // The text is already UTF-8 then, and is returned byte for byte without a round trip.
    if (GetACP() == CP_UTF8) {
        return text;
    }
    bool exact = true;
    return WideToUtf8(ToWide(CP_ACP, 0, text, &exact));
}

bool Utf8ToAnsi(const std::string& text, std::string* ansi) {
    bool exact = true;
    // The check comes before the code page shortcut, so malformed UTF-8 is refused even where ANSI
    // is UTF-8. The caller's string is not touched when the result is false.
    std::wstring wide = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text, &exact);
    if (!exact) {
        return false;
    }
    if (GetACP() == CP_UTF8) {
        *ansi = text;
        return true;
    }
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

bool FitsAnsiCodePage(const std::wstring& text) {
    // Needed as a case of its own: WC_NO_BEST_FIT_CHARS is not accepted for UTF-8, so the call
    // below would fail for every text.
    if (GetACP() == CP_UTF8) {
        return true;
    }
    bool exact = true;
    FromWide(CP_ACP, WC_NO_BEST_FIT_CHARS, text, &exact);
    return exact;
}

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";

bool StartsWith(const std::string& bytes, const char* mark, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

bool DecodeUtf16(const std::string& bytes, bool bigEndian, std::string* utf8, std::string* problem) {
    // The caller must have matched the two-byte mark already; with fewer than two bytes this
    // subtraction would wrap.
    const size_t body = bytes.size() - 2;
    if (body % 2 != 0) {
        *problem = "UTF-16 text of an odd number of bytes";
        return false;
    }
    std::wstring wide(body / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        const unsigned char first = static_cast<unsigned char>(bytes[2 + 2 * i]);
        const unsigned char second = static_cast<unsigned char>(bytes[3 + 2 * i]);
        // Bytes 41 00 in little-endian and 00 41 in big-endian order both give 0x0041, "A".
        wide[i] = static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    // A file of nothing but its mark is valid empty text; the Windows call would fail on length 0
    // and have it reported as bad UTF-16.
    if (wide.empty()) {
        utf8->clear();
        return true;
    }
    const int length = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, nullptr, 0, nullptr,
                                           nullptr);
    if (needed <= 0) {
        *problem = "not valid UTF-16 text (a surrogate without its pair)";
        return false;
    }
    utf8->assign(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, &(*utf8)[0], needed, nullptr, nullptr);
    return true;
}

// Text as an editor writes it: no zero byte and no control character but
// tab, line ends and form feed.
bool HoldsOnlyText(const std::string& bytes) {
    // Bytes from 0x80 up pass here and are left to IsValidUtf8.
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// UTF-16 of plain text without its mark: in the first characters, every
// second byte is zero and the others are not.
bool LooksLikeUnmarkedUtf16(const std::string& bytes) {
    // Samples at most 64 bytes, rounded down to whole pairs: 7 bytes give 6, and a single byte
    // gives 0, too little to judge.
    const size_t sampled = bytes.size() < 64 ? bytes.size() & ~static_cast<size_t>(1) : 64;
    if (sampled < 2) {
        return false;
    }
    // Zeros at odd positions, as in 41 00 42 00, mean little-endian; zeros at even positions mean
    // big-endian. One byte out of step rejects that order.
    for (const size_t zeroAt : {static_cast<size_t>(0), static_cast<size_t>(1)}) {
        bool pattern = true;
        for (size_t i = 0; i < sampled && pattern; ++i) {
            pattern = (bytes[i] == '\0') == (i % 2 == zeroAt);
        }
        if (pattern) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool DecodeTextFile(const std::string& bytes, std::string* utf8, std::string* problem) {
    if (StartsWith(bytes, kUtf8Mark, 3)) {
        *utf8 = bytes.substr(3);
        return true;
    }
    if (StartsWith(bytes, "\xFF\xFE", 2)) {
        return DecodeUtf16(bytes, false, utf8, problem);
    }
    if (StartsWith(bytes, "\xFE\xFF", 2)) {
        return DecodeUtf16(bytes, true, utf8, problem);
    }
    // Must precede the text check, which would refuse the zero bytes with a less helpful message.
    if (LooksLikeUnmarkedUtf16(bytes)) {
        *problem = "not UTF-8 text: it looks like UTF-16 without a byte-order mark";
        return false;
    }
    // An empty file passes both checks and gives empty text.
    if (!HoldsOnlyText(bytes) || !IsValidUtf8(bytes)) {
        *problem = "it is not text (it holds bytes that no text file holds)";
        return false;
    }
    *utf8 = bytes;
    return true;
}
