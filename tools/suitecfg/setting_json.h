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

// The value of an import entry in the setting's form; false with `problem`
// saying what is wrong. Accepts what SettingValueJson writes, and the same
// texts as the command line.
bool ParseSettingJson(SettingForm form, const nlohmann::ordered_json& json, int64_t* number, std::string* problem);
