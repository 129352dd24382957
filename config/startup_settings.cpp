// Settings of the suite's start-up: the auto-start flag of the I/O server
// and the two start-up time-outs.

#include "config/bounded_text.h"
#include "config/registry_key.h"
#include "config/setting_access.h"
#include "config/setting_conversion.h"
#include "config/suite_settings.h"

namespace {

// Characters of the time-out's text, terminator included.
const size_t kTimeoutTextChars = 256;

// The result of GetAutoStartIOServer, shared by all callers. Its second
// character is always the terminator: a call changes the first one only, so
// a reader on another thread sees the old or the new text, never a mix.
char g_autoStart[2] = {'0', 0};

// Reads a text value of the suite key into `text`; false when it cannot be
// read or does not fit with its terminator. Data of any type is taken as text.
bool ReadSuiteKeyText(const char* valueName, char* text, size_t capacity) {
    RegistryKey key;
    if (setting_access::OpenSettingKey(nullptr, key.Receive()) != ERROR_SUCCESS) {
        return false;
    }
    DWORD bytes = static_cast<DWORD>(capacity);
    return RegQueryValueExA(key.get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes) ==
               ERROR_SUCCESS &&
           bounded_text::TerminateRead(text, capacity, bytes);
}

}  // namespace

const char* GetAutoStartIOServer(void) {
    char text[sizeof(g_autoStart)] = {};
    if (!ReadSuiteKeyText("AutoStartIOServer", text, sizeof(text))) {
        text[0] = '0';
    }
    g_autoStart[0] = text[0];
    return g_autoStart;
}

int GetIoControlStartupTimeout(int defaultMilliseconds) {
    // A value that cannot be read leaves the default, as its own text would.
    char text[kTimeoutTextChars];
    if (!ReadSuiteKeyText("IoControlStartupTimeoutMilliseconds", text, sizeof(text))) {
        return defaultMilliseconds;
    }
    const int milliseconds = setting_conversion::ParseDecimal(text, bounded_text::Length(text, sizeof(text)));
    return milliseconds > 0 ? milliseconds : defaultMilliseconds;
}

int GetNkoStartupTimeout(int defaultMilliseconds) {
    return ReadSuiteNumber("NkoStartupTimeoutMilliseconds", defaultMilliseconds);
}
