// The alias tables "Devices" and "VISADevices": the name rule, lookups in
// which a name without an entry stands for itself, and updates of both
// tables at once.

#include "config/bounded_text.h"
#include "config/suite_settings.h"
#include "config/suite_tables.h"
#include "config/table_keys.h"

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsInnerAliasCharacter(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '-' || c == '.';
}

int ReadAliasText(const char* table, const char* alias, char* text, DWORD size) {
    return ReadSuiteSubkeyString(table, alias, "", text, size);
}

int ReadAliasText(const wchar_t* table, const wchar_t* alias, wchar_t* text, DWORD size) {
    return ReadSuiteSubkeyStringW(table, alias, L"", text, size);
}

// Reads the alias's entry into `text`; without one the alias stands for
// itself, or, when it does not fit, the empty text: a cut alias would name
// another device.
template <typename Char>
int LookUpAlias(const Char* table, const Char* alias, Char* text, unsigned int size) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    if (alias == nullptr) {
        text[0] = 0;
        return 0;
    }
    const int count = ReadAliasText(table, alias, text, size);
    if (count <= 0 && !bounded_text::Copy(text, size, alias)) {
        text[0] = 0;
    }
    return count;
}

// The empty text deletes the entry.
bool WriteAlias(const char* table, const char* alias, const char* text) {
    return WriteSuiteSubkeyString(table, alias, text[0] == 0 ? nullptr : text) == 1;
}

}  // namespace

int IsValidAliasName(const char* name) {
    if (name == nullptr || !IsAsciiLetter(name[0])) {
        return 0;
    }
    size_t i = 1;
    for (; name[i] != 0; ++i) {
        if (!IsInnerAliasCharacter(name[i])) {
            return 0;
        }
    }
    const char last = name[i - 1];
    return IsAsciiLetter(last) || IsAsciiDigit(last) ? 1 : 0;
}

int GetDeviceAlias(const char* alias, char* text, unsigned int size) {
    return LookUpAlias(table_keys::kDeviceAliases, alias, text, size);
}

int GetVisaDeviceAlias(const char* alias, char* text, unsigned int size) {
    return LookUpAlias(table_keys::kVisaAliases, alias, text, size);
}

int GetVisaDeviceAliasW(const wchar_t* alias, wchar_t* text, unsigned int size) {
    return LookUpAlias(table_keys::kVisaAliasesW, alias, text, size);
}

int SetDeviceAlias(const char* alias, const char* deviceText, const char* visaText) {
    int written = 0;
    if (deviceText != nullptr && WriteAlias(table_keys::kDeviceAliases, alias, deviceText)) {
        written |= 1;
    }
    if (visaText != nullptr && WriteAlias(table_keys::kVisaAliases, alias, visaText)) {
        written |= 2;
    }
    return written;
}
