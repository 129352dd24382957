#include "tools/suitecfg/setting_forms.h"

#include <climits>

#include "config/bounded_text.h"
#include "config/suite_settings.h"
#include "tools/suitecfg/safe_text.h"

namespace {

struct Range {
    int64_t low;
    int64_t high;
};

bool NumberRange(SettingForm form, Range* range) {
    switch (form) {
    case SettingForm::kInteger:
    case SettingForm::kIntegerOrBoolean:
        *range = {INT_MIN, INT_MAX};
        return true;
    case SettingForm::kDword:
        *range = {0, UINT_MAX};
        return true;
    default:
        return false;
    }
}

struct Word {
    const char* text;
    int64_t number;
};

const Word kBooleanWords[] = {{"true", 1}, {"false", 0}, {"yes", 1}, {"no", 0},
                              {"on", 1},   {"off", 0},   {"1", 1},   {"0", 0}};
const Word kLoggingWords[] = {
    {"OFF", VISA_LOGGING_OFF}, {"ODS", VISA_LOGGING_ODS}, {"BEXL", VISA_LOGGING_BEXL}};

template <size_t N>
bool FindWord(const Word (&words)[N], const std::string& text, int64_t* number) {
    for (const Word& word : words) {
        if (bounded_text::EqualIgnoringAsciiCase(word.text, text.c_str()) && text.find('\0') == std::string::npos) {
            *number = word.number;
            return true;
        }
    }
    return false;
}

// A decimal whole number, optionally signed, with nothing around it. Digits
// beyond any 64-bit number are reported as out of range, not as a wrong form.
bool ParseWholeNumber(const std::string& text, int64_t* number, bool* tooLarge) {
    *tooLarge = false;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        if (magnitude > (INT64_MAX - 9) / 10) {
            *tooLarge = true;
        } else {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
    }
    *number = negative ? -magnitude : magnitude;
    return true;
}

bool InRange(SettingForm form, int64_t given, const std::string& shown, int64_t* number, std::string* problem) {
    Range range;
    if (!NumberRange(form, &range)) {
        *problem = shown + " is not a number setting's value";
        return false;
    }
    if (given < range.low || given > range.high) {
        *problem = shown + " is out of range";
        return false;
    }
    *number = given;
    return true;
}

}  // namespace

bool ParseSettingText(SettingForm form, const std::string& text, int64_t* number, std::string* problem) {
    switch (form) {
    case SettingForm::kBoolean:
        if (FindWord(kBooleanWords, text, number)) {
            return true;
        }
        *problem = Quoted(text) + " is not true or false";
        return false;
    case SettingForm::kLoggingMode:
        if (FindWord(kLoggingWords, text, number)) {
            return true;
        }
        *problem = Quoted(text) + " is not a logging mode";
        return false;
    case SettingForm::kIntegerOrBoolean:
        if (FindWord(kBooleanWords, text, number)) {
            return true;
        }
        break;
    case SettingForm::kInteger:
    case SettingForm::kDword:
        break;
    case SettingForm::kCharacter:
    case SettingForm::kTimeout:
        *problem = "the setting is read only";
        return false;
    }
    bool tooLarge = false;
    int64_t given = 0;
    if (!ParseWholeNumber(text, &given, &tooLarge)) {
        *problem = Quoted(text) + " is not a whole number";
        return false;
    }
    if (tooLarge) {
        *problem = Quoted(text) + " is out of range";
        return false;
    }
    return InRange(form, given, Quoted(text), number, problem);
}

bool ParseSettingBoolean(SettingForm form, bool flag, int64_t* number, std::string* problem) {
    if (form == SettingForm::kBoolean || form == SettingForm::kIntegerOrBoolean) {
        *number = flag ? 1 : 0;
        return true;
    }
    *problem = std::string(flag ? "true" : "false") + " is not " + AcceptedForms(form);
    return false;
}

bool ParseSettingInteger(SettingForm form, int64_t given, int64_t* number, std::string* problem) {
    if (form == SettingForm::kBoolean && (given == 0 || given == 1)) {
        *number = given;
        return true;
    }
    if (form == SettingForm::kBoolean || form == SettingForm::kLoggingMode) {
        *problem = std::to_string(given) + " is not " + AcceptedForms(form);
        return false;
    }
    return InRange(form, given, std::to_string(given), number, problem);
}

std::string AcceptedForms(SettingForm form) {
    switch (form) {
    case SettingForm::kInteger: return "a whole number from -2147483648 to 2147483647";
    case SettingForm::kIntegerOrBoolean: return "a whole number from -2147483648 to 2147483647, or true/false for 1/0";
    case SettingForm::kBoolean: return "true or false (also yes/no, on/off, 1/0)";
    case SettingForm::kDword: return "a whole number from 0 to 4294967295";
    case SettingForm::kLoggingMode: return "OFF, ODS or BEXL (case ignored)";
    case SettingForm::kCharacter: return "one character (read only)";
    case SettingForm::kTimeout: return "milliseconds (read only)";
    }
    return "";
}

const char* LoggingModeWord(int64_t mode) {
    switch (mode) {
    case VISA_LOGGING_ODS: return "ODS";
    case VISA_LOGGING_BEXL: return "BEXL";
    default: return "OFF";
    }
}

std::string FormatSettingValue(SettingForm form, const SettingValue& value) {
    switch (form) {
    case SettingForm::kBoolean: return value.number != 0 ? "true" : "false";
    case SettingForm::kLoggingMode: return LoggingModeWord(value.number);
    case SettingForm::kCharacter: return value.text.empty() ? "(empty)" : DisplayText(value.text);
    case SettingForm::kTimeout: return value.callersDefault ? "(caller's default)" : std::to_string(value.number);
    default: return std::to_string(value.number);
    }
}
