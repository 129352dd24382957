#pragma once
// A backup of the machine's configuration as suitecfg export writes it and
// suitecfg import reads it back: every named setting that has a setter and
// both alias tables, as JSON.
//
//   {
//     "suitecfgExport": 4,
//     "configKeyPath": "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion",
//     "settings": { "Gpib32Status": 3, "Zantrel488Enabled": null,
//                   "Logging": {"type": "REG_SZ", "text": "ods"},
//                   "RmDialogHidden": {"type": "REG_BINARY", "data": "01"} },
//     "aliases": { "Devices": { "dmm": "GPIB0::22::INSTR" }, "VISADevices": null }
//   }
//
// A setting stored exactly as the suite's setter writes its value is that
// value; one that is not stored is null, and a restore deletes it; any other
// stored setting (a text as another program wrote it, " 04" or "ods", or a
// value of another type) travels as its type and text or bytes, and is
// written back as it was. Alias entries are their text, or their type and
// bytes when they are not a plain text. Formats 1 to 3 are still read: a
// setting they do not name is left alone.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/suitecfg/alias_tables.h"
#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/stored_values.h"

// The format this suitecfg writes, and the oldest it reads.
const int kBackupFormat = 4;
const int kFirstBackupFormat = 1;

extern const char kBackupFormatKey[];    // "suitecfgExport"
extern const char kBackupPathKey[];      // "configKeyPath"
extern const char kBackupSettingsKey[];  // "settings"
extern const char kBackupTypesKey[];     // "storedTypes", written by format 2
extern const char kBackupAliasesKey[];   // "aliases"

// What the file asks for one setting.
enum class Wanted {
    kValue,      // stored in its form, through the suite's setter
    kNotStored,  // deleted, so that the suite reads its default
    kExact,      // stored as the file holds it: type and bytes
};

struct BackupSetting {
    const NamedSetting* setting = nullptr;
    Wanted wanted = Wanted::kValue;
    int64_t number = 0;  // kValue
    StoredValue exact;   // kExact
};

// One table as the file holds it.
struct BackupTable {
    const AliasTable* table = nullptr;
    std::vector<StoredValue> entries;
    bool absent = false;  // null: the table did not exist at the export
};

struct BackupFile {
    std::string configKeyPath;  // UTF-8
    // Format 4 on: a setting given as a value is stored as the setter writes
    // it (every other stored text travels as its text). Before: a stored
    // value that the suite reads as the same value is left as it is.
    bool valuesExact = true;
    std::vector<BackupSetting> settings;
    std::vector<BackupTable> tables;
};
