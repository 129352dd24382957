#include "tools/suitecfg/restore_plan.h"

#include <map>
#include <set>

#include "tools/suitecfg/backup_entries.h"
#include "tools/suitecfg/registry_names.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/setting_now.h"
#include "tools/suitecfg/setting_writes.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

// The plan as it is built: tables that did not exist at the export are
// removed after every other write.
struct Planning {
    RestorePlan* plan;
    std::vector<PlannedWrite> removals;
};

void Unchanged(const std::string& what, const std::string& now, RestorePlan* plan) {
    plan->lines.push_back("unchanged " + what + ": " + now);
    ++plan->unchanged;
}

void Changed(const std::string& what, const std::string& before, const std::string& after, PlannedWrite write,
             RestorePlan* plan) {
    plan->writes.push_back(write);
    plan->lines.push_back("changed " + what + ": " + before + " -> " + after);
    ++plan->changed;
}

SettingValue ValueOf(int64_t number) {
    SettingValue value;
    value.number = number;
    return value;
}

PlannedWrite ExactSettingWrite(const NamedSetting& setting, const StoredValue& exact, bool remove) {
    PlannedWrite write;
    write.what = setting.name;
    write.target = SettingTarget(setting);
    write.values.push_back(setting.name);
    const std::wstring subkey = SettingSubkey(setting);
    write.write = [subkey, exact, remove] {
        return StatusOutcome(remove ? DeleteStoredValue(subkey, exact.name) : WriteStoredValue(subkey, exact, false));
    };
    return write;
}

// Whether the stored value already is what the file's value asks for. A
// backup that carries stored texts (format 4 on) means the setter's own
// bytes by a value; an older one, the value as the suite reads it.
bool HoldsValue(const BackupFile& file, const BackupSetting& entry, const SettingNow& now) {
    const NamedSetting& setting = *entry.setting;
    if (!now.stored) {
        return false;
    }
    if (file.valuesExact) {
        return StoredAsSetterWrites(setting, now.exact, entry.number);
    }
    return StoredInForm(setting, now.exact) &&
           SettingValueJson(setting.form, now.state.value) == SettingValueJson(setting.form, ValueOf(entry.number));
}

bool PlanSetting(const BackupFile& file, const BackupSetting& entry, bool callerMayWrite, RestorePlan* plan,
                 std::string* problem) {
    const NamedSetting& setting = *entry.setting;
    SettingNow now;
    if (!ReadSettingNow(setting, callerMayWrite, &now, problem)) {
        return false;
    }
    const std::string before = DescribeNow(setting, now);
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
            Changed(setting.name, before, ShownStoredEntry(entry.exact),
                    ExactSettingWrite(setting, entry.exact, false), plan);
        }
        return true;
    case Wanted::kValue:
        break;
    }
    if (HoldsValue(file, entry, now)) {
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

bool PlanTable(const BackupTable& imported, Planning* planning, std::string* problem) {
    RestorePlan* plan = planning->plan;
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
        planning->removals.push_back(PlanTableRemoval(table, names));
        plan->lines.push_back(std::string("deleted ") + table.name + ": the table (it did not exist at the export)");
        ++plan->deleted;
    }
    return true;
}

}  // namespace

bool PlanRestore(const BackupFile& file, bool callerMayWrite, RestorePlan* plan, std::string* problem) {
    Planning planning = {plan, {}};
    for (const BackupSetting& entry : file.settings) {
        if (!PlanSetting(file, entry, callerMayWrite, plan, problem)) {
            return false;
        }
    }
    for (const BackupTable& table : file.tables) {
        if (!PlanTable(table, &planning, problem)) {
            return false;
        }
    }
    plan->writes.insert(plan->writes.end(), planning.removals.begin(), planning.removals.end());
    return true;
}

std::vector<PlannedWrite> RestoreTargets(const BackupFile& file) {
    std::vector<PlannedWrite> targets;
    for (const BackupSetting& entry : file.settings) {
        targets.push_back(PlanSettingWrite(*entry.setting, entry.number));
    }
    for (const BackupTable& table : file.tables) {
        targets.push_back(PlanAliasWrite(*table.table, std::string(), std::string()));
    }
    return targets;
}

std::string WhatIsRestored(const BackupFile& file) {
    if (file.tables.empty()) {
        return "importing settings";
    }
    return file.settings.empty() ? "importing aliases" : "importing settings and aliases";
}
