/*
 * Turns typed text, booleans and integers into the one 64-bit number a setting takes, and such
 * numbers back into text. The form decides the path: word forms are looked up in a table, versions
 * are packed from their parts, and the other settable forms pass ParseWholeNumber for text and
 * then InRange. The parsers write `number` only on success and `problem` only on failure, so a
 * caller must check the result before using either.
 */
#include "tools/suitecfg/setting_forms.h"

#include <climits>
#include <cstdint>

#include "config/bounded_text.h"
#include "config/suite_settings.h"
#include "tools/suitecfg/safe_text.h"

namespace {

// Both ends belong to the range; 64 bits hold the signed and the unsigned 32-bit limits alike.
struct Range {
    int64_t low;
    int64_t high;
};

// False for forms that are not plain numbers, with `range` left unset; InRange turns that into a
// complaint.
bool NumberRange(SettingForm form, Range* range) {
    switch (form) {
    case SettingForm::kInteger:
    case SettingForm::kIntegerOrBoolean:
        *range = {INT_MIN, INT_MAX};
        return true;
    case SettingForm::kDword:
        *range = {0, UINT_MAX};
        return true;
    case SettingForm::kMilliseconds:
        *range = {1, INT_MAX};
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

// The table's length comes from its type, so a word added to a table is searched with no count to
// update.
template <size_t N>
bool FindWord(const Word (&words)[N], const std::string& text, int64_t* number) {
    for (const Word& word : words) {
        // c_str() looks finished at the first zero byte, so without the second test "on" followed
        // by a zero and more text would pass for "on".
        if (bounded_text::EqualIgnoringAsciiCase(word.text, text.c_str()) && text.find('\0') == std::string::npos) {
            *number = word.number;
            return true;
        }
    }
    return false;
}

// A decimal whole number, optionally signed, with nothing around it. A
// magnitude beyond 64 bits is told apart from a text of the wrong form.
bool ParseWholeNumber(const std::string& text, int64_t* number, bool* tooLarge) {
    *tooLarge = false;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text or a lone sign has no digits and is not a number.
    if (i == text.size()) {
        return false;
    }
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tests whether the next step would overflow, before taking it: after 1844674407370955161
        // a digit 5 still fits, a 6 does not. The scan then goes on, so that a letter further
        // along still makes the text no number at all, not one that is too large.
        if (magnitude > (UINT64_MAX - digit) / 10) {
            *tooLarge = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    // Every range checked here lies well inside the 64-bit numbers: a
    // magnitude beyond them is out of range whatever its sign.
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
    // With the clamp both the cast and the negation stay within int64_t. The sign survives, and
    // ParseSettingText needs it to choose between its two messages for numbers that are too large.
    const uint64_t clamped = magnitude > limit ? limit : magnitude;
    *number = negative ? -static_cast<int64_t>(clamped) : static_cast<int64_t>(clamped);
    return true;
}

// A minimum version typed as one to four dot-separated parts, each 0 to
// 65535 ("5.1" is 5.1.0.0); false with `problem` when it is not one.
bool ParseMinimumVersion(const std::string& text, int64_t* number, std::string* problem) {
    // The parts are 64 bits wide because packing shifts them by up to 48 bits: 5.1 becomes 5 << 48
    // | 1 << 32, with the parts not given left at 0.
    uint64_t parts[4] = {};
    size_t count = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The order of these tests matters. The count stops a fifth part before it is stored past
        // the array, and the length and digit tests leave std::stoul at most five digits, so it
        // cannot throw. The test for an empty part refuses "", "5." and "5..1".
        if (count == 4 || part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(part) > 0xFFFF) {
            *problem = Quoted(text) + " is not a version of up to four parts from 0 to 65535";
            return false;
        }
        parts[count++] = std::stoul(part);
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    *number = static_cast<int64_t>(parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3]);
    return true;
}

// `shown` is the value as the message is to show it: the quoted text when typed, the bare digits
// when given as an integer.
bool InRange(SettingForm form, int64_t given, const std::string& shown, int64_t* number, std::string* problem) {
    Range range;
    // An integer given for kCharacter or kTimeout ends here, since ParseSettingInteger does not
    // turn those forms away itself.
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

// Forms with words or a layout of their own are settled inside the switch; those that break out of
// it are whole numbers and share the checks below.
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
        // Words are tried first and everything else is left to the number check: "on" gives 1
        // here, "7" goes on.
        if (FindWord(kBooleanWords, text, number)) {
            return true;
        }
        break;
    case SettingForm::kMinimumVersion:
        return ParseMinimumVersion(text, number, problem);
    case SettingForm::kInteger:
    case SettingForm::kDword:
    case SettingForm::kMilliseconds:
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
    // Only magnitudes above 64 bits are caught here. 9999999999999999999 still fits 64 unsigned
    // bits, so it arrives clamped and InRange refuses it.
    if (tooLarge) {
        *problem = Quoted(text) + (given < 0 ? " is smaller than -0xFFFFFFFFFFFFFFFF"
                                             : " is larger than 0xFFFFFFFFFFFFFFFF");
        return false;
    }
    return InRange(form, given, Quoted(text), number, problem);
}

// Only the two forms that know true and false take a flag; for kDword, true is refused, not read
// as 1.
bool ParseSettingBoolean(SettingForm form, bool flag, int64_t* number, std::string* problem) {
    if (form == SettingForm::kBoolean || form == SettingForm::kIntegerOrBoolean) {
        *number = flag ? 1 : 0;
        return true;
    }
    *problem = std::string(flag ? "true" : "false") + " is not " + AcceptedForms(form);
    return false;
}

bool ParseSettingInteger(SettingForm form, int64_t given, int64_t* number, std::string* problem) {
    // A boolean takes 0 and 1 alone: 2 is refused below, not read as true.
    if (form == SettingForm::kBoolean && (given == 0 || given == 1)) {
        *number = given;
        return true;
    }
    // A logging mode or version must come as text, so that a bare integer is not taken for the
    // internal number.
    if (form == SettingForm::kBoolean || form == SettingForm::kLoggingMode ||
        form == SettingForm::kMinimumVersion) {
        *problem = std::to_string(given) + " is not " + AcceptedForms(form);
        return false;
    }
    return InRange(form, given, std::to_string(given), number, problem);
}

// The limits and words are written out by hand here, so a change to NumberRange or to the word
// tables needs the same change in these texts.
std::string AcceptedForms(SettingForm form) {
    switch (form) {
    case SettingForm::kInteger: return "a whole number from -2147483648 to 2147483647";
    case SettingForm::kIntegerOrBoolean: return "a whole number from -2147483648 to 2147483647, or true/false for 1/0";
    case SettingForm::kBoolean: return "true or false (also yes/no, on/off, 1/0)";
    case SettingForm::kDword: return "a whole number from 0 to 4294967295";
    case SettingForm::kLoggingMode: return "OFF, ODS or BEXL (case ignored)";
    case SettingForm::kCharacter: return "one character (read only)";
    case SettingForm::kTimeout: return "milliseconds (read only)";
    case SettingForm::kMilliseconds: return "a whole number of milliseconds from 1 to 2147483647";
    case SettingForm::kMinimumVersion: return "a version of up to four parts from 0 to 65535, such as 5.1.2600.0";
    }
    return "";
}

std::string MinimumVersionText(int64_t number) {
    // A first part from 32768 up sets the sign bit of the packed number. Shifted as a signed
    // number, 65535.0.0.0 would give -1 for its first part.
    const uint64_t bits = static_cast<uint64_t>(number);
    return std::to_string(bits >> 48) + "." + std::to_string((bits >> 32) & 0xFFFF) + "." +
           std::to_string((bits >> 16) & 0xFFFF) + "." + std::to_string(bits & 0xFFFF);
}

// A number that is neither of the two named modes reads as OFF. The results are literals, so the
// pointer stays valid.
const char* LoggingModeWord(int64_t mode) {
    switch (mode) {
    case VISA_LOGGING_ODS: return "ODS";
    case VISA_LOGGING_BEXL: return "BEXL";
    default: return "OFF";
    }
}

// The character form is shown from `text`, the others from `number`. Where `callersDefault` is set
// for a time-out or a minimum version, words replace the number.
std::string FormatSettingValue(SettingForm form, const SettingValue& value) {
    switch (form) {
    case SettingForm::kBoolean: return value.number != 0 ? "true" : "false";
    case SettingForm::kLoggingMode: return LoggingModeWord(value.number);
    case SettingForm::kCharacter: return value.text.empty() ? "(empty)" : DisplayText(value.text);
    case SettingForm::kTimeout: return value.callersDefault ? "(caller's default)" : std::to_string(value.number);
    case SettingForm::kMinimumVersion: return value.callersDefault ? "(no minimum)" : MinimumVersionText(value.number);
    default: return std::to_string(value.number);
    }
}
