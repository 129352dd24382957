#pragma once
// A named setting as it is now, read without side effects: whether it is
// stored, exactly as stored (type and bytes), and as the suite reads it
// through its getter (the getter's own writes put back, see quiet_reads.h).
// A backup, the plan of its restore and a set or reset read this way.

#include <cstdint>
#include <string>

#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/stored_values.h"

struct SettingNow {
    bool stored = false;
    StoredValue exact;
    // Its source is kStored or kDefault by what was stored before the read,
    // or kUnreadable for a caller the getter answers with the default.
    SettingState state;
};

// False with `problem` when the value could not be read or the getter's
// writes could not be put back.
bool ReadSettingNow(const NamedSetting& setting, bool callerMayWrite, SettingNow* now, std::string* problem);

// The setting's key below the configuration key: empty, or "VISAInfo".
std::wstring SettingSubkey(const NamedSetting& setting);

// True when the value has the registry type of the setting's form (and, for
// a 32-bit number, its size), so that the getter reads it as it stands.
bool StoredInForm(const NamedSetting& setting, const StoredValue& value);

// True when the value is byte for byte what the suite's setter stores for
// `number`: "4" for 4, "True" for a flag, "ODS" for the logging mode, a
// REG_DWORD of four bytes. A text written otherwise (" 04", "ods") is not.
bool StoredAsSetterWrites(const NamedSetting& setting, const StoredValue& value, int64_t number);

// "4", "99 (default)", "49 (stored as REG_SZ)", "4 (stored as ' 04')".
std::string DescribeNow(const NamedSetting& setting, const SettingNow& now);
