#pragma once
// The suite's named settings as the tool offers them: one row per registry
// value name, with its form, its getter and, where the suite has one, its
// setter. Every read and write goes through the support layer's own
// operations (config/suite_settings.h).

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// How a setting's value is written on the command line and in JSON.
enum class SettingForm {
    kInteger,           // signed 32-bit number
    kIntegerOrBoolean,  // signed 32-bit number; true/false stand for 1/0
    kBoolean,           // true or false
    kDword,             // unsigned 32-bit number
    kLoggingMode,       // OFF, ODS or BEXL
    kCharacter,         // one character of text
    kTimeout,           // milliseconds; when not stored each caller uses its own default
    kMilliseconds,      // milliseconds from 1 up; when not stored the suite's own default
    kMinimumVersion,    // a file version a.b.c.d; when not stored there is no minimum
};

// Where the value lives: the suite configuration key or its subkey VISAInfo.
enum class SettingKey { kSuite, kVisaInfo };

struct SettingValue {
    // A timeout that is not stored: the caller's default applies; a minimum
    // version that is not stored: there is none.
    bool callersDefault = false;
    // Every form but kCharacter. A minimum version holds its two halves as
    // the version check compares them: the high half in bits 32 to 63.
    int64_t number = 0;
    std::string text;    // kCharacter, in the ANSI code page
};

// What a setter reported: the writers of the typed access answer stored or
// not and give no reason; the direct setters also give the registry status
// of their open or write.
struct WriteOutcome {
    bool stored = false;
    bool hasStatus = false;
    LONG status = 0;
};

// The outcome of a write that answers a registry status.
WriteOutcome StatusOutcome(LONG status);

struct NamedSetting {
    const char* name;  // the registry value name
    SettingForm form;
    SettingKey key;
    // The getter opens its key for querying only, so that every user reads
    // the stored value; otherwise a caller without write rights gets the
    // default.
    bool readsForEveryUser;
    SettingValue (*get)();
    // Null when the suite has no setter: the value is written by the suite's
    // installer and only read.
    WriteOutcome (*set)(int64_t number);
    // Every value name (in the setting's key) that the setter may change,
    // the setting's own first: a change notes them before it writes and puts
    // them back when it is undone, and a reset deletes them.
    std::vector<const char*> writes;
};

const std::vector<NamedSetting>& NamedSettings();

// The row of a value name, case ignored; null when there is none.
const NamedSetting* FindSetting(const std::string& name);

std::vector<std::string> SettingNames();

// True when a value of the name is stored (of whatever type) where the
// setting lives. The VISAInfo values are looked for with full access, as the
// suite reads them, so that a caller without write rights sees none.
bool IsSettingStored(const NamedSetting& setting);

// True when a value of any name the setting's setter writes is stored, of
// whatever type; asked with query rights only, so every user can tell.
bool HoldsStoredValue(const NamedSetting& setting);

// Deletes every value the setting's setter writes, so that the suite reads
// its default again. Only values that are stored are deleted; stored is true
// when there was nothing to delete.
WriteOutcome ResetSetting(const NamedSetting& setting);

// "HKLM\<configuration key>" or "HKLM\<configuration key>\VISAInfo".
std::string SettingKeyPath(const NamedSetting& setting);

// Where the value a getter answered came from.
enum class SettingSource {
    kStored,
    kDefault,
    // Stored or not, this caller cannot tell: the getter opens its key for
    // full access, and without write rights answers the default.
    kUnreadable,
};

struct SettingState {
    SettingValue value;
    SettingSource source = SettingSource::kDefault;
};

// The getter's answer and its source, for a caller who may or may not write
// the machine's configuration.
SettingState ReadSettingState(const NamedSetting& setting, bool callerMayWrite);

// "stored", "default" or "unreadable".
const char* SettingSourceName(SettingSource source);
