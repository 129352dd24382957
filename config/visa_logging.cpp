// The VISA logging mode, stored as a word in the subkey "VISAInfo".

#include "config/bounded_text.h"
#include "config/registry_key.h"
#include "config/setting_access.h"
#include "config/suite_settings.h"

namespace {

// Translates between the mode and its stored word: reading falls back to off on any failure or
// unknown word, while writing hands the registry's error code back to the caller.
const char kVisaInfo[] = "VISAInfo";
const char kLogging[] = "Logging";
// Characters of the stored word, terminator included.
const size_t kWordChars = 81;

// A mode outside the known values becomes "OFF", so the setter always has a word to store.
const char* WordOf(VisaLoggingMode mode) {
    switch (mode) {
        case VISA_LOGGING_ODS:
            return "ODS";
        case VISA_LOGGING_BEXL:
            return "BEXL";
        default:
            return "OFF";
    }
}

}  // namespace

VisaLoggingMode GetVisaLogging(void) {
    RegistryKey key;
    if (setting_access::OpenSettingKey(kVisaInfo, key.Receive()) != ERROR_SUCCESS) {
        return VISA_LOGGING_OFF;
    }
    char word[kWordChars];
    DWORD bytes = sizeof(word);
    // The type is not asked for, so data of any registry type is taken as text. A value over 81
    // bytes fails with ERROR_MORE_DATA and reads as off. Stored strings may lack a terminator,
    // hence TerminateRead before the comparisons.
    if (RegQueryValueExA(key.get(), kLogging, nullptr, nullptr, reinterpret_cast<BYTE*>(word), &bytes) !=
            ERROR_SUCCESS ||
        !bounded_text::TerminateRead(word, kWordChars, bytes)) {
        return VISA_LOGGING_OFF;
    }
    if (bounded_text::EqualIgnoringAsciiCase(word, "BEXL")) {
        return VISA_LOGGING_BEXL;
    }
    if (bounded_text::EqualIgnoringAsciiCase(word, "ODS")) {
        return VISA_LOGGING_ODS;
    }
    // "OFF" has no test of its own and ends here with every unrecognised word.
    return VISA_LOGGING_OFF;
}

LONG SetVisaLogging(VisaLoggingMode mode) {
    const char* word = WordOf(mode);
    RegistryKey key;
    const LONG status = setting_access::OpenSettingKey(kVisaInfo, key.Receive());
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // The size of a REG_SZ value includes the terminator: "BEXL" is written as 4 + 1 = 5 bytes.
    return RegSetValueExA(key.get(), kLogging, 0, REG_SZ, reinterpret_cast<const BYTE*>(word),
                          static_cast<DWORD>(bounded_text::Length(word, kWordChars) + 1));
}
