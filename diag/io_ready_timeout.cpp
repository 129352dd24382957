#include "diag/io_ready.h"

#include <climits>

#include "common/last_error_keeper.h"
#include "config/registry_key.h"
#include "config/suite_registry.h"

namespace {

// The value is read into this many bytes; a longer value is not read.
constexpr DWORD kTimeoutValueBytes = 256;

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The signed decimal number at the start of `text` (white space skipped, an
// optional sign, digits up to the first other character), looking at no more
// than `length` characters and stopping at a zero. No digits give 0. The
// magnitude is held just past the 32-bit range, which is all a caller needs
// to tell it is beyond.
long long LeadingDecimal(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && IsWhiteSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (magnitude <= INT_MAX) {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace

extern "C" int GetWaitForIOReadyTimeout(void) {
    LastErrorKeeper keeper;
    int result = IO_READY_DEFAULT_TIMEOUT_MS;
    RegistryKey key;
    if (OpenKeyFull64(HKEY_LOCAL_MACHINE, GetSuiteConfigKeyPath(), key.Receive()) != ERROR_SUCCESS) {
        return result;
    }
    // Whatever the value's type, its data is taken as text.
    char data[kTimeoutValueBytes];
    DWORD bytes = sizeof data;
    if (RegQueryValueExA(key.get(), IO_READY_TIMEOUT_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                         &bytes) != ERROR_SUCCESS) {
        return result;
    }
    const long long number = LeadingDecimal(data, bytes < sizeof data ? bytes : sizeof data);
    if (number > INT_MAX) {
        result = INT_MAX;
    } else if (number > 0) {
        result = static_cast<int>(number);
    }
    return result;
}
