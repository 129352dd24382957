#include "tools/suitecfg/backup_entries.h"

#include <cstring>

#include "tools/suitecfg/run_values.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"

using Json = nlohmann::ordered_json;

namespace {

const char kTypeKey[] = "type";
const char kDataKey[] = "data";
const char kTextKey[] = "text";
// Longest text a message shows of an entry.
const size_t kShownChars = 120;
const size_t kShownBytes = 32;
// Registry types up to REG_QWORD have names; others travel as numbers.
const DWORD kLastNamedType = REG_QWORD;

bool IsTextType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// The text of a plain text value (REG_SZ, or REG_EXPAND_SZ where `type` says
// so): its data is the text and one terminator, with no zero inside, and
// JSON can carry it.
bool PlainText(const StoredValue& value, std::wstring* text, DWORD type = REG_SZ) {
    if (value.type != type || value.data.size() < sizeof(wchar_t) || value.data.size() % sizeof(wchar_t) != 0) {
        return false;
    }
    const size_t units = value.data.size() / sizeof(wchar_t) - 1;
    text->assign(units, L'\0');
    std::memcpy(&(*text)[0], value.data.data(), units * sizeof(wchar_t));
    wchar_t last = 0;
    std::memcpy(&last, value.data.data() + units * sizeof(wchar_t), sizeof last);
    return last == L'\0' && text->find(L'\0') == std::wstring::npos && FitsJsonText(*text);
}

bool ParseType(const Json& json, DWORD* type) {
    // Accepts any 32-bit number, also for a type that has a name; negative and fractional numbers
    // fail.
    if (json.is_number_unsigned() && json.get<uint64_t>() <= 0xFFFFFFFFu) {
        *type = static_cast<DWORD>(json.get<uint64_t>());
        return true;
    }
    if (!json.is_string()) {
        return false;
    }
    // Tries each named type in turn, so the accepted spellings are exactly those that RawEntryJson
    // writes.
    for (DWORD known = REG_NONE; known <= kLastNamedType; ++known) {
        if (RegistryTypeName(known) == json.get<std::string>()) {
            *type = known;
            return true;
        }
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Hex pairs, with or without one blank between them.
bool ParseHex(const std::string& hex, std::vector<BYTE>* bytes) {
    bytes->clear();
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ' && i > 0) {
            ++i;
            continue;
        }
        // Also catches a lone digit at the end: "dea" yields DE and then fails, with that byte
        // left in *bytes.
        if (i + 1 >= hex.size() || HexDigit(hex[i]) < 0 || HexDigit(hex[i + 1]) < 0) {
            return false;
        }
        // For "de" this is 13 * 16 + 14 = 222, or 0xDE.
        bytes->push_back(static_cast<BYTE>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
        i += 2;
    }
    return true;
}

}  // namespace

bool FitsJsonText(const std::wstring& text) {
    // An unpaired surrogate is valid in a registry string but has no UTF-8 form, so it comes back
    // different and the text must travel as hex.
    return Utf8ToWide(WideToUtf8(text)) == text;
}

StoredValue TextValue(const std::wstring& name, const std::wstring& text) {
    StoredValue value;
    value.name = name;
    value.type = REG_SZ;
    // One character more for the terminator, which c_str() supplies: "AB" is stored as 6 bytes.
    value.data.resize((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(value.data.data(), text.c_str(), value.data.size());
    return value;
}

Json EntryJson(const StoredValue& value) {
    std::wstring text;
    if (PlainText(value, &text)) {
        return WideToUtf8(text);
    }
    // A REG_SZ with no data at all also ends here, which keeps it distinct from an empty text with
    // its terminator.
    return RawEntryJson(value);
}

Json RawEntryJson(const StoredValue& value) {
    Json raw = Json::object();
    if (value.type <= kLastNamedType) {
        raw[kTypeKey] = RegistryTypeName(value.type);
    } else {
        raw[kTypeKey] = value.type;
    }
    std::wstring text;
    if (IsTextType(value.type) && PlainText(value, &text, value.type)) {
        raw[kTextKey] = WideToUtf8(text);
    } else {
        raw[kDataKey] = HexBytes(value.data.data(), value.data.size());
    }
    return raw;
}

bool IsRawEntryJson(const Json& json) {
    return json.is_object();
}

bool EntryFromJson(const Json& json, StoredValue* value, std::string* problem) {
    if (json.is_string()) {
        const std::string utf8 = json.get<std::string>();
        *value = TextValue(value->name, Utf8ToWide(utf8));
        return true;
    }
    if (!json.is_object()) {
        *problem = std::string("a JSON ") + json.type_name() + " is not an entry (a text, or {\"type\", \"data\"})";
        return false;
    }
    for (const auto& item : json.items()) {
        if (item.key() != kTypeKey && item.key() != kDataKey && item.key() != kTextKey) {
            *problem = "unknown key " + Quoted(item.key()) + " (an entry holds \"type\" and \"data\" or \"text\")";
            return false;
        }
    }
    if (!json.contains(kTypeKey) || !ParseType(json[kTypeKey], &value->type)) {
        *problem = "\"type\" must be a registry type name (REG_SZ, REG_BINARY, ...) or number";
        return false;
    }
    if (json.contains(kTextKey)) {
        if (json.contains(kDataKey) || !IsTextType(value->type) || !json[kTextKey].is_string()) {
            *problem = "\"text\" must be a text, of a REG_SZ or REG_EXPAND_SZ entry without \"data\"";
            return false;
        }
        const DWORD type = value->type;
        *value = TextValue(value->name, Utf8ToWide(json[kTextKey].get<std::string>()));
        value->type = type;
        return true;
    }
    if (!json.contains(kDataKey) || !json[kDataKey].is_string() ||
        !ParseHex(json[kDataKey].get<std::string>(), &value->data)) {
        *problem = "\"data\" must be the bytes in hex, e.g. \"de ad 00\"";
        return false;
    }
    return true;
}

std::string ShownEntry(const StoredValue& value) {
    std::wstring text;
    if (PlainText(value, &text)) {
        return CutText(WideToUtf8(text), kShownChars);
    }
    // A value of 40 bytes shows its first 32, followed by " ... (40 bytes)".
    const size_t shown = value.data.size() < kShownBytes ? value.data.size() : kShownBytes;
    std::string bytes = value.data.empty() ? "(no data)" : HexBytes(value.data.data(), shown);
    if (shown < value.data.size()) {
        bytes += " ... (" + std::to_string(value.data.size()) + " bytes)";
    }
    return RegistryTypeName(value.type) + " " + bytes;
}

std::string ShownStoredEntry(const StoredValue& value) {
    std::wstring text;
    if (IsTextType(value.type) && PlainText(value, &text, value.type)) {
        return RegistryTypeName(value.type) + " " + Quoted(WideToUtf8(text));
    }
    return ShownEntry(value);  // anything else: its type and bytes
}
