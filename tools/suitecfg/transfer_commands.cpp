// suitecfg export [FILE] and suitecfg import FILE: the stored named settings
// that have a setter, as JSON, from one workstation to the next.
//
//   {
//     "suitecfgExport": 1,
//     "configKeyPath": "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion",
//     "settings": { "Gpib32Status": 3, "Zantrel488Enabled": true, "Logging": "ODS" }
//   }

#include <nlohmann/json.hpp>

#include <set>
#include <vector>

#include "config/suite_registry.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/file_io.h"
#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/setting_messages.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/write_access.h"

using Json = nlohmann::ordered_json;

namespace {

const int kExportFormat = 1;
const char kFormatKey[] = "suitecfgExport";
const char kPathKey[] = "configKeyPath";
const char kSettingsKey[] = "settings";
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

// Checks the whole file; every problem is reported, and nothing is written
// unless there is none.
std::vector<ImportEntry> CheckImport(const Json& parsed, std::vector<std::string>* problems) {
    std::vector<ImportEntry> entries;
    if (!parsed.is_object()) {
        problems->push_back(std::string("not an export: the file holds a JSON ") + parsed.type_name() +
                            ", not an object");
        return entries;
    }
    for (const auto& item : parsed.items()) {
        if (item.key() != kFormatKey && item.key() != kPathKey && item.key() != kSettingsKey) {
            problems->push_back("unknown entry " + Quoted(item.key()) + " (an export holds \"" + kFormatKey + "\", \"" +
                                kPathKey + "\" and \"" + kSettingsKey + "\")");
        }
    }
    if (parsed.contains(kFormatKey) && parsed[kFormatKey] != kExportFormat) {
        problems->push_back(std::string("\"") + kFormatKey + "\" is " +
                            Quoted(parsed[kFormatKey].dump(-1, ' ', false, Json::error_handler_t::replace)) +
                            "; this suitecfg reads exports of format " + std::to_string(kExportFormat));
    }
    if (!parsed.contains(kSettingsKey) || !parsed[kSettingsKey].is_object()) {
        problems->push_back(std::string("not an export: no \"") + kSettingsKey + "\" object");
        return entries;
    }
    for (const auto& item : parsed[kSettingsKey].items()) {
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
        entries.push_back({setting, number});
    }
    return entries;
}

SettingValue ValueOf(int64_t number) {
    SettingValue value;
    value.number = number;
    return value;
}

}  // namespace

int RunExport(const Request& request) {
    const bool mayWrite = CallerWriteAccess() == WriteProblem::kNone;
    Json settings = Json::object();
    std::string unreadable;
    for (const NamedSetting& setting : NamedSettings()) {
        if (setting.set == nullptr) {
            continue;
        }
        const SettingState state = ReadSettingState(setting, mayWrite);
        if (state.source == SettingSource::kUnreadable) {
            unreadable += (unreadable.empty() ? "" : ", ") + std::string(setting.name);
        } else if (state.source == SettingSource::kStored) {
            settings[setting.name] = SettingValueJson(setting.form, state.value);
        }
    }
    if (!unreadable.empty()) {
        Complain("export: nothing written: without write rights the suite cannot read " + unreadable +
                 "; run suitecfg elevated, as an administrator");
        return kExitRefused;
    }
    Json exported;
    exported[kFormatKey] = kExportFormat;
    exported[kPathKey] = AnsiToUtf8(GetSuiteConfigKeyPath());
    exported[kSettingsKey] = settings;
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
    WriteLine(Stream::kOut, "exported " + std::to_string(settings.size()) + " settings to " + request.file);
    return kExitDone;
}

int RunImport(const Request& request) {
    const std::string source = request.file == "-" ? "standard input" : Quoted(request.file);
    std::string content;
    std::string problem;
    if (!ReadWholeFile(request.file, kImportLimit, &content, &problem)) {
        Complain("import: nothing written: cannot read " + source + ": " + problem);
        return kExitRefused;
    }
    Json parsed;
    std::vector<std::string> problems;
    std::vector<ImportEntry> entries;
    if (ParseImport(content, &parsed, &problems)) {
        entries = CheckImport(parsed, &problems);
    }
    if (!problems.empty()) {
        for (const std::string& each : problems) {
            Complain("import: " + each);
        }
        Complain("import: nothing written: " + std::to_string(problems.size()) + " problem" +
                 (problems.size() == 1 ? "" : "s") + " in " + source);
        return kExitRefused;
    }
    if (CallerWriteAccess() == WriteProblem::kNoWriteRights) {
        Complain("import: nothing written: " + WriteProblemMessage(WriteProblem::kNoWriteRights, "importing settings"));
        return kExitRefused;
    }

    size_t changed = 0;
    size_t unchanged = 0;
    for (const ImportEntry& entry : entries) {
        const NamedSetting& setting = *entry.setting;
        const SettingState before = ReadSettingState(setting, true);
        if (before.source == SettingSource::kStored &&
            SettingValueJson(setting.form, before.value) == SettingValueJson(setting.form, ValueOf(entry.number))) {
            WriteLine(Stream::kOut, std::string("unchanged ") + setting.name + ": " + DescribeState(setting, before));
            ++unchanged;
            continue;
        }
        const WriteOutcome outcome = setting.set(entry.number);
        if (!outcome.stored) {
            const WriteProblem cause =
                DiagnoseFailedWrite(outcome.hasStatus, outcome.status, setting.key == SettingKey::kVisaInfo);
            Complain("import: stopped: " + WriteProblemMessage(cause, setting.name, outcome.status) + "; " +
                     std::to_string(changed) + " setting" + (changed == 1 ? " was" : "s were") + " changed before");
            return kExitRefused;
        }
        const SettingState after = ReadSettingState(setting, true);
        WriteLine(Stream::kOut, std::string("changed ") + setting.name + ": " + DescribeState(setting, before) +
                                    " -> " + DescribeState(setting, after));
        ++changed;
    }
    WriteLine(Stream::kOut, "imported " + source + ": " + std::to_string(changed) + " changed, " +
                                std::to_string(unchanged) + " unchanged");
    return kExitDone;
}
