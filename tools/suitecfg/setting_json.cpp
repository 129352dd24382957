/*
 * Carries setting values into JSON and back. ParseSettingJson only sorts an entry by its JSON type
 * and hands it to the parsers for booleans, integers or text, which hold the rules of each form.
 * NamedSettingJson wraps the written value with facts about the setting, and the ordered JSON type
 * keeps the members as they were added.
 */
#include "tools/suitecfg/setting_json.h"

#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/stored_type.h"
#include "tools/suitecfg/text_encoding.h"

nlohmann::ordered_json SettingValueJson(SettingForm form, const SettingValue& value) {
    switch (form) {
    case SettingForm::kBoolean: return value.number != 0;
    case SettingForm::kLoggingMode: return LoggingModeWord(value.number);
    // JSON strings must be UTF-8, while the character is held in the ANSI code page.
    case SettingForm::kCharacter: return AnsiToUtf8(value.text);
    case SettingForm::kTimeout:
        // Null keeps "the caller decides" apart from any real number of milliseconds.
        if (value.callersDefault) {
            return nullptr;
        }
        return value.number;
    case SettingForm::kMinimumVersion:
        if (value.callersDefault) {
            return nullptr;
        }
        return MinimumVersionText(value.number);
    default: return value.number;
    }
}

bool ParseSettingJson(SettingForm form, const nlohmann::ordered_json& json, int64_t* number, std::string* problem) {
    if (json.is_boolean()) {
        return ParseSettingBoolean(form, json.get<bool>(), number, problem);
    }
    // The library counts unsigned numbers as integers too, and its parser reads 5 as unsigned and
    // -5 as signed; only the signed ones may be fetched as int64_t without a check.
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        return ParseSettingInteger(form, json.get<int64_t>(), number, problem);
    }
    if (json.is_number_unsigned()) {
        const uint64_t given = json.get<uint64_t>();
        // Must come before the cast, which would turn 18446744073709551615 into -1, a value
        // kInteger accepts.
        if (given > static_cast<uint64_t>(INT64_MAX)) {
            *problem = std::to_string(given) + " is out of range";
            return false;
        }
        return ParseSettingInteger(form, static_cast<int64_t>(given), number, problem);
    }
    // The parser keeps 1.0 as a fraction, so it is refused although its value is whole.
    if (json.is_number_float()) {
        // JSON reads a number beyond 64 bits as a fraction too.
        const double given = json.get<double>();
        *problem = json.dump() + (given >= 18446744073709551616.0 ? " is larger than 0xFFFFFFFFFFFFFFFF"
                                                                   : " is not a whole number");
        return false;
    }
    // A string follows the command line's rules, so "yes" suits a boolean and "5.1" a minimum
    // version.
    if (json.is_string()) {
        return ParseSettingText(form, json.get<std::string>(), number, problem);
    }
    if (json.is_number_float()) {
        // The number as the file gives it: "9.5 is not a whole number ...".
        *problem = json.dump() + " is not " + AcceptedForms(form);
        return false;
    }
    *problem = std::string("a JSON ") + json.type_name() + " is not " + AcceptedForms(form);
    return false;
}

nlohmann::ordered_json NamedSettingJson(const NamedSetting& setting, const SettingState& state) {
    nlohmann::ordered_json json = {{"value", SettingValueJson(setting.form, state.value)},
                                   {"source", SettingSourceName(state.source)},
                                   {"settable", setting.set != nullptr},
                                   {"key", setting.key == SettingKey::kVisaInfo ? "VISAInfo" : ""}};
    // The member is added only on a mismatch, so a reader of the JSON must not expect it.
    const std::string storedType = StoredTypeMismatch(setting);
    if (!storedType.empty()) {
        json["storedType"] = storedType;
    }
    return json;
}

std::string JsonText(const nlohmann::ordered_json& json) {
    // Without the replace handler, dump throws on a string that is not valid UTF-8. The `false`
    // leaves characters beyond ASCII unescaped.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
