// suitecfg export [FILE] and suitecfg import FILE: the stored named settings
// that have a setter and the two alias tables, as JSON, to back a machine up
// and to copy one workstation's configuration to the next.
//
//   {
//     "suitecfgExport": 2,
//     "configKeyPath": "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion",
//     "settings": { "Gpib32Status": 3, "Zantrel488Enabled": true, "Logging": "ODS" },
//     "storedTypes": { "Gpib32Status": "REG_DWORD" },
//     "aliases": { "Devices": { "dmm": "GPIB0::22::INSTR" }, "VISADevices": { "dmm": "GPIB0::22::INSTR" } }
//   }
//
// "storedTypes" is written only for settings stored with a type other than
// their form's; import checks it and stores every setting in its own form.
// Format 1 (no "storedTypes", no "aliases") is still read. An import writes
// nothing unless it can write everything, and a table named in the file is
// restored as the file holds it: entries not in the file are deleted, each
// one named in the output.

#include <nlohmann/json.hpp>

#include <set>
#include <vector>

#include "config/suite_registry.h"
#include "tools/suitecfg/alias_tables.h"
#include "tools/suitecfg/change_plan.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/file_io.h"
#include "tools/suitecfg/lossy_text.h"
#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/setting_messages.h"
#include "tools/suitecfg/setting_writes.h"
#include "tools/suitecfg/stored_type.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/write_access.h"

using Json = nlohmann::ordered_json;

namespace {

const int kExportFormat = 2;
const int kFirstFormat = 1;
const char kFormatKey[] = "suitecfgExport";
const char kPathKey[] = "configKeyPath";
const char kSettingsKey[] = "settings";
const char kStoredTypesKey[] = "storedTypes";
const char kAliasesKey[] = "aliases";
const char* const kExportKeys[] = {kFormatKey, kPathKey, kSettingsKey, kStoredTypesKey, kAliasesKey};
// As the alias command takes them.
const size_t kMaxAliasNameChars = 255;
const size_t kMaxAliasTextChars = 1023;
// Far more than any export of the named settings takes.
const size_t kImportLimit = 1 << 20;

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Parses the file, noting names that appear twice in one object (case
// ignored): a JSON parser keeps only the last of them.
bool ParseImport(const std::string& content, Json* parsed, std::vector<std::string>* problems) {
    std::vector<std::set<std::string>> open;
    Json::parser_callback_t noteKeys = [&](int, Json::parse_event_t event, Json& value) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::object_end && !open.empty()) {
            open.pop_back();
        } else if (event == Json::parse_event_t::key && !open.empty() && value.is_string()) {
            const std::string name = value.get<std::string>();
            if (!open.back().insert(Lower(name)).second) {
                problems->push_back(Quoted(name) + " is named more than once");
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

struct ImportEntry {
    const NamedSetting* setting;
    int64_t number;
};

struct ImportAlias {
    std::string name;  // ANSI code page, as the table holds it
    std::string text;
};

// One table as the file holds it.
struct ImportTable {
    const AliasTable* table;
    std::vector<ImportAlias> entries;
};

struct ImportFile {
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

void CheckFormat(const Json& parsed, std::vector<std::string>* problems) {
    if (!parsed.contains(kFormatKey)) {
        return;
    }
    const Json& format = parsed[kFormatKey];
    if (format != kFirstFormat && format != kExportFormat) {
        problems->push_back(std::string("\"") + kFormatKey + "\" is " +
                            Quoted(format.dump(-1, ' ', false, Json::error_handler_t::replace)) +
                            "; this suitecfg reads exports of format " + std::to_string(kFirstFormat) + " to " +
                            std::to_string(kExportFormat));
    }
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
        int64_t number = 0;
        std::string problem;
        if (!ParseSettingJson(setting->form, item.value(), &number, &problem)) {
            problems->push_back(WrongFormProblem(*setting, problem));
            continue;
        }
        file->settings.push_back({setting, number});
    }
}

// Only what export writes: names of settings, each with a type name.
void CheckStoredTypes(const Json& parsed, std::vector<std::string>* problems) {
    if (!parsed.contains(kStoredTypesKey)) {
        return;
    }
    const Json& types = parsed[kStoredTypesKey];
    if (!types.is_object()) {
        problems->push_back(std::string("\"") + kStoredTypesKey + "\" is not an object");
        return;
    }
    for (const auto& item : types.items()) {
        if (FindSetting(item.key()) == nullptr) {
            problems->push_back(std::string("\"") + kStoredTypesKey + "\": " + UnknownSettingProblem(item.key()));
        } else if (!item.value().is_string()) {
            problems->push_back(std::string("\"") + kStoredTypesKey + "\": " + Quoted(item.key()) +
                                " is not given a registry type name");
        }
    }
}

// A name and text that the table can hold and the alias command could set;
// the name rule is not asked for, so that entries written by other programs
// are restored as well.
void CheckAlias(const AliasTable& table, const std::string& name, const Json& value, ImportTable* into,
                std::vector<std::string>* problems) {
    const std::string where = std::string(table.name) + " " + Quoted(name) + ": ";
    ImportAlias alias;
    // Counted as the table holds it: one character of the code page may take
    // several bytes of UTF-8.
    if (name.empty() || !Utf8ToAnsi(name, &alias.name) || alias.name.size() > kMaxAliasNameChars ||
        alias.name.find('\0') != std::string::npos) {
        problems->push_back(where + "not a name an alias table can hold (1 to " +
                            std::to_string(kMaxAliasNameChars) + " characters of the ANSI code page)");
        return;
    }
    if (!value.is_string()) {
        problems->push_back(where + "a JSON " + value.type_name() + " is not an alias text");
        return;
    }
    const std::string text = value.get<std::string>();
    if (text.empty() || !Utf8ToAnsi(text, &alias.text) || alias.text.find('\0') != std::string::npos ||
        alias.text.size() > kMaxAliasTextChars) {
        problems->push_back(where + "the text must be 1 to " + std::to_string(kMaxAliasTextChars) +
                            " characters of the ANSI code page");
        return;
    }
    into->entries.push_back(alias);
}

void CheckAliases(const Json& parsed, ImportFile* file, std::vector<std::string>* problems) {
    if (!parsed.contains(kAliasesKey)) {
        return;
    }
    const Json& aliases = parsed[kAliasesKey];
    if (!aliases.is_object()) {
        problems->push_back(std::string("\"") + kAliasesKey + "\" is not an object");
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
            problems->push_back(std::string("\"") + kAliasesKey + "\": unknown table " + Quoted(item.key()) +
                                " (the tables are \"Devices\" and \"VISADevices\")");
            continue;
        }
        if (!item.value().is_object()) {
            problems->push_back(std::string("\"") + kAliasesKey + "\": " + table->name + " is not an object");
            continue;
        }
        ImportTable imported = {table, {}};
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
        problems->push_back(std::string("not an export: the file holds a JSON ") + parsed.type_name() +
                            ", not an object");
        return file;
    }
    for (const auto& item : parsed.items()) {
        if (!IsExportKey(item.key())) {
            problems->push_back("unknown entry " + Quoted(item.key()) + " (an export holds " + ExportKeyList() + ")");
        }
    }
    CheckFormat(parsed, problems);
    if (!parsed.contains(kSettingsKey) || !parsed[kSettingsKey].is_object()) {
        problems->push_back(std::string("not an export: no \"") + kSettingsKey + "\" object");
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

// What an import does, step by step, with the line each step prints once
// the whole import has succeeded.
struct ImportPlan {
    std::vector<PlannedWrite> writes;
    std::vector<std::string> lines;
    size_t changed = 0;
    size_t unchanged = 0;
    size_t deleted = 0;
};

// Every write the file asks for, before anything is read: its keys are
// checked first, because some getters store.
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

void PlanSettings(const ImportFile& file, ImportPlan* plan) {
    for (const ImportEntry& entry : file.settings) {
        const NamedSetting& setting = *entry.setting;
        const SettingState before = ReadSettingState(setting, true);
        const Json wanted = SettingValueJson(setting.form, ValueOf(entry.number));
        // A value stored with another type is written again in its form.
        const std::string storedType = StoredTypeMismatch(setting);
        if (before.source == SettingSource::kStored && SettingValueJson(setting.form, before.value) == wanted &&
            storedType.empty()) {
            plan->lines.push_back(std::string("unchanged ") + setting.name + ": " + DescribeState(setting, before));
            ++plan->unchanged;
            continue;
        }
        plan->writes.push_back(PlanSettingWrite(setting, entry.number));
        plan->lines.push_back(std::string("changed ") + setting.name + ": " + DescribeState(setting, before) +
                              (storedType.empty() ? "" : " (stored as " + storedType + ")") + " -> " +
                              FormatSettingValue(setting.form, ValueOf(entry.number)));
        ++plan->changed;
    }
}

void PlanTable(const ImportTable& imported, ImportPlan* plan) {
    const AliasTable& table = *imported.table;
    std::set<std::string> inFile;
    for (const ImportAlias& alias : imported.entries) {
        inFile.insert(Lower(alias.name));
        std::string text;
        const bool has = LookUpAlias(table, alias.name, &text);
        const std::string shown = std::string(table.name) + " " + DisplayText(alias.name);
        if (has && text == alias.text) {
            plan->lines.push_back("unchanged " + shown + ": " + DisplayText(text));
            ++plan->unchanged;
            continue;
        }
        plan->writes.push_back(PlanAliasWrite(table, alias.name, alias.text));
        plan->lines.push_back("changed " + shown + ": " + (has ? DisplayText(text) : "(no entry)") + " -> " +
                              DisplayText(alias.text));
        ++plan->changed;
    }
    for (const AliasEntry& entry : ReadAliasTable(table)) {
        if (inFile.count(Lower(entry.name)) != 0) {
            continue;
        }
        // A name the ANSI code page could not hold arrives damaged: no entry
        // answers to it, so a delete by it would fail and refuse the whole
        // import. Such an entry is left as it is, and said so.
        if (CheckStoredEntry(table.key, entry.name).name) {
            plan->lines.push_back("kept " + std::string(table.name) + " " + TableText(AnsiToUtf8(entry.name), true) +
                                  ": its name cannot be given through this machine's ANSI code page (not in the file)");
            continue;
        }
        plan->writes.push_back(PlanAliasWrite(table, entry.name, std::string()));
        plan->lines.push_back("deleted " + std::string(table.name) + " " + DisplayText(entry.name) + ": " +
                              (entry.readable ? DisplayText(entry.text) : "(text too long to show)") +
                              " (not in the file)");
        ++plan->deleted;
    }
}

// The settings, with a note on standard error for each one stored with a
// type other than its form's: the file carries the value the suite reads,
// and names the type in "storedTypes".
bool ExportSettings(Json* settings, Json* storedTypes) {
    const bool mayWrite = CallerWriteAccess() == WriteProblem::kNone;
    std::string unreadable;
    for (const NamedSetting& setting : NamedSettings()) {
        if (setting.set == nullptr) {
            continue;
        }
        const SettingState state = ReadSettingState(setting, mayWrite);
        if (state.source == SettingSource::kUnreadable) {
            unreadable += (unreadable.empty() ? "" : ", ") + std::string(setting.name);
            continue;
        }
        if (state.source != SettingSource::kStored) {
            continue;
        }
        (*settings)[setting.name] = SettingValueJson(setting.form, state.value);
        const std::string type = StoredTypeMismatch(setting);
        if (!type.empty()) {
            (*storedTypes)[setting.name] = type;
            Complain(std::string("export: note: ") + setting.name + " is stored as " + type + ", not " +
                     FormTypeName(setting) + "; exported as the value the suite reads (" +
                     FormatSettingValue(setting.form, state.value) + "), which import stores as " +
                     FormTypeName(setting));
        }
    }
    if (!unreadable.empty()) {
        Complain("export: nothing written: without write rights the suite cannot read " + unreadable +
                 "; run suitecfg elevated, as an administrator");
        return false;
    }
    return true;
}

// Both tables; an entry whose text cannot be read is left out and named.
Json ExportAliases(size_t* count) {
    Json aliases = Json::object();
    for (const AliasTable* table : BothAliasTables()) {
        Json entries = Json::object();
        for (const AliasEntry& entry : ReadAliasTable(*table)) {
            if (CheckStoredEntry(table->key, entry.name).name) {
                Complain("export: note: " + std::string(table->name) + " " + TableText(AnsiToUtf8(entry.name), true) +
                         " is not exported: its name holds characters this machine's ANSI code page cannot hold");
                continue;
            }
            if (!entry.readable || entry.text.empty()) {
                Complain("export: note: " + std::string(table->name) + " " + DisplayText(entry.name) +
                         " is not exported: its text " + (entry.readable ? "is empty" : "is too long to read"));
                continue;
            }
            entries[AnsiToUtf8(entry.name)] = AnsiToUtf8(entry.text);
            ++*count;
        }
        aliases[table->name] = entries;
    }
    return aliases;
}

}  // namespace

int RunExport(const Request& request) {
    Json settings = Json::object();
    Json storedTypes = Json::object();
    if (!ExportSettings(&settings, &storedTypes)) {
        return kExitRefused;
    }
    size_t aliasCount = 0;
    Json exported;
    exported[kFormatKey] = kExportFormat;
    exported[kPathKey] = AnsiToUtf8(GetSuiteConfigKeyPath());
    exported[kSettingsKey] = settings;
    if (!storedTypes.empty()) {
        exported[kStoredTypesKey] = storedTypes;
    }
    exported[kAliasesKey] = ExportAliases(&aliasCount);
    const std::string text = exported.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    if (request.file.empty()) {
        Write(Stream::kOut, text);
        return kExitDone;
    }
    std::string problem;
    if (!WriteWholeFile(request.file, text, &problem)) {
        Complain("export: cannot write " + Quoted(request.file) + ": " + problem);
        return kExitRefused;
    }
    WriteLine(Stream::kOut, "exported " + Counted(settings.size(), "setting", "settings") + " and " +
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

}  // namespace

int RunImport(const Request& request) {
    const std::string source = request.file == "-" ? "standard input" : Quoted(request.file);
    ImportFile file;
    const int readResult = ReadImport(request, source, &file);
    if (readResult != kExitDone) {
        return readResult;
    }
    const std::string problem = PreflightProblem(TargetsOf(file), "importing settings");
    if (!problem.empty()) {
        Complain("import: nothing written: " + problem);
        return kExitRefused;
    }
    ImportPlan plan;
    PlanSettings(file, &plan);
    for (const ImportTable& table : file.tables) {
        PlanTable(table, &plan);
    }
    const PlanOutcome outcome = CarryOut(plan.writes);
    if (!outcome.done) {
        Complain("import: stopped: " + outcome.problem);
        return kExitRefused;
    }
    for (const std::string& line : plan.lines) {
        WriteLine(Stream::kOut, line);
    }
    WriteLine(Stream::kOut, "imported " + source + ": " + std::to_string(plan.changed) + " changed, " +
                                std::to_string(plan.unchanged) + " unchanged" +
                                (plan.deleted == 0 ? "" : ", " + std::to_string(plan.deleted) + " deleted"));
    return kExitDone;
}
