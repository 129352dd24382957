// Integer settings, stored as text, 32-bit number or binary, read with the
// caller's default.

#include "config/registry_key.h"
#include "config/setting_access.h"
#include "config/setting_conversion.h"
#include "config/suite_settings.h"

namespace {

using namespace setting_access;
using setting_conversion::kValueChars;

// Reads one value into the zero-filled value buffer and converts it. Data
// larger than the buffer cannot be read and gives the default.
template <typename Char>
int ReadIntAt(KeyOpener<Char> open, const Char* path, const Char* valueName, bool words, int defaultValue) {
    RegistryKey key;
    if (open(path, key.Receive()) != ERROR_SUCCESS) {
        return defaultValue;
    }
    Char buffer[kValueChars] = {};
    DWORD type = REG_NONE;
    DWORD bytes = sizeof(buffer);
    if (QueryValue(key.get(), valueName, &type, buffer, &bytes) != ERROR_SUCCESS) {
        return defaultValue;
    }
    return setting_conversion::Convert(type, buffer, bytes, words, defaultValue);
}

// The subkey readers and ReadSuiteNumber read at a path composed in a
// 128-character buffer; one that does not fit gives the default.
template <typename Char>
int ReadIntInSubkey(KeyOpener<Char> open, const Char* subkeyName, const Char* valueName, int defaultValue) {
    Char path[kSubkeyPathChars];
    if (valueName == nullptr || !ComposePath(path, SuiteKeyPath(Char()), subkeyName)) {
        return defaultValue;
    }
    return ReadIntAt(open, path, valueName, false, defaultValue);
}

}  // namespace

int ReadSuiteInt(const char* valueName, int defaultValue) {
    if (valueName == nullptr) {
        return defaultValue;
    }
    return ReadIntAt(OpenForQuery, GetSuiteConfigKeyPath(), valueName, true, defaultValue);
}

int ReadSuiteNumber(const char* valueName, int defaultValue) {
    return ReadIntInSubkey<char>(OpenForFullAccess, nullptr, valueName, defaultValue);
}

int ReadSuiteSubkeyInt(const char* subkeyName, const char* valueName, int defaultValue) {
    if (subkeyName == nullptr) {
        return defaultValue;
    }
    return ReadIntInSubkey<char>(OpenForQuery, subkeyName, valueName, defaultValue);
}

int ReadSuiteSubkeyIntW(const wchar_t* subkeyName, const wchar_t* valueName, int defaultValue) {
    if (subkeyName == nullptr) {
        return defaultValue;
    }
    return ReadIntInSubkey<wchar_t>(OpenForFullAccessW, subkeyName, valueName, defaultValue);
}
