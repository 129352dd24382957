/*
 * Finds out whether a text lost characters on its way through the ANSI code page. Where the
 * registry value is known, LookAtStoredValue reads its UTF-16 form and tests whether the code page
 * can hold it; the public checks turn that answer into flags. HoldsReplacement has only the narrow
 * text to go by and looks for a question mark.
 */
#include "tools/suitecfg/lossy_text.h"

#include <windows.h>

#include <vector>

#include "config/registry_key.h"
#include "config/suite_registry.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

// kUnknown covers a key or value that cannot be read; callers treat it as no loss found.
enum class StoredValue { kWhole, kLossy, kMissing, kUnknown };

bool IsTextType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Looks at the stored value `name` of the configuration key's `subkey` in its
// UTF-16 form. The key is opened for full access, as the suite's tables are,
// and only queried.
StoredValue LookAtStoredValue(const std::wstring& subkey, const std::wstring& name) {
    const std::wstring path = std::wstring(GetSuiteConfigKeyPathW()) + L"\\" + subkey;
    RegistryKey key;
    if (OpenKeyFull64W(HKEY_LOCAL_MACHINE, path.c_str(), key.Receive()) != ERROR_SUCCESS) {
        return StoredValue::kUnknown;
    }
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    // Without a buffer this returns just the type and the size in bytes.
    LONG status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return StoredValue::kMissing;
    }
    if (status != ERROR_SUCCESS) {
        return StoredValue::kUnknown;
    }
    if (!IsTextType(type)) {
        return StoredValue::kWhole;
    }
    // The extra element keeps the buffer from being empty and leaves room for an odd byte: 7 bytes
    // give 3 + 1 elements, 8 bytes in all.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read);
    if (status != ERROR_SUCCESS || !IsTextType(type)) {
        return StoredValue::kUnknown;  // changed meanwhile
    }
    // `read` now holds the bytes actually returned, so the unused tail of the buffer is left out.
    const std::wstring stored(text.data(), read / sizeof(wchar_t));
    return FitsAnsiCodePage(stored) ? StoredValue::kWhole : StoredValue::kLossy;
}

}  // namespace

const char kLossyMark[] = " [lossy]";

std::string LossyNote() {
    return "[lossy]: the suite reads this text through the ANSI code page (" + std::to_string(GetACP()) +
           "), which cannot hold all its characters: it is shown as the suite gets it, with '?' or a look-alike "
           "in their place";
}

std::string TableText(const std::string& utf8, bool lossy) {
    return EscapeControls(utf8) + (lossy ? kLossyMark : "");
}

EntryLoss CheckStoredEntry(const std::wstring& subkey, const std::string& ansiName) {
    // The listed name is widened back: one that lost a character now holds its replacement,
    // matches no value and comes out as kMissing.
    const StoredValue stored = LookAtStoredValue(subkey, AnsiToWide(ansiName));
    EntryLoss loss;
    loss.name = stored == StoredValue::kMissing;
    loss.text = stored == StoredValue::kLossy;
    return loss;
}

bool StoredTextOfNameIsLossy(const std::wstring& subkey, const std::string& utf8Name) {
    return LookAtStoredValue(subkey, Utf8ToWide(utf8Name)) == StoredValue::kLossy;
}

bool HoldsReplacement(const std::string& ansi) {
    // Under a UTF-8 code page every character fits, so a question mark there is a real one.
    return GetACP() != CP_UTF8 && ansi.find('?') != std::string::npos;
}
