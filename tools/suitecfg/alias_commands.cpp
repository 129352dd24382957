// suitecfg aliases, suitecfg alias NAME [TEXT] and suitecfg alias --delete
// NAME: the device alias table ("Devices") and the VISA alias table
// ("VISADevices") of the suite configuration key.

#include <vector>

#include "config/suite_tables.h"
#include "tools/suitecfg/alias_tables.h"
#include "tools/suitecfg/change_plan.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/text_table.h"
#include "tools/suitecfg/write_access.h"

namespace {

// Longest alias name and text the tool stores: the suite's components read
// names and texts into buffers of fixed size, the texts into 1024
// characters.
const size_t kMaxAliasNameChars = 255;
const size_t kMaxAliasTextChars = 1023;

const char kAliasRule[] =
    "an alias name starts with an ASCII letter, holds only ASCII letters, digits, '_', '-' and '.', and ends with "
    "a letter or digit";

std::vector<const AliasTable*> Selected(const AliasTables& tables) {
    std::vector<const AliasTable*> selected;
    if (tables.devices) {
        selected.push_back(&kDeviceAliases);
    }
    if (tables.visa) {
        selected.push_back(&kVisaAliases);
    }
    return selected;
}

std::string TableNames(const std::vector<const AliasTable*>& tables) {
    std::string names;
    for (const AliasTable* table : tables) {
        names += (names.empty() ? "" : " or ") + std::string(table->name);
    }
    return names;
}

// The rule holds for names the tool stores. Entries written by other
// programs may break it; they are looked up and deleted by the name that
// `aliases` lists.
bool FollowsRule(const std::string& alias) {
    return alias.size() <= kMaxAliasNameChars && alias.find('\0') == std::string::npos &&
           IsValidAliasName(alias.c_str()) != 0;
}

std::string RuleProblem(const std::string& command, const std::string& alias) {
    if (alias.size() > kMaxAliasNameChars) {
        return command + ": alias name " + Quoted(alias) + " is too long: at most " +
               std::to_string(kMaxAliasNameChars) + " characters";
    }
    return command + ": " + Quoted(alias) + " is not a valid alias name: " + kAliasRule;
}

// The name as the tables hold it (ANSI code page); false when no entry could
// have it.
bool StoredName(const std::string& alias, std::string* ansi) {
    return !alias.empty() && Utf8ToAnsi(alias, ansi) && ansi->find('\0') == std::string::npos;
}

std::string NoRightsNote() {
    return CallerWriteAccess() == WriteProblem::kNoWriteRights
               ? " (without write rights the suite sees no alias: run suitecfg elevated)"
               : "";
}

// The tables among `tables` that hold an entry for the name.
std::vector<const AliasTable*> Holding(const std::string& ansiName, const std::vector<const AliasTable*>& tables) {
    std::vector<const AliasTable*> holding;
    for (const AliasTable* table : tables) {
        if (HoldsEntry(*table, ansiName)) {
            holding.push_back(table);
        }
    }
    return holding;
}

int LookUp(const Request& request, const std::string& ansiName, const std::vector<const AliasTable*>& tables) {
    TextTable found;
    bool any = false;
    for (const AliasTable* table : tables) {
        std::string text;
        const bool has = LookUpAlias(*table, ansiName, &text);
        any = any || has;
        found.AddRow({table->name, has ? DisplayText(text) : "(no entry)"});
        if (tables.size() == 1 && has) {
            WriteLine(Stream::kOut, DisplayText(text));
        }
    }
    if (!any) {
        Complain("alias: no entry for " + Quoted(request.name) + " in " + TableNames(tables) +
                 "; a name without an entry stands for itself" + NoRightsNote());
        return kExitRefused;
    }
    if (tables.size() > 1) {
        Write(Stream::kOut, found.Render());
    }
    return kExitDone;
}

// Writes `text` (empty: deletes) into each of `tables`, all of them or none.
int Change(const std::string& ansiName, const std::vector<const AliasTable*>& tables, const std::string& text) {
    std::vector<PlannedWrite> plan;
    for (const AliasTable* table : tables) {
        plan.push_back(PlanAliasWrite(*table, ansiName, text));
    }
    const std::string change = (text.empty() ? "deleting alias " : "setting alias ") + DisplayText(ansiName);
    const std::string problem = PreflightProblem(plan, change);
    if (!problem.empty()) {
        Complain("alias: " + problem + (plan.size() > 1 ? "; no table was changed" : ""));
        return kExitRefused;
    }
    const PlanOutcome outcome = CarryOut(plan);
    if (!outcome.done) {
        Complain("alias: " + outcome.problem);
        return kExitRefused;
    }
    for (const AliasTable* table : tables) {
        WriteLine(Stream::kOut, std::string(table->name) + ": " + DisplayText(ansiName) +
                                    (text.empty() ? " deleted" : " = " + DisplayText(text)));
    }
    return kExitDone;
}

int SetAlias(const Request& request, const std::vector<const AliasTable*>& tables) {
    if (!FollowsRule(request.name)) {
        Complain(RuleProblem("alias", request.name));
        return kExitRefused;
    }
    if (request.text.empty()) {
        Complain("alias: an empty text would delete the alias; use 'suitecfg alias --delete " + request.name + "'");
        return kExitRefused;
    }
    std::string text;
    if (!Utf8ToAnsi(request.text, &text) || text.find('\0') != std::string::npos) {
        Complain("alias: the text " + Quoted(request.text) +
                 " holds characters that this machine's ANSI code page cannot store");
        return kExitRefused;
    }
    if (text.size() > kMaxAliasTextChars) {
        Complain("alias: the text " + Quoted(request.text) + " is too long: at most " +
                 std::to_string(kMaxAliasTextChars) + " characters");
        return kExitRefused;
    }
    return Change(request.name, tables, text);
}

int DeleteAlias(const Request& request, const std::string& ansiName, const std::vector<const AliasTable*>& tables) {
    // Deleting an entry that is not there is a failure of the store: only the
    // tables that hold the alias are asked.
    const std::vector<const AliasTable*> holding = Holding(ansiName, tables);
    if (holding.empty()) {
        Complain("alias: no entry for " + Quoted(request.name) + " in " + TableNames(tables) + " to delete" +
                 NoRightsNote());
        return kExitRefused;
    }
    return Change(ansiName, holding, std::string());
}

}  // namespace

int RunAlias(const Request& request) {
    const std::vector<const AliasTable*> tables = Selected(request.tables);
    if (request.hasText && !request.deleteAlias) {
        return SetAlias(request, tables);
    }
    // A name that breaks the rule is still looked up and deleted when some
    // table holds it.
    std::string ansiName;
    if (!StoredName(request.name, &ansiName) ||
        (!FollowsRule(request.name) && Holding(ansiName, tables).empty())) {
        Complain(RuleProblem("alias", request.name));
        return kExitRefused;
    }
    if (request.deleteAlias) {
        return DeleteAlias(request, ansiName, tables);
    }
    return LookUp(request, ansiName, tables);
}

int RunAliases(const Request& request) {
    TextTable listing;
    listing.AddRow({"TABLE", "ALIAS", "TEXT"});
    size_t entries = 0;
    for (const AliasTable* table : Selected(request.tables)) {
        for (const AliasEntry& entry : ReadAliasTable(*table)) {
            listing.AddRow({table->name, DisplayText(entry.name),
                            entry.readable ? DisplayText(entry.text) : "(text cannot be read: too long)"});
            ++entries;
        }
    }
    if (entries == 0) {
        WriteLine(Stream::kOut, "no aliases in " + TableNames(Selected(request.tables)) + NoRightsNote());
        return kExitDone;
    }
    Write(Stream::kOut, listing.Render());
    return kExitDone;
}
