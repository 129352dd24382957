// suitecfg export [FILE] and suitecfg import FILE: a backup of the machine's
// configuration, every named setting that has a setter and both alias
// tables, as JSON, to restore a machine exactly or to copy one
// workstation's configuration to the next.
//
//   {
//     "suitecfgExport": 3,
//     "configKeyPath": "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion",
//     "settings": { "Gpib32Status": 3, "Zantrel488Enabled": null, "RmDialogHidden": {"type": "REG_SZ", "data": "31 00 00 00"} },
//     "aliases": { "Devices": { "dmm": "GPIB0::22::INSTR", "odd": {"type": "REG_BINARY", "data": "de ad"} } }
//   }
//
// A setting that is not stored is null, and a restore deletes it so that
// the suite reads its default again; one stored with a type other than its
// form's travels byte for byte, as does every alias entry that is not a
// plain text. Formats 1 and 2 are still read: a setting they do not name is
// left alone. An import writes nothing unless it can write everything, and a
// table named in the file is restored as the file holds it: entries not in
// the file are deleted, each one named in the output.

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <vector>

#include "config/suite_registry.h"
#include "tools/suitecfg/alias_tables.h"
#include "tools/suitecfg/backup_entries.h"
#include "tools/suitecfg/change_plan.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/file_io.h"
#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/quiet_reads.h"
#include "tools/suitecfg/run_values.h"
#include "tools/suitecfg/registry_names.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/setting_messages.h"
#include "tools/suitecfg/setting_writes.h"
#include "tools/suitecfg/stored_type.h"
#include "tools/suitecfg/stored_values.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/write_access.h"

using Json = nlohmann::ordered_json;

namespace {

const int kExportFormat = 3;
const int kFirstFormat = 1;
const char kFormatKey[] = "suitecfgExport";
const char kPathKey[] = "configKeyPath";
const char kSettingsKey[] = "settings";
const char kStoredTypesKey[] = "storedTypes";
const char kAliasesKey[] = "aliases";
const char* const kExportKeys[] = {kFormatKey, kPathKey, kSettingsKey, kStoredTypesKey, kAliasesKey};
// A backup holds texts up to the registry's own limit; this keeps a file
// that is no backup from being read into memory without end.
const size_t kImportLimit = 16u << 20;
// Longest value name the registry takes.
const size_t kMaxValueNameChars = 16383;

// Parses the file, noting names that appear twice in one object as the
// registry compares them ("SCOPÉ" and "scopé" are one entry): a JSON parser
// keeps only the last of them.
bool ParseImport(const std::string& content, Json* parsed, std::vector<std::string>* problems) {
    std::vector<std::set<std::wstring, RegistryNameLess>> open;
    Json::parser_callback_t noteKeys = [&](int, Json::parse_event_t event, Json& value) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end && !open.empty()) {
            open.pop_back();
        } else if (event == Json::parse_event_t::key && !open.empty() && value.is_string()) {
            const std::string name = value.get<std::string>();
            if (!open.back().insert(Utf8ToWide(name)).second) {
                problems->push_back(Quoted(name) + " is named more than once (case ignored)");
            }
        }
        return true;
    };
    try {
        *parsed = Json::parse(content, noteKeys);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        const size_t start = what.find("] ");
        what = start == std::string::npos ? what : what.substr(start + 2);
        problems->push_back("not valid JSON: " + CutText(what, 300));
        return false;
    }
    return true;
}

// What the file asks for one setting.
enum class Wanted {
    kValue,      // stored in its form, through the suite's setter
    kNotStored,  // deleted, so that the suite reads its default
    kExact,      // stored byte for byte, with the type it had
};

struct ImportEntry {
    const NamedSetting* setting;
    Wanted wanted = Wanted::kValue;
    int64_t number = 0;
    StoredValue exact;
};

// One table as the file holds it.
struct ImportTable {
    const AliasTable* table;
    std::vector<StoredValue> entries;
    bool absent = false;  // null: the table did not exist at the export
};

struct ImportFile {
    std::string configKeyPath;
    std::vector<ImportEntry> settings;
    std::vector<ImportTable> tables;
};

bool IsExportKey(const std::string& key) {
    for (const char* known : kExportKeys) {
        if (key == known) {
            return true;
        }
    }
    return false;
}

std::string ExportKeyList() {
    std::string list;
    for (const char* known : kExportKeys) {
        list += (list.empty() ? "\"" : ", \"") + std::string(known) + "\"";
    }
    return list;
}

std::string KeyName(const char* key) {
    return std::string("\"") + key + "\"";
}

// Only a file that an export wrote: its format number and the key it was
// taken from.
void CheckHeader(const Json& parsed, ImportFile* file, std::vector<std::string>* problems) {
    // Every format is read with one meaning: a setting the file does not
    // name is left alone, and a table it does not name too.
    if (!parsed.contains(kFormatKey)) {
        problems->push_back("not an export of suitecfg: no " + KeyName(kFormatKey) + " entry");
    } else {
        const Json& format = parsed[kFormatKey];
        if (!format.is_number_integer() || format < kFirstFormat || format > kExportFormat) {
            problems->push_back(KeyName(kFormatKey) + " is " +
                                Quoted(format.dump(-1, ' ', false, Json::error_handler_t::replace)) +
                                "; this suitecfg reads exports of format " + std::to_string(kFirstFormat) + " to " +
                                std::to_string(kExportFormat));
        }
    }
    if (!parsed.contains(kPathKey) || !parsed[kPathKey].is_string()) {
        problems->push_back("not an export of suitecfg: no " + KeyName(kPathKey) + " text");
    } else {
        file->configKeyPath = parsed[kPathKey].get<std::string>();
    }
}

bool CheckSettingValue(const NamedSetting& setting, const Json& value, ImportEntry* entry, std::string* problem) {
    if (value.is_null()) {
        entry->wanted = Wanted::kNotStored;
        return true;
    }
    if (IsRawEntryJson(value)) {
        entry->wanted = Wanted::kExact;
        entry->exact.name = Utf8ToWide(setting.name);
        return EntryFromJson(value, &entry->exact, problem);
    }
    return ParseSettingJson(setting.form, value, &entry->number, problem);
}

void CheckSettings(const Json& settings, ImportFile* file, std::vector<std::string>* problems) {
    for (const auto& item : settings.items()) {
        const NamedSetting* setting = FindSetting(item.key());
        if (setting == nullptr) {
            problems->push_back(UnknownSettingProblem(item.key()));
            continue;
        }
        if (setting->set == nullptr) {
            problems->push_back(NoSetterProblem(*setting));
            continue;
        }
        ImportEntry entry;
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
    if (!parsed.contains(kStoredTypesKey)) {
        return;
    }
    const Json& types = parsed[kStoredTypesKey];
    if (!types.is_object()) {
        problems->push_back(KeyName(kStoredTypesKey) + " is not an object");
        return;
    }
    for (const auto& item : types.items()) {
        if (FindSetting(item.key()) == nullptr) {
            problems->push_back(KeyName(kStoredTypesKey) + ": " + UnknownSettingProblem(item.key()));
        } else if (!item.value().is_string()) {
            problems->push_back(KeyName(kStoredTypesKey) + ": " + Quoted(item.key()) +
                                " is not given a registry type name");
        }
    }
}

// Any name the registry can hold and any text or stored value: a backup
// restores entries written by other programs too, whatever rule they break.
void CheckAlias(const AliasTable& table, const std::string& name, const Json& value, ImportTable* into,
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

void CheckAliases(const Json& parsed, ImportFile* file, std::vector<std::string>* problems) {
    if (!parsed.contains(kAliasesKey)) {
        return;
    }
    const Json& aliases = parsed[kAliasesKey];
    if (!aliases.is_object()) {
        problems->push_back(KeyName(kAliasesKey) + " is not an object");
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
            problems->push_back(KeyName(kAliasesKey) + ": unknown table " + Quoted(item.key()) +
                                " (the tables are \"Devices\" and \"VISADevices\")");
            continue;
        }
        ImportTable imported = {table, {}, item.value().is_null()};
        if (!item.value().is_object() && !imported.absent) {
            problems->push_back(KeyName(kAliasesKey) + ": " + table->name + " is not an object (or null)");
            continue;
        }
        for (const auto& entry : item.value().items()) {
            CheckAlias(*table, entry.key(), entry.value(), &imported, problems);
        }
        file->tables.push_back(imported);
    }
}

// Checks the whole file; every problem is reported, and nothing is written
// unless there is none.
ImportFile CheckImport(const Json& parsed, std::vector<std::string>* problems) {
    ImportFile file;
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
    if (!parsed.contains(kSettingsKey) || !parsed[kSettingsKey].is_object()) {
        problems->push_back("not an export of suitecfg: no " + KeyName(kSettingsKey) + " object");
        return file;
    }
    CheckSettings(parsed[kSettingsKey], &file, problems);
    CheckStoredTypes(parsed, problems);
    CheckAliases(parsed, &file, problems);
    return file;
}

SettingValue ValueOf(int64_t number) {
    SettingValue value;
    value.number = number;
    return value;
}

std::wstring SubkeyOf(const NamedSetting& setting) {
    return AnsiToWide(SettingTarget(setting).subkey);
}

// The registry type of the setting's form; a value of it with the size the
// suite reads is read by the getter as it stands.
bool StoredInForm(const NamedSetting& setting, const StoredValue& value) {
    if (std::string(FormTypeName(setting)) == "REG_DWORD") {
        return value.type == REG_DWORD && value.data.size() == sizeof(DWORD);
    }
    return value.type == REG_SZ;
}

// A setting as it is now: stored or not, exactly, and as the suite reads it
// (its getter's side effects undone).
struct SettingNow {
    bool stored = false;
    StoredValue exact;
    SettingState state;
};

bool ReadSettingNow(const NamedSetting& setting, bool callerMayWrite, SettingNow* now, std::string* problem) {
    const LONG status = ReadStoredValue(SubkeyOf(setting), Utf8ToWide(setting.name), &now->exact);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        *problem = std::string("cannot read ") + setting.name + " (registry status " + std::to_string(status) + ")";
        return false;
    }
    now->stored = status == ERROR_SUCCESS;
    if (!ReadSettingQuietly(setting, callerMayWrite, &now->state, problem)) {
        return false;
    }
    if (now->state.source != SettingSource::kUnreadable) {
        now->state.source = now->stored ? SettingSource::kStored : SettingSource::kDefault;
    }
    return true;
}

// "4", "99 (default)", or "49 (stored as REG_SZ)".
std::string Described(const NamedSetting& setting, const SettingNow& now) {
    if (now.stored && !StoredInForm(setting, now.exact)) {
        return DescribeState(setting, now.state) + " (stored as " + RegistryTypeName(now.exact.type) + ")";
    }
    return DescribeState(setting, now.state);
}

// What an import does, step by step, with the line each step prints once
// the whole import has succeeded.
struct ImportPlan {
    std::vector<PlannedWrite> writes;
    std::vector<std::string> lines;
    size_t changed = 0;
    size_t unchanged = 0;
    size_t deleted = 0;
    // Tables that did not exist at the export, removed after every other
    // write.
    std::vector<PlannedWrite> removals;
};

void Unchanged(const std::string& what, const std::string& now, ImportPlan* plan) {
    plan->lines.push_back("unchanged " + what + ": " + now);
    ++plan->unchanged;
}

void Changed(const std::string& what, const std::string& before, const std::string& after, PlannedWrite write,
             ImportPlan* plan) {
    plan->writes.push_back(write);
    plan->lines.push_back("changed " + what + ": " + before + " -> " + after);
    ++plan->changed;
}

PlannedWrite ExactSettingWrite(const NamedSetting& setting, const StoredValue& exact, bool remove) {
    PlannedWrite write;
    write.what = setting.name;
    write.target = SettingTarget(setting);
    write.values.push_back(setting.name);
    const std::wstring subkey = SubkeyOf(setting);
    write.write = [subkey, exact, remove] {
        return StatusOutcome(remove ? DeleteStoredValue(subkey, exact.name) : WriteStoredValue(subkey, exact, false));
    };
    return write;
}

bool PlanSetting(const ImportEntry& entry, ImportPlan* plan, std::string* problem) {
    const NamedSetting& setting = *entry.setting;
    SettingNow now;
    if (!ReadSettingNow(setting, true, &now, problem)) {
        return false;
    }
    const std::string before = Described(setting, now);
    switch (entry.wanted) {
    case Wanted::kNotStored:
        if (!now.stored) {
            Unchanged(setting.name, before, plan);
        } else {
            StoredValue name;
            name.name = Utf8ToWide(setting.name);
            Changed(setting.name, before, "(not stored)", ExactSettingWrite(setting, name, true), plan);
        }
        return true;
    case Wanted::kExact:
        if (now.stored && SameStoredData(now.exact, entry.exact)) {
            Unchanged(setting.name, before, plan);
        } else {
            Changed(setting.name, before, ShownEntry(entry.exact), ExactSettingWrite(setting, entry.exact, false),
                    plan);
        }
        return true;
    case Wanted::kValue:
        break;
    }
    const Json wanted = SettingValueJson(setting.form, ValueOf(entry.number));
    if (now.stored && StoredInForm(setting, now.exact) && SettingValueJson(setting.form, now.state.value) == wanted) {
        Unchanged(setting.name, before, plan);
    } else {
        Changed(setting.name, before, FormatSettingValue(setting.form, ValueOf(entry.number)),
                PlanSettingWrite(setting, entry.number), plan);
    }
    return true;
}

std::string EntryWhat(const AliasTable& table, const std::wstring& name) {
    return std::string(table.name) + " " + EscapeControls(WideToUtf8(name));
}

// The stored entries of the table by name as the registry compares names.
using EntriesByName = std::map<std::wstring, const StoredValue*, RegistryNameLess>;

bool PlanTable(const ImportTable& imported, ImportPlan* plan, std::string* problem) {
    const AliasTable& table = *imported.table;
    std::vector<StoredValue> stored;
    LONG status = ERROR_SUCCESS;
    if (!ReadStoredTable(table, &stored, &status)) {
        *problem = std::string("cannot read the table ") + table.name + " (registry status " +
                   std::to_string(status) + ")";
        return false;
    }
    EntriesByName byName;
    for (const StoredValue& entry : stored) {
        byName[entry.name] = &entry;
    }
    std::set<std::wstring, RegistryNameLess> inFile;
    for (const StoredValue& wanted : imported.entries) {
        inFile.insert(wanted.name);
        const auto found = byName.find(wanted.name);
        const std::string what = EntryWhat(table, wanted.name);
        if (found == byName.end()) {
            Changed(what, "(no entry)", ShownEntry(wanted), PlanStoredEntryWrite(table, wanted), plan);
            continue;
        }
        const StoredValue& now = *found->second;
        if (now.name == wanted.name && SameStoredData(now, wanted)) {
            Unchanged(what, ShownEntry(now), plan);
            continue;
        }
        std::string before = ShownEntry(now);
        if (now.name != wanted.name) {
            // The same entry to the registry, named with other letters: it is
            // written again under the name the file gives.
            before += " (as " + EscapeControls(WideToUtf8(now.name)) + ")";
            plan->writes.push_back(PlanStoredEntryDelete(table, now.name));
        }
        Changed(what, before, ShownEntry(wanted), PlanStoredEntryWrite(table, wanted), plan);
    }
    for (const StoredValue& entry : stored) {
        if (inFile.count(entry.name) != 0) {
            continue;
        }
        if (!FitsJsonText(entry.name)) {
            // No file can name it (half of a UTF-16 pair), so no export held
            // it: it is left as it is, and said so.
            plan->lines.push_back("kept " + EntryWhat(table, entry.name) +
                                  ": its name cannot be written in a file (not in the file)");
            continue;
        }
        plan->writes.push_back(PlanStoredEntryDelete(table, entry.name));
        plan->lines.push_back("deleted " + EntryWhat(table, entry.name) + ": " + ShownEntry(entry) +
                              " (not in the file)");
        ++plan->deleted;
    }
    if (imported.absent && StoredKeyExists(table.key)) {
        std::vector<std::wstring> names;
        for (const StoredValue& entry : stored) {
            names.push_back(entry.name);
        }
        plan->removals.push_back(PlanTableRemoval(table, names));
        plan->lines.push_back(std::string("deleted ") + table.name + ": the table (it did not exist at the export)");
        ++plan->deleted;
    }
    return true;
}

bool PlanImport(const ImportFile& file, ImportPlan* plan, std::string* problem) {
    for (const ImportEntry& entry : file.settings) {
        if (!PlanSetting(entry, plan, problem)) {
            return false;
        }
    }
    for (const ImportTable& table : file.tables) {
        if (!PlanTable(table, plan, problem)) {
            return false;
        }
    }
    plan->writes.insert(plan->writes.end(), plan->removals.begin(), plan->removals.end());
    return true;
}

// Every write the file asks for, before anything is read: its keys are
// checked first.
std::vector<PlannedWrite> TargetsOf(const ImportFile& file) {
    std::vector<PlannedWrite> targets;
    for (const ImportEntry& entry : file.settings) {
        targets.push_back(PlanSettingWrite(*entry.setting, entry.number));
    }
    for (const ImportTable& table : file.tables) {
        targets.push_back(PlanAliasWrite(*table.table, std::string(), std::string()));
    }
    return targets;
}

// "importing settings", "importing aliases" or both, for the refusal.
std::string WhatIsImported(const ImportFile& file) {
    if (file.tables.empty()) {
        return "importing settings";
    }
    return file.settings.empty() ? "importing aliases" : "importing settings and aliases";
}

// Every setting that has a setter: its value in its form, null when it is
// not stored, or its exact bytes when it is stored with a type other than
// its form's (with a note on standard error).
bool ExportSettings(Json* settings, size_t* storedCount) {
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
        if (now.state.source == SettingSource::kUnreadable) {
            unreadable += (unreadable.empty() ? "" : ", ") + std::string(setting.name);
            continue;
        }
        if (!now.stored) {
            (*settings)[setting.name] = nullptr;
            continue;
        }
        ++*storedCount;
        if (StoredInForm(setting, now.exact)) {
            (*settings)[setting.name] = SettingValueJson(setting.form, now.state.value);
            continue;
        }
        (*settings)[setting.name] = RawEntryJson(now.exact);
        Complain(std::string("export: note: ") + setting.name + " is stored as " + RegistryTypeName(now.exact.type) +
                 ", not " + FormTypeName(setting) + " (the suite reads " +
                 FormatSettingValue(setting.form, now.state.value) + "); exported byte for byte, as stored");
    }
    if (!unreadable.empty()) {
        Complain("export: nothing written: without write rights the suite cannot read " + unreadable +
                 "; run suitecfg elevated, as an administrator");
        return false;
    }
    return true;
}

// Both tables, every entry as stored.
bool ExportAliases(Json* aliases, size_t* count) {
    *aliases = Json::object();
    for (const AliasTable* table : BothAliasTables()) {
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

int RunExport(const Request& request) {
    Json settings = Json::object();
    size_t storedCount = 0;
    size_t aliasCount = 0;
    Json aliases;
    if (!ExportSettings(&settings, &storedCount) || !ExportAliases(&aliases, &aliasCount)) {
        return kExitRefused;
    }
    Json exported;
    exported[kFormatKey] = kExportFormat;
    exported[kPathKey] = WideToUtf8(GetSuiteConfigKeyPathW());
    exported[kSettingsKey] = settings;
    exported[kAliasesKey] = aliases;
    const std::string text = exported.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
    const bool toOutput = request.file.empty() || request.file == kStandardStream;
    if (toOutput) {
        Write(Stream::kOut, text);
        return kExitDone;
    }
    std::string problem;
    if (!WriteWholeFile(request.file, text, &problem)) {
        Complain("export: cannot write " + Quoted(request.file) + ": " + problem);
        return kExitRefused;
    }
    WriteLine(Stream::kOut, "exported " + Counted(storedCount, "setting", "settings") + " and " +
                                Counted(aliasCount, "alias", "aliases") + " to " + request.file);
    return kExitDone;
}

namespace {

// The file's content as UTF-8 JSON, parsed and checked: every problem is
// reported, and the exit code says whether the file or the machine is at
// fault.
int ReadImport(const Request& request, const std::string& source, ImportFile* file) {
    std::string bytes;
    std::string problem;
    const FileRead read = ReadWholeFile(request.file, kImportLimit, &bytes, &problem);
    if (read != FileRead::kRead) {
        Complain("import: nothing written: cannot read " + source + ": " + problem);
        return read == FileRead::kTooLarge ? kExitUsage : kExitRefused;
    }
    std::vector<std::string> problems;
    std::string content;
    Json parsed;
    if (!DecodeTextFile(bytes, &content, &problem)) {
        problems.push_back(problem);
    } else if (ParseImport(content, &parsed, &problems)) {
        *file = CheckImport(parsed, &problems);
    }
    if (problems.empty()) {
        return kExitDone;
    }
    for (const std::string& each : problems) {
        Complain("import: " + each);
    }
    Complain("import: nothing written: " + Counted(problems.size(), "problem", "problems") + " in " + source);
    return kExitUsage;
}

// A backup of another configuration key (another suite identity) is taken
// only when asked for.
bool FromThisMachine(const ImportFile& file, const Request& request, const std::string& source) {
    const std::wstring here = GetSuiteConfigKeyPathW();
    if (request.toThisMachine || SameRegistryName(Utf8ToWide(file.configKeyPath), here)) {
        return true;
    }
    Complain("import: nothing written: " + source + " is a backup of HKLM\\" + EscapeControls(file.configKeyPath) +
             ", and this machine's configuration key is HKLM\\" + EscapeControls(WideToUtf8(here)) +
             "; give --to-this-machine to import it here");
    return false;
}

void PrintPlan(const ImportPlan& plan, const std::string& heading) {
    for (const std::string& line : plan.lines) {
        WriteLine(Stream::kOut, line);
    }
    WriteLine(Stream::kOut, heading + std::to_string(plan.changed) + " changed, " + std::to_string(plan.unchanged) +
                                " unchanged" +
                                (plan.deleted == 0 ? "" : ", " + std::to_string(plan.deleted) + " deleted"));
}

}  // namespace

int RunImport(const Request& request) {
    const std::string source = request.file == kStandardStream ? "standard input" : Quoted(request.file);
    ImportFile file;
    const int readResult = ReadImport(request, source, &file);
    if (readResult != kExitDone) {
        return readResult;
    }
    if (!FromThisMachine(file, request, source)) {
        return kExitUsage;
    }
    std::string problem = PreflightProblem(TargetsOf(file), WhatIsImported(file));
    if (!problem.empty()) {
        Complain("import: nothing written: " + problem);
        return kExitRefused;
    }
    ImportPlan plan;
    if (!PlanImport(file, &plan, &problem)) {
        Complain("import: nothing written: " + problem);
        return kExitRefused;
    }
    if (request.dryRun) {
        PrintPlan(plan, "dry run of " + source + ", nothing written: would be ");
        return kExitDone;
    }
    const PlanOutcome outcome = CarryOut(plan.writes);
    if (!outcome.done) {
        Complain("import: stopped: " + outcome.problem);
        return kExitRefused;
    }
    PrintPlan(plan, "imported " + source + ": ");
    return kExitDone;
}
