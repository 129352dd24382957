#include "tools/suitecfg/named_settings.h"

#include <climits>
#include <cstring>

#include "common/version_text.h"
#include "config/bounded_text.h"
#include "config/suite_registry.h"
#include "config/suite_settings.h"
#include "diag/io_ready.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

SettingValue Number(int64_t number) {
    SettingValue value;
    value.number = number;
    return value;
}

SettingValue Character(const char* text) {
    SettingValue value;
    value.text = text;
    return value;
}

// The time-out getters answer with the caller's default when nothing usable
// is stored; asking with two defaults tells that apart from every stored
// number.
SettingValue Timeout(int (*get)(int)) {
    const int low = get(INT_MIN);
    const int high = get(INT_MAX);
    SettingValue value;
    value.callersDefault = low == INT_MIN && high == INT_MAX;
    value.number = low;
    return value;
}

WriteOutcome Stored(int result) {
    WriteOutcome outcome;
    outcome.stored = result != 0;
    return outcome;
}

int Int(int64_t number) {
    return static_cast<int>(number);
}

DWORD Dword(int64_t number) {
    return static_cast<DWORD>(number);
}

const char kVisaInfo[] = "VISAInfo";
const char kMinimumVersionName[] = "1394VersionCheck";
const char kWaitReadyName[] = IO_READY_TIMEOUT_VALUE;

// The version check reads at most this many bytes of its value; a longer
// value counts as none.
const DWORD kMinimumVersionBytes = 256;

// The stored text of a value of the configuration key, read as the suite's
// text reader reads it into `capacity` bytes; false when nothing is stored
// or it does not fit. Asked with two defaults, so that no stored text is
// mistaken for the default.
bool StoredSuiteText(const char* name, DWORD capacity, std::string* text) {
    std::vector<char> buffer(capacity);
    const char* const defaults[] = {"\x01", "\x02"};
    for (const char* defaultText : defaults) {
        const int count = ReadSuiteString(name, defaultText, buffer.data(), capacity);
        if (count != 1 || std::strcmp(buffer.data(), defaultText) != 0) {
            *text = buffer.data();
            return true;
        }
    }
    return false;
}

// The minimum driver version as the version check forms it from the stored
// text, by the gate's own reading (ReadVersionText).
SettingValue MinimumVersion() {
    SettingValue value;
    std::string text;
    if (!StoredSuiteText(kMinimumVersionName, kMinimumVersionBytes + 1, &text)) {
        value.callersDefault = true;
        return value;
    }
    DWORD high = 0;
    DWORD low = 0;
    ReadVersionText(text.c_str(), &high, &low);
    value.number = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    return value;
}

WriteOutcome StoreMinimumVersion(int64_t number) {
    return Stored(WriteSuiteString(kMinimumVersionName, MinimumVersionText(number).c_str()));
}

const std::vector<NamedSetting> kSettings = {
    {"Gpib32Status", SettingForm::kInteger, SettingKey::kSuite, true,
     [] { return Number(GetGpib32Status()); },
     [](int64_t n) { return Stored(SetGpib32Status(Int(n))); },
     {"Gpib32Status"}},
    {"Gpib32StatusSysWow64", SettingForm::kInteger, SettingKey::kSuite, true,
     [] { return Number(GetGpib32StatusSysWow64()); },
     [](int64_t n) { return Stored(SetGpib32StatusSysWow64(Int(n))); },
     {"Gpib32StatusSysWow64"}},
    {"Zantrel488Enabled", SettingForm::kBoolean, SettingKey::kSuite, true,
     [] { return Number(GetZantrel488Enabled()); },
     [](int64_t n) { return Stored(SetZantrel488Enabled(Int(n))); },
     {"Zantrel488Enabled"}},
    {"Zantrel488Warning", SettingForm::kBoolean, SettingKey::kSuite, true,
     [] { return Number(GetZantrel488Warning()); }, nullptr, {"Zantrel488Warning"}},
    {"UseLegacyPxiInstrFormat", SettingForm::kIntegerOrBoolean, SettingKey::kSuite, true,
     [] { return Number(GetUseLegacyPxiInstrFormat()); },
     [](int64_t n) { return Stored(SetUseLegacyPxiInstrFormat(Int(n))); },
     {"UseLegacyPxiInstrFormat"}},
    {"IOControlHidden", SettingForm::kIntegerOrBoolean, SettingKey::kSuite, true,
     [] { return Number(GetIOControlHidden()); },
     [](int64_t n) { return Stored(SetIOControlHidden(Int(n))); },
     {"IOControlHidden"}},
    {"InstallLevel", SettingForm::kInteger, SettingKey::kSuite, true,
     [] { return Number(GetInstallLevel()); }, nullptr, {"InstallLevel"}},
    {"RmDialogHidden", SettingForm::kDword, SettingKey::kSuite, false,
     [] { return Number(GetRmDialogHidden()); },
     [](int64_t n) { return StatusOutcome(SetRmDialogHidden(Dword(n))); },
     {"RmDialogHidden"}},
    // The setter also removes the flag's older value name.
    {"TessalineVisaPresent", SettingForm::kDword, SettingKey::kSuite, false,
     [] { return Number(GetTessalineVisaPresent()); },
     [](int64_t n) { return StatusOutcome(SetTessalineVisaPresent(Dword(n))); },
     {"TessalineVisaPresent", "VLVisaPresent"}},
    {"AutoStartIOServer", SettingForm::kCharacter, SettingKey::kSuite, false,
     [] { return Character(GetAutoStartIOServer()); }, nullptr, {"AutoStartIOServer"}},
    {"IoControlStartupTimeoutMilliseconds", SettingForm::kTimeout, SettingKey::kSuite, false,
     [] { return Timeout(GetIoControlStartupTimeout); }, nullptr, {"IoControlStartupTimeoutMilliseconds"}},
    {"NkoStartupTimeoutMilliseconds", SettingForm::kTimeout, SettingKey::kSuite, false,
     [] { return Timeout(GetNkoStartupTimeout); }, nullptr, {"NkoStartupTimeoutMilliseconds"}},
    // Read by WaitForIOReady and suitecfg wait-ready, with full access.
    {kWaitReadyName, SettingForm::kMilliseconds, SettingKey::kSuite, false,
     [] { return Number(GetWaitForIOReadyTimeout()); },
     [](int64_t n) { return Stored(WriteSuiteInt(kWaitReadyName, Int(n))); },
     {kWaitReadyName}},
    // Read by the 1394 driver gate of viMacroExt, with full access.
    {kMinimumVersionName, SettingForm::kMinimumVersion, SettingKey::kSuite, false, MinimumVersion,
     StoreMinimumVersion, {kMinimumVersionName}},
    {"Logging", SettingForm::kLoggingMode, SettingKey::kVisaInfo, false,
     [] { return Number(GetVisaLogging()); },
     [](int64_t n) { return StatusOutcome(SetVisaLogging(Int(n))); },
     {"Logging"}},
    {"DefaultLockWait", SettingForm::kDword, SettingKey::kVisaInfo, false,
     [] { return Number(GetDefaultLockWait()); },
     [](int64_t n) { return StatusOutcome(SetDefaultLockWait(Dword(n))); },
     {"DefaultLockWait"}},
};

// Whether a value of the name is stored in the setting's key, of whatever
// type, asked with query rights only.
bool IsValueStored(SettingKey key, const char* name) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    const LONG status = key == SettingKey::kVisaInfo ? ReadSuiteSubkeyValue(kVisaInfo, name, &type, nullptr, &size)
                                                     : ReadSuiteValue(name, &type, nullptr, &size);
    return status != ERROR_FILE_NOT_FOUND;
}

// The text readers answer with the default text when nothing can be read;
// asking with two defaults tells that apart from any stored data, an empty
// value of any type included. The buffer is large enough for any value the
// suite's own readers can take.
bool ReadsStored(const NamedSetting& setting) {
    std::vector<char> buffer(65536);
    const char* const defaults[] = {"\x01", "\x02"};
    for (const char* defaultText : defaults) {
        int count = setting.key == SettingKey::kSuite
                        ? ReadSuiteString(setting.name, defaultText, buffer.data(), static_cast<DWORD>(buffer.size()))
                        : ReadSuiteSubkeyString(kVisaInfo, setting.name, defaultText, buffer.data(),
                                                static_cast<DWORD>(buffer.size()));
        if (count != 1 || std::strcmp(buffer.data(), defaultText) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

WriteOutcome StatusOutcome(LONG status) {
    WriteOutcome outcome;
    outcome.stored = status == ERROR_SUCCESS;
    outcome.hasStatus = true;
    outcome.status = status;
    return outcome;
}

const std::vector<NamedSetting>& NamedSettings() {
    return kSettings;
}

const NamedSetting* FindSetting(const std::string& name) {
    // A name from JSON may hold a zero character; no value name does.
    if (name.find('\0') != std::string::npos) {
        return nullptr;
    }
    for (const NamedSetting& setting : kSettings) {
        if (bounded_text::EqualIgnoringAsciiCase(setting.name, name.c_str())) {
            return &setting;
        }
    }
    return nullptr;
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    for (const NamedSetting& setting : kSettings) {
        names.push_back(setting.name);
    }
    return names;
}

bool IsSettingStored(const NamedSetting& setting) {
    return ReadsStored(setting);
}

bool HoldsStoredValue(const NamedSetting& setting) {
    for (const char* name : setting.writes) {
        if (IsValueStored(setting.key, name)) {
            return true;
        }
    }
    return false;
}

WriteOutcome ResetSetting(const NamedSetting& setting) {
    WriteOutcome outcome;
    outcome.stored = true;
    for (const char* name : setting.writes) {
        if (!IsValueStored(setting.key, name)) {
            continue;
        }
        // No data deletes the value; VISAInfo exists, as the value is in it.
        const int deleted = setting.key == SettingKey::kVisaInfo
                                ? WriteSuiteSubkeyValue(kVisaInfo, name, REG_NONE, nullptr, 0)
                                : WriteSuiteString(name, nullptr);
        if (deleted == 0) {
            return Stored(0);
        }
    }
    return outcome;
}

std::string SettingKeyPath(const NamedSetting& setting) {
    std::string path = "HKLM\\" + AnsiToUtf8(GetSuiteConfigKeyPath());
    if (setting.key == SettingKey::kVisaInfo) {
        path += std::string("\\") + kVisaInfo;
    }
    return path;
}

SettingState ReadSettingState(const NamedSetting& setting, bool callerMayWrite) {
    SettingState state;
    // The getter first: some getters complete a move of the setting from an
    // older value name, and what is stored afterwards is what counts.
    state.value = setting.get();
    const bool stored = IsSettingStored(setting);
    if (callerMayWrite || setting.readsForEveryUser) {
        state.source = stored ? SettingSource::kStored : SettingSource::kDefault;
    } else if (setting.key == SettingKey::kVisaInfo || stored) {
        // Values of VISAInfo are looked for with full access too; for a value
        // of the configuration key the default answer is right when nothing
        // is stored.
        state.source = SettingSource::kUnreadable;
    } else {
        state.source = SettingSource::kDefault;
    }
    return state;
}

const char* SettingSourceName(SettingSource source) {
    switch (source) {
    case SettingSource::kStored: return "stored";
    case SettingSource::kDefault: return "default";
    case SettingSource::kUnreadable: return "unreadable";
    }
    return "";
}
