/*
 * Turns the bytes of a backup into a BackupFile or a list of problems. ReadBackup decodes the
 * text, ParseBackupJson builds the document, and CheckBackup runs the checks of header, settings,
 * stored types and aliases over it in turn. The checks share one `problems` vector and go on after
 * a bad entry, so one run can gather faults from several sections. Success is judged only by
 * whether that vector grew, so a check that turns something down must add a line to it.
 */
#include "tools/suitecfg/backup_reader.h"

#include <nlohmann/json.hpp>

#include "common/text_decoding.h"
#include "tools/suitecfg/backup_entries.h"
#include "tools/suitecfg/backup_json.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/setting_messages.h"
#include "tools/suitecfg/text_encoding.h"

using Json = nlohmann::ordered_json;

const char kBackupFormatKey[] = "suitecfgExport";
const char kBackupPathKey[] = "configKeyPath";
const char kBackupSettingsKey[] = "settings";
const char kBackupTypesKey[] = "storedTypes";
const char kBackupAliasesKey[] = "aliases";

namespace {

// Both the test for unknown entries and the list shown in its message come from this array, so a
// new top-level key needs adding here only for the two to agree. "storedTypes" has to stay while
// format 2 is read.
const char* const kBackupKeys[] = {kBackupFormatKey, kBackupPathKey, kBackupSettingsKey, kBackupTypesKey,
                                   kBackupAliasesKey};
// Longest value name the registry takes.
const size_t kMaxValueNameChars = 16383;

// Compares the text exactly, case included: "Aliases" counts as unknown.
bool IsExportKey(const std::string& key) {
    for (const char* known : kBackupKeys) {
        if (key == known) {
            return true;
        }
    }
    return false;
}

std::string ExportKeyList() {
    std::string list;
    for (const char* known : kBackupKeys) {
        list += (list.empty() ? "\"" : ", \"") + std::string(known) + "\"";
    }
    return list;
}

std::string KeyName(const char* key) {
    return std::string("\"") + key + "\"";
}

// Only a file that an export wrote: its format number and the key it was
// taken from.
void CheckHeader(const Json& parsed, BackupFile* file, std::vector<std::string>* problems) {
    // In every format a setting the file does not name is left alone, and a
    // table it does not name too; from format 4 on, a value means the bytes
    // the suite's setter stores for it.
    if (!parsed.contains(kBackupFormatKey)) {
        problems->push_back("not an export of suitecfg: no " + KeyName(kBackupFormatKey) + " entry");
    } else {
        const Json& format = parsed[kBackupFormatKey];
        // An integer is asked for first, so 4.0 and "4" are refused along with 0 and 5. After this
        // test get<int>() can only give 1 to 4.
        if (!format.is_number_integer() || format < kFirstBackupFormat || format > kBackupFormat) {
            problems->push_back(KeyName(kBackupFormatKey) + " is " +
                                Quoted(format.dump(-1, ' ', false, Json::error_handler_t::replace)) +
                                "; this suitecfg reads exports of format " + std::to_string(kFirstBackupFormat) + " to " +
                                std::to_string(kBackupFormat));
        } else {
            // Format 3 gives false and format 4 true. After a refused format the default stays,
            // but the problem noted above already fails the read.
            file->valuesExact = format.get<int>() >= 4;
        }
    }
    // The order matters: operator[] on a const object needs the key to exist, so contains() has to
    // come first.
    if (!parsed.contains(kBackupPathKey) || !parsed[kBackupPathKey].is_string()) {
        problems->push_back("not an export of suitecfg: no " + KeyName(kBackupPathKey) + " text");
    } else {
        file->configKeyPath = parsed[kBackupPathKey].get<std::string>();
    }
}

// Sorts a setting's JSON into the three cases of Wanted: null is kNotStored, the typed form is
// kExact, and what remains keeps the default kValue and must parse in the setting's own form. The
// typed form is tested before ParseSettingJson, which would otherwise be handed an object meant to
// be written back as it is.
bool CheckSettingValue(const NamedSetting& setting, const Json& value, BackupSetting* entry, std::string* problem) {
    if (value.is_null()) {
        entry->wanted = Wanted::kNotStored;
        return true;
    }
    if (IsRawEntryJson(value)) {
        entry->wanted = Wanted::kExact;
        // The JSON carries no name and EntryFromJson leaves the name alone, so it is set here.
        entry->exact.name = Utf8ToWide(setting.name);
        return EntryFromJson(value, &entry->exact, problem);
    }
    return ParseSettingJson(setting.form, value, &entry->number, problem);
}

void CheckSettings(const Json& settings, BackupFile* file, std::vector<std::string>* problems) {
    for (const auto& item : settings.items()) {
        const NamedSetting* setting = FindSetting(item.key());
        if (setting == nullptr) {
            problems->push_back(UnknownSettingProblem(item.key()));
            continue;
        }
        // A setting without a setter is refused whatever its value, null and the typed form
        // included.
        if (setting->set == nullptr) {
            problems->push_back(NoSetterProblem(*setting));
            continue;
        }
        BackupSetting entry;
        entry.setting = setting;
        std::string problem;
        if (!CheckSettingValue(*setting, item.value(), &entry, &problem)) {
            problems->push_back(WrongFormProblem(*setting, problem));
            continue;
        }
        file->settings.push_back(entry);
    }
}

// Only what export writes: names of settings, each with a type name.
void CheckStoredTypes(const Json& parsed, std::vector<std::string>* problems) {
    // The entry is optional, and nothing from it reaches the BackupFile: its names and types are
    // checked, but do not change what is restored.
    if (!parsed.contains(kBackupTypesKey)) {
        return;
    }
    const Json& types = parsed[kBackupTypesKey];
    if (!types.is_object()) {
        problems->push_back(KeyName(kBackupTypesKey) + " is not an object");
        return;
    }
    for (const auto& item : types.items()) {
        if (FindSetting(item.key()) == nullptr) {
            problems->push_back(KeyName(kBackupTypesKey) + ": " + UnknownSettingProblem(item.key()));
        } else if (!item.value().is_string()) {
            problems->push_back(KeyName(kBackupTypesKey) + ": " + Quoted(item.key()) +
                                " is not given a registry type name");
        }
    }
}

// Any name the registry can hold and any text or stored value: a backup
// restores entries written by other programs too, whatever rule they break.
void CheckAlias(const AliasTable& table, const std::string& name, const Json& value, BackupTable* into,
                std::vector<std::string>* problems) {
    const std::string where = std::string(table.name) + " " + Quoted(name) + ": ";
    StoredValue entry;
    entry.name = Utf8ToWide(name);
    if (entry.name.empty() || entry.name.size() > kMaxValueNameChars || entry.name.find(L'\0') != std::wstring::npos) {
        problems->push_back(where + "not a name an alias table can hold (1 to " +
                            std::to_string(kMaxValueNameChars) + " characters, no zero character)");
        return;
    }
    std::string problem;
    if (!EntryFromJson(value, &entry, &problem)) {
        problems->push_back(where + problem);
        return;
    }
    into->entries.push_back(entry);
}

void CheckAliases(const Json& parsed, BackupFile* file, std::vector<std::string>* problems) {
    // Without this entry `tables` stays empty, which leaves both tables alone. That differs from a
    // table given as null, which is recorded as absent.
    if (!parsed.contains(kBackupAliasesKey)) {
        return;
    }
    const Json& aliases = parsed[kBackupAliasesKey];
    if (!aliases.is_object()) {
        problems->push_back(KeyName(kBackupAliasesKey) + " is not an object");
        return;
    }
    for (const auto& item : aliases.items()) {
        const AliasTable* table = nullptr;
        for (const AliasTable* known : BothAliasTables()) {
            if (item.key() == known->name) {
                table = known;
            }
        }
        if (table == nullptr) {
            problems->push_back(KeyName(kBackupAliasesKey) + ": unknown table " + Quoted(item.key()) +
                                " (the tables are \"Devices\" and \"VISADevices\")");
            continue;
        }
        // null and {} are kept apart: null gives absent = true, {} gives a table that exists with
        // no entries. Anything else that is not an object is refused.
        BackupTable imported = {table, {}, item.value().is_null()};
        if (!item.value().is_object() && !imported.absent) {
            problems->push_back(KeyName(kBackupAliasesKey) + ": " + table->name + " is not an object (or null)");
            continue;
        }
        // items() of a null yields nothing, so an absent table passes through with no entries.
        for (const auto& entry : item.value().items()) {
            CheckAlias(*table, entry.key(), entry.value(), &imported, problems);
        }
        file->tables.push_back(imported);
    }
}

// Checks the whole file; every problem is reported, and nothing is written
// unless there is none.
BackupFile CheckBackup(const Json& parsed, std::vector<std::string>* problems) {
    BackupFile file;
    // The checks below look up members by name, which only an object has, so any other document
    // ends here with this one problem.
    if (!parsed.is_object()) {
        problems->push_back(std::string("not an export of suitecfg: the file holds a JSON ") + parsed.type_name() +
                            ", not an object");
        return file;
    }
    for (const auto& item : parsed.items()) {
        if (!IsExportKey(item.key())) {
            problems->push_back("unknown entry " + Quoted(item.key()) + " (an export holds " + ExportKeyList() + ")");
        }
    }
    CheckHeader(parsed, &file, problems);
    // Settings are required, aliases are not. Returning here means that stored types and aliases
    // go unchecked when the settings object is missing.
    if (!parsed.contains(kBackupSettingsKey) || !parsed[kBackupSettingsKey].is_object()) {
        problems->push_back("not an export of suitecfg: no " + KeyName(kBackupSettingsKey) + " object");
        return file;
    }
    CheckSettings(parsed[kBackupSettingsKey], &file, problems);
    CheckStoredTypes(parsed, problems);
    CheckAliases(parsed, &file, problems);
    return file;
}

}  // namespace

// `problems` may already hold lines from the caller, so only growth counts: 2 before and 2 after
// is true, 2 and 3 is false. ParseBackupJson can succeed and still note a name given twice; the
// checks then run as well, and the result is false. `file` is left untouched when decoding or
// parsing fails.
bool ReadBackup(const std::string& bytes, BackupFile* file, std::vector<std::string>* problems) {
    const size_t before = problems->size();
    std::string content;
    Json parsed;
    const TextDecoding decoding = DecodeTextFile(bytes, &content);
    if (!decoding.ok()) {
        problems->push_back("the file " + TextFaultText(decoding));
    } else if (ParseBackupJson(content, &parsed, problems)) {
        *file = CheckBackup(parsed, problems);
    }
    return problems->size() == before;
}
