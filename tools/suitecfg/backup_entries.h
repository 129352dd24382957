#pragma once
// One stored value as a backup holds it, so that a restore writes it back
// byte for byte: a plain text (REG_SZ whose data is the text and one
// terminator) as a JSON string, anything else (another type, a text without
// its terminator or with a zero inside, a half of a UTF-16 pair) as
// {"type": "REG_BINARY", "data": "de ad 00"}; the typed form carries a
// plain text as {"type": "REG_SZ", "text": " 04"}.

#include <nlohmann/json.hpp>

#include <string>

#include "tools/suitecfg/stored_values.h"

nlohmann::ordered_json EntryJson(const StoredValue& value);
// Always the typed form, {"type", "text"} for a plain text and {"type",
// "data"} otherwise (for a setting, whose plain text would read as a value
// in the setting's form).
nlohmann::ordered_json RawEntryJson(const StoredValue& value);

// The value the JSON stands for (its name left as it is); false with
// `problem` saying what is wrong.
bool EntryFromJson(const nlohmann::ordered_json& json, StoredValue* value, std::string* problem);

// True when the JSON is the {"type", "data"} form.
bool IsRawEntryJson(const nlohmann::ordered_json& json);

// A REG_SZ holding `text` and its terminator, as the suite's writers store it.
StoredValue TextValue(const std::wstring& name, const std::wstring& text);

// The value for a one-line message: its text, controls escaped and cut when
// long; or its type and first bytes.
std::string ShownEntry(const StoredValue& value);

// True when the UTF-16 text converts to UTF-8 and back unchanged (no half
// of a surrogate pair), so that JSON can carry it.
bool FitsJsonText(const std::wstring& text);

// The value as the typed form holds it, for a plan's line: "REG_SZ ' 04'",
// "REG_DWORD 01 00 00 00".
std::string ShownStoredEntry(const StoredValue& value);
