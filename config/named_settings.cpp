// The named settings that are thin: a value name and a default handed to the
// typed readers and writers, one row each.

#include "config/suite_settings.h"

namespace {

enum NamedSettingId {
    kGpib32Status,
    kGpib32StatusSysWow64,
    kZantrel488Enabled,
    kZantrel488Warning,
    kUseLegacyPxiInstrFormat,
    kIOControlHidden,
    kInstallLevel,
    kNamedSettingCount
};

struct NamedSetting {
    const char* valueName;
    int defaultValue;
    int (*read)(const char* valueName, int defaultValue);
    // Null for a setting that is only read.
    int (*write)(const char* valueName, int value);
};

// Read through ReadSuiteInt, so that every user reads the stored value, in
// any of its forms, "True" and "False" included.
const NamedSetting kNamedSettings[] = {
    /* kGpib32Status */ {"Gpib32Status", 99, ReadSuiteInt, WriteSuiteInt},
    /* kGpib32StatusSysWow64 */ {"Gpib32StatusSysWow64", 99, ReadSuiteInt, WriteSuiteInt},
    /* kZantrel488Enabled */ {"Zantrel488Enabled", 0, ReadSuiteInt, WriteSuiteBool},
    /* kZantrel488Warning */ {"Zantrel488Warning", 0, ReadSuiteInt, nullptr},
    /* kUseLegacyPxiInstrFormat */ {"UseLegacyPxiInstrFormat", 1, ReadSuiteInt, WriteSuiteInt},
    /* kIOControlHidden */ {"IOControlHidden", 0, ReadSuiteInt, WriteSuiteInt},
    /* kInstallLevel */ {"InstallLevel", 256, ReadSuiteInt, nullptr},
};
static_assert(sizeof(kNamedSettings) / sizeof(kNamedSettings[0]) == kNamedSettingCount,
              "one row for every named setting");

int Get(NamedSettingId id) {
    const NamedSetting& setting = kNamedSettings[id];
    return setting.read(setting.valueName, setting.defaultValue);
}

int Set(NamedSettingId id, int value) {
    const NamedSetting& setting = kNamedSettings[id];
    return setting.write(setting.valueName, value);
}

}  // namespace

int GetGpib32Status(void) { return Get(kGpib32Status); }
int SetGpib32Status(int value) { return Set(kGpib32Status, value); }
int GetGpib32StatusSysWow64(void) { return Get(kGpib32StatusSysWow64); }
int SetGpib32StatusSysWow64(int value) { return Set(kGpib32StatusSysWow64, value); }
int GetZantrel488Enabled(void) { return Get(kZantrel488Enabled); }
int SetZantrel488Enabled(int flag) { return Set(kZantrel488Enabled, flag); }
int GetZantrel488Warning(void) { return Get(kZantrel488Warning); }
int GetUseLegacyPxiInstrFormat(void) { return Get(kUseLegacyPxiInstrFormat); }
int SetUseLegacyPxiInstrFormat(int value) { return Set(kUseLegacyPxiInstrFormat, value); }
int GetIOControlHidden(void) { return Get(kIOControlHidden); }
int SetIOControlHidden(int value) { return Set(kIOControlHidden, value); }
int GetInstallLevel(void) { return Get(kInstallLevel); }
