#include "common/version_text.h"

namespace {

constexpr DWORD kLargestNumber = 0xFFFFFFFF;

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads one number at `cursor` and moves past it. False, leaving *value and
// `cursor` alone, when no digit follows the white space and the sign.
bool ReadNumber(const char*& cursor, DWORD* value) {
    const char* at = cursor;
    while (IsWhiteSpace(*at)) {
        ++at;
    }
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') {
        ++at;
    }
    if (!IsDigit(*at)) {
        return false;
    }
    DWORD number = 0;
    bool tooLarge = false;
    for (; IsDigit(*at); ++at) {
        const DWORD digit = static_cast<DWORD>(*at - '0');
        if (tooLarge || number > (kLargestNumber - digit) / 10) {
            tooLarge = true;
        } else {
            number = number * 10 + digit;
        }
    }
    // Unsigned negation wraps, as strtoul's does; a number too large to
    // read is the largest one, whatever its sign.
    *value = tooLarge ? kLargestNumber : (negative ? 0u - number : number);
    cursor = at;
    return true;
}

}  // namespace

void ReadVersionText(const char* text, DWORD* ms, DWORD* ls) {
    DWORD numbers[4] = {0, 0, 0, 0};
    const char* cursor = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*cursor != '.') {
                break;
            }
            ++cursor;
        }
        if (!ReadNumber(cursor, &numbers[i])) {
            break;
        }
    }
    *ms = (numbers[0] << 16) | numbers[1];
    *ls = (numbers[2] << 16) | numbers[3];
}
