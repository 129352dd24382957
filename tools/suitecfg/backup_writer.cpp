/*
 * Reads the stored settings and alias tables into one JSON document. TakeBackup runs
 * BackUpSettings, then BackUpAliases, and puts the document together only when both succeed.
 * Whatever would leave a setting or a table unread ends in a message and false, while oddities
 * that can be exported, or one entry that cannot be named, only give a note.
 */
#include "tools/suitecfg/backup_writer.h"

#include <string>
#include <vector>

#include "config/suite_registry.h"
#include "tools/suitecfg/alias_tables.h"
#include "tools/suitecfg/backup_entries.h"
#include "tools/suitecfg/backup_file.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/run_values.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/setting_now.h"
#include "tools/suitecfg/stored_type.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/write_access.h"

using Json = nlohmann::ordered_json;

namespace {

// Every setting that has a setter: its value when it is stored as the
// setter stores it, null when it is not stored, and otherwise its type and
// text or bytes (" 04", "ods", a REG_SZ where the suite reads a REG_DWORD),
// so that a restore gives back exactly what was stored. A value of another
// type than its form's is noted on standard error.
bool BackUpSettings(Json* settings, size_t* storedCount) {
    const bool mayWrite = CallerWriteAccess() == WriteProblem::kNone;
    std::string unreadable;
    for (const NamedSetting& setting : NamedSettings()) {
        if (setting.set == nullptr) {
            continue;
        }
        SettingNow now;
        std::string problem;
        if (!ReadSettingNow(setting, mayWrite, &now, &problem)) {
            Complain("export: nothing written: " + problem);
            return false;
        }
        // Tested before `stored`, so that a value the suite could not read never enters the backup
        // as a value or as null, which a restore would take as an order to delete. The names are
        // gathered so that one message lists them all; a failed ReadSettingNow ends the loop at
        // once.
        if (now.state.source == SettingSource::kUnreadable) {
            unreadable += (unreadable.empty() ? "" : ", ") + std::string(setting.name);
            continue;
        }
        if (!now.stored) {
            (*settings)[setting.name] = nullptr;
            continue;
        }
        // Counts stored settings in either form; those written as null are left out.
        ++*storedCount;
        if (StoredAsSetterWrites(setting, now.exact, now.state.value.number)) {
            (*settings)[setting.name] = SettingValueJson(setting.form, now.state.value);
            continue;
        }
        (*settings)[setting.name] = RawEntryJson(now.exact);
        // Only a note: the typed form has already been added, and the export goes on.
        if (!StoredInForm(setting, now.exact)) {
            Complain(std::string("export: note: ") + setting.name + " is stored as " +
                     RegistryTypeName(now.exact.type) + ", not " + FormTypeName(setting) + " (the suite reads " +
                     FormatSettingValue(setting.form, now.state.value) + "); exported byte for byte, as stored");
        }
    }
    if (!unreadable.empty()) {
        Complain("export: nothing written: without write rights the suite cannot read " + unreadable +
                 "; run suitecfg elevated, as an administrator");
        return false;
    }
    return true;
}

// Both tables, every entry as stored.
bool BackUpAliases(Json* aliases, size_t* count) {
    *aliases = Json::object();
    for (const AliasTable* table : BothAliasTables()) {
        // Asked before reading, so that a missing table becomes null and an empty one {}; the
        // reader takes the two differently.
        if (!StoredKeyExists(table->key)) {
            (*aliases)[table->name] = nullptr;
            continue;
        }
        std::vector<StoredValue> stored;
        LONG status = ERROR_SUCCESS;
        if (!ReadStoredTable(*table, &stored, &status)) {
            Complain(std::string("export: nothing written: cannot read the table ") + table->name +
                     " (registry status " + std::to_string(status) + ")");
            return false;
        }
        Json entries = Json::object();
        for (const StoredValue& entry : stored) {
            // A value with half a pair can travel as bytes, but a name is a JSON key and has no
            // such form. The entry is skipped and not counted, and the export still succeeds.
            if (!FitsJsonText(entry.name)) {
                Complain("export: note: an entry of " + std::string(table->name) + " (" +
                         EscapeControls(WideToUtf8(entry.name)) +
                         ") is not exported: its name holds half of a UTF-16 pair, which no file can hold");
                continue;
            }
            entries[WideToUtf8(entry.name)] = EntryJson(entry);
            ++*count;
        }
        (*aliases)[table->name] = entries;
    }
    return true;
}

}  // namespace

// The counts are added to, not reset, so they should start at zero, and they may have grown even
// when this returns false. `backup` is assigned only after both parts succeed; when the settings
// fail, the tables are not read.
bool TakeBackup(Json* backup, BackupCounts* counts) {
    Json settings = Json::object();
    Json aliases;
    if (!BackUpSettings(&settings, &counts->settings) || !BackUpAliases(&aliases, &counts->aliases)) {
        return false;
    }
    *backup = Json::object();
    (*backup)[kBackupFormatKey] = kBackupFormat;
    (*backup)[kBackupPathKey] = WideToUtf8(GetSuiteConfigKeyPathW());
    (*backup)[kBackupSettingsKey] = settings;
    (*backup)[kBackupAliasesKey] = aliases;
    return true;
}
