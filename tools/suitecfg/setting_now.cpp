/*
 * Reads one setting twice, first as the raw registry value and then through the suite's getter, so
 * that the two can be compared. ReadSettingNow fills both halves of a SettingNow, and DescribeNow
 * turns them into one text, with a note where the stored type or spelling is not what the suite's
 * setter would leave.
 */
#include "tools/suitecfg/setting_now.h"

#include <cstring>

#include "tools/suitecfg/quiet_reads.h"
#include "tools/suitecfg/run_values.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_messages.h"
#include "tools/suitecfg/setting_writes.h"
#include "tools/suitecfg/stored_type.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

// The text the suite's setter of the form stores for `number`; false for a
// form without a setter.
bool SetterText(SettingForm form, int64_t number, std::string* text) {
    switch (form) {
    case SettingForm::kInteger:
    case SettingForm::kIntegerOrBoolean:
    case SettingForm::kMilliseconds:
        *text = std::to_string(static_cast<int>(number));
        return true;
    case SettingForm::kBoolean:
        *text = number != 0 ? "True" : "False";
        return true;
    case SettingForm::kLoggingMode:
        *text = LoggingModeWord(number);
        return true;
    case SettingForm::kMinimumVersion:
        *text = MinimumVersionText(number);
        return true;
    // A 32-bit number never gets this far: StoredAsSetterWrites compares its bytes instead of a
    // text.
    case SettingForm::kDword:
    case SettingForm::kCharacter:
    case SettingForm::kTimeout:
        return false;
    }
    return false;
}

// The stored text of a plain REG_SZ (its text and one terminator); false
// for anything else.
bool StoredText(const StoredValue& value, std::wstring* text) {
    if (value.type != REG_SZ || value.data.size() < sizeof(wchar_t) || value.data.size() % sizeof(wchar_t) != 0) {
        return false;
    }
    // One unit is taken off for the terminator: "4" is stored as 4 bytes, so 4 / 2 - 1 = 1
    // character. The size check above keeps the subtraction from wrapping below zero.
    text->assign(value.data.size() / sizeof(wchar_t) - 1, L'\0');
    std::memcpy(&(*text)[0], value.data.data(), text->size() * sizeof(wchar_t));
    // The last unit must be zero and no other may be, so an unterminated text and one with a
    // second terminator both fail. By then the output text has already been overwritten.
    return value.data[value.data.size() - 1] == 0 && value.data[value.data.size() - 2] == 0 &&
           text->find(L'\0') == std::wstring::npos;
}

}  // namespace

std::wstring SettingSubkey(const NamedSetting& setting) {
    return AnsiToWide(SettingTarget(setting).subkey);
}

bool StoredInForm(const NamedSetting& setting, const StoredValue& value) {
    if (std::string(FormTypeName(setting)) == "REG_DWORD") {
        return value.type == REG_DWORD && value.data.size() == sizeof(DWORD);
    }
    return value.type == REG_SZ;
}

bool StoredAsSetterWrites(const NamedSetting& setting, const StoredValue& value, int64_t number) {
    if (setting.form == SettingForm::kDword) {
        DWORD stored = 0;
        if (!StoredInForm(setting, value)) {
            return false;
        }
        // StoredInForm has just proved that there are exactly four bytes to copy.
        std::memcpy(&stored, value.data.data(), sizeof stored);
        return stored == static_cast<DWORD>(number);
    }
    std::string text;
    std::wstring stored;
    return SetterText(setting.form, number, &text) && StoredText(value, &stored) && stored == Utf8ToWide(text);
}

bool ReadSettingNow(const NamedSetting& setting, bool callerMayWrite, SettingNow* now, std::string* problem) {
    const LONG status = ReadStoredValue(SettingSubkey(setting), Utf8ToWide(setting.name), &now->exact);
    // A missing value is an ordinary answer here; any other failure ends the read before the
    // getter is run.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        *problem = std::string("cannot read ") + setting.name + " (registry status " + std::to_string(status) + ")";
        return false;
    }
    now->stored = status == ERROR_SUCCESS;
    if (!ReadSettingQuietly(setting, callerMayWrite, &now->state, problem)) {
        return false;
    }
    // The source is settled here by what is stored, except that an unreadable one stays as it is.
    // HoldsStoredValue runs after the getter, so the answer depends on ReadSettingQuietly having
    // put the getter's writes back.
    if (now->state.source != SettingSource::kUnreadable) {
        // A value under an older name that the getter reads counts as stored.
        const bool stored = now->stored || HoldsStoredValue(setting);
        now->state.source = stored ? SettingSource::kStored : SettingSource::kDefault;
    }
    return true;
}

std::string DescribeNow(const NamedSetting& setting, const SettingNow& now) {
    const std::string described = DescribeState(setting, now.state);
    // A value held only under an older name leaves now.stored false although the source is
    // kStored; there are then no exact bytes to compare, so no note is added.
    if (!now.stored || now.state.source == SettingSource::kUnreadable) {
        return described;
    }
    if (!StoredInForm(setting, now.exact)) {
        return described + " (stored as " + RegistryTypeName(now.exact.type) + ")";
    }
    std::wstring text;
    // For a stored " 04" the getter's number 4 gives the setter text "4", which differs, so the
    // stored text is quoted. A 32-bit number needs no such check once its type and size are right.
    if (setting.form != SettingForm::kDword && !StoredAsSetterWrites(setting, now.exact, now.state.value.number) &&
        StoredText(now.exact, &text)) {
        return described + " (stored as " + Quoted(WideToUtf8(text)) + ")";
    }
    return described;
}
