// Text settings, read into the caller's buffer with a default text.

#include "config/registry_key.h"
#include "config/setting_access.h"
#include "config/suite_settings.h"

namespace {

using namespace setting_access;

// Capacities beyond this are used only up to it, so that the size offered to
// the registry fits a DWORD and every count fits the int result.
template <typename Char>
DWORD UsableCapacity(DWORD capacity) {
    const DWORD limit = static_cast<DWORD>((MAXDWORD / 2) / sizeof(Char));
    return capacity < limit ? capacity : limit;
}

// Reads the value into the caller's buffer and returns the stored size in
// characters, or puts the default there and returns its length. Data that
// does not fit with a terminator, even data that fills the buffer exactly,
// gives the default; shorter data without a terminator ends where it ends.
template <typename Char>
int ReadTextAt(KeyOpener<Char> open, const Char* path, const Char* valueName, const Char* defaultText,
               Char* buffer, DWORD capacity) {
    capacity = UsableCapacity<Char>(capacity);
    buffer[0] = 0;
    RegistryKey key;
    if (path != nullptr && open(path, key.Receive()) == ERROR_SUCCESS) {
        DWORD bytes = static_cast<DWORD>(capacity * sizeof(Char));
        if (QueryValue(key.get(), valueName, nullptr, buffer, &bytes) == ERROR_SUCCESS &&
            bounded_text::TerminateRead(buffer, capacity, bytes)) {
            return static_cast<int>(bytes / sizeof(Char));
        }
    }
    bounded_text::Copy(buffer, capacity, defaultText);
    return static_cast<int>(bounded_text::Length(buffer, capacity));
}

template <typename Char>
bool Usable(const Char* valueName, const Char* defaultText, const Char* buffer, DWORD capacity) {
    return valueName != nullptr && defaultText != nullptr && buffer != nullptr && capacity > 0;
}

template <typename Char>
int ReadTextInSubkey(KeyOpener<Char> open, const Char* subkeyName, const Char* valueName, const Char* defaultText,
                     Char* buffer, DWORD capacity) {
    if (subkeyName == nullptr || !Usable(valueName, defaultText, buffer, capacity)) {
        return 0;
    }
    Char path[kSubkeyPathChars];
    const bool composed = ComposePath(path, SuiteKeyPath(Char()), subkeyName);
    return ReadTextAt(open, composed ? path : nullptr, valueName, defaultText, buffer, capacity);
}

}  // namespace

int ReadSuiteString(const char* valueName, const char* defaultText, char* buffer, DWORD capacity) {
    if (!Usable(valueName, defaultText, buffer, capacity)) {
        return 0;
    }
    return ReadTextAt(OpenForQuery, GetSuiteConfigKeyPath(), valueName, defaultText, buffer, capacity);
}

int ReadSuiteSubkeyString(const char* subkeyName, const char* valueName, const char* defaultText, char* buffer,
                          DWORD capacity) {
    return ReadTextInSubkey<char>(OpenForFullAccess, subkeyName, valueName, defaultText, buffer, capacity);
}

int ReadSuiteSubkeyStringW(const wchar_t* subkeyName, const wchar_t* valueName, const wchar_t* defaultText,
                           wchar_t* buffer, DWORD capacity) {
    return ReadTextInSubkey<wchar_t>(OpenForFullAccessW, subkeyName, valueName, defaultText, buffer, capacity);
}
