#include "tools/suitecfg/named_settings.h"

#include <climits>
#include <cstring>

#include "config/bounded_text.h"
#include "config/suite_registry.h"
#include "config/suite_settings.h"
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

WriteOutcome Status(LONG status) {
    WriteOutcome outcome;
    outcome.stored = status == ERROR_SUCCESS;
    outcome.hasStatus = true;
    outcome.status = status;
    return outcome;
}

int Int(int64_t number) {
    return static_cast<int>(number);
}

DWORD Dword(int64_t number) {
    return static_cast<DWORD>(number);
}

const std::vector<NamedSetting> kSettings = {
    {"Gpib32Status", SettingForm::kInteger, SettingKey::kSuite, true,
     [] { return Number(GetGpib32Status()); },
     [](int64_t n) { return Stored(SetGpib32Status(Int(n))); }},
    {"Gpib32StatusSysWow64", SettingForm::kInteger, SettingKey::kSuite, true,
     [] { return Number(GetGpib32StatusSysWow64()); },
     [](int64_t n) { return Stored(SetGpib32StatusSysWow64(Int(n))); }},
    {"Zantrel488Enabled", SettingForm::kBoolean, SettingKey::kSuite, true,
     [] { return Number(GetZantrel488Enabled()); },
     [](int64_t n) { return Stored(SetZantrel488Enabled(Int(n))); }},
    {"Zantrel488Warning", SettingForm::kBoolean, SettingKey::kSuite, true,
     [] { return Number(GetZantrel488Warning()); }, nullptr},
    {"UseLegacyPxiInstrFormat", SettingForm::kIntegerOrBoolean, SettingKey::kSuite, true,
     [] { return Number(GetUseLegacyPxiInstrFormat()); },
     [](int64_t n) { return Stored(SetUseLegacyPxiInstrFormat(Int(n))); }},
    {"IOControlHidden", SettingForm::kIntegerOrBoolean, SettingKey::kSuite, true,
     [] { return Number(GetIOControlHidden()); },
     [](int64_t n) { return Stored(SetIOControlHidden(Int(n))); }},
    {"InstallLevel", SettingForm::kInteger, SettingKey::kSuite, true,
     [] { return Number(GetInstallLevel()); }, nullptr},
    {"RmDialogHidden", SettingForm::kDword, SettingKey::kSuite, false,
     [] { return Number(GetRmDialogHidden()); },
     [](int64_t n) { return Status(SetRmDialogHidden(Dword(n))); }},
    {"TessalineVisaPresent", SettingForm::kDword, SettingKey::kSuite, false,
     [] { return Number(GetTessalineVisaPresent()); },
     [](int64_t n) { return Status(SetTessalineVisaPresent(Dword(n))); }},
    {"AutoStartIOServer", SettingForm::kCharacter, SettingKey::kSuite, false,
     [] { return Character(GetAutoStartIOServer()); }, nullptr},
    {"IoControlStartupTimeoutMilliseconds", SettingForm::kTimeout, SettingKey::kSuite, false,
     [] { return Timeout(GetIoControlStartupTimeout); }, nullptr},
    {"NkoStartupTimeoutMilliseconds", SettingForm::kTimeout, SettingKey::kSuite, false,
     [] { return Timeout(GetNkoStartupTimeout); }, nullptr},
    {"Logging", SettingForm::kLoggingMode, SettingKey::kVisaInfo, false,
     [] { return Number(GetVisaLogging()); },
     [](int64_t n) { return Status(SetVisaLogging(Int(n))); }},
    {"DefaultLockWait", SettingForm::kDword, SettingKey::kVisaInfo, false,
     [] { return Number(GetDefaultLockWait()); },
     [](int64_t n) { return Status(SetDefaultLockWait(Dword(n))); }},
};

const char kVisaInfo[] = "VISAInfo";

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
