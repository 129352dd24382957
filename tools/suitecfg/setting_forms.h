#pragma once
// The written forms of the named settings' values: what the command line and
// an import accept, and how show, get and export write them.

#include <cstdint>
#include <string>

#include "tools/suitecfg/named_settings.h"

// The value in the setting's form from a text typed by the user (UTF-8).
// False with `problem` saying what is wrong with the text (for example
// "'abc' is not a whole number") when it is not of the form.
bool ParseSettingText(SettingForm form, const std::string& text, int64_t* number, std::string* problem);

// The value given as a JSON boolean to a boolean setting, as a number, or as
// in ParseSettingText.
bool ParseSettingBoolean(SettingForm form, bool flag, int64_t* number, std::string* problem);
bool ParseSettingInteger(SettingForm form, int64_t given, int64_t* number, std::string* problem);

// What the form accepts, for messages: "a whole number from 0 to 4294967295".
std::string AcceptedForms(SettingForm form);

// The value as show and get write it, safe to print.
std::string FormatSettingValue(SettingForm form, const SettingValue& value);

// A minimum version's number as "a.b.c.d".
std::string MinimumVersionText(int64_t number);

// The word of a logging mode.
const char* LoggingModeWord(int64_t mode);
