#pragma once
// The one conversion of a registry value into an integer setting, shared by
// every integer reader, narrow and wide, and the decimal parse that the
// start-up time-out uses as well.

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstring>

namespace setting_conversion {

// The value buffer of the integer readers: 16 bytes for the narrow ones, 32
// bytes (16 UTF-16 units) for the wide one; 16 characters either way.
const size_t kValueChars = 16;

template <typename Char>
bool IsSpace(Char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Base-10 number at the start of the first `length` characters of `text`
// (which need not be terminated): leading white space and one sign, then
// digits up to the first non-digit or a zero character. No digit gives 0; a
// number beyond the 32-bit range gives the nearest limit.
template <typename Char>
int ParseDecimal(const Char* text, size_t length) {
    size_t i = 0;
    while (i < length && IsSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Magnitude kept within one beyond INT_MAX, enough to tell both limits.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    if (negative) {
        return static_cast<int>(-magnitude);
    }
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

// Whether the first `length` characters of `text`, up to a zero character,
// are exactly `word` (ASCII letters), ignoring case.
template <typename Char>
bool IsWordIgnoringCase(const Char* text, size_t length, const char* word) {
    size_t i = 0;
    for (; i < length && text[i] != 0; ++i) {
        Char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<Char>(c - 'A' + 'a');
        }
        char w = word[i];
        if (w >= 'A' && w <= 'Z') {
            w = static_cast<char>(w - 'A' + 'a');
        }
        if (w == 0 || c != static_cast<Char>(w)) {
            return false;
        }
    }
    return word[i] == 0;
}

// Converts the value that a reader read into its zero-filled value buffer
// (`bytes` of data of registry type `type`). A text ends at its first zero
// character or where the data ends, within the buffer. `words` admits the
// texts "True" and "False".
template <typename Char>
int Convert(DWORD type, const Char (&buffer)[kValueChars], DWORD bytes, bool words, int defaultValue) {
    switch (type) {
        case REG_SZ: {
            size_t length = bytes / sizeof(Char);
            if (length > kValueChars) {
                length = kValueChars;
            }
            if (words && IsWordIgnoringCase(buffer, length, "False")) {
                return 0;
            }
            if (words && IsWordIgnoringCase(buffer, length, "True")) {
                return 1;
            }
            return ParseDecimal(buffer, length);
        }
        case REG_DWORD: {
            // Shorter data leaves the zeros of the buffer in the high bytes.
            DWORD value = 0;
            std::memcpy(&value, buffer, sizeof(value));
            return static_cast<int>(value);
        }
        case REG_BINARY:
            return reinterpret_cast<const BYTE*>(buffer)[0];
        default:
            return defaultValue;
    }
}

}  // namespace setting_conversion
