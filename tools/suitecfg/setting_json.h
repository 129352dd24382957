#pragma once
// The named settings' values in JSON, as show --json and export write them
// and import reads them back.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "tools/suitecfg/named_settings.h"

// Numbers as JSON numbers, booleans as true/false, the logging mode as its
// word, the character as a string, a time-out left to the caller as null.
nlohmann::ordered_json SettingValueJson(SettingForm form, const SettingValue& value);

// One setting as show --json and get --json give it: its value, where the
// value came from, whether it can be set, its key, and the stored type when
// it is not the form's.
nlohmann::ordered_json NamedSettingJson(const NamedSetting& setting, const SettingState& state);

// JSON as the tool prints it: indented by two, invalid UTF-8 replaced.
std::string JsonText(const nlohmann::ordered_json& json);

// The value of an import entry in the setting's form; false with `problem`
// saying what is wrong. Accepts what SettingValueJson writes, and the same
// texts as the command line.
bool ParseSettingJson(SettingForm form, const nlohmann::ordered_json& json, int64_t* number, std::string* problem);
