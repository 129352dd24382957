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
#include "tools/suitecfg/lossy_text.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/text_table.h"
#include "tools/suitecfg/write_access.h"

namespace {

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

// An alias text as the tool shows it: UTF-8, and whether it lost characters
// on its way through the ANSI code page.
struct ShownAlias {
    std::string text;
    bool lossy = false;
};

// Room for any text the UTF-16 lookup reads back.
const int kWideTextCapacity = 65536;

// The stored text of the alias through the table's UTF-16 lookup, false when
// the table has none or no entry.
bool WideLookup(const AliasTable& table, const std::wstring& alias, ShownAlias* shown) {
    if (table.wideLookup == nullptr) {
        return false;
    }
    std::vector<wchar_t> buffer(kWideTextCapacity);
    if (table.wideLookup(alias.c_str(), buffer.data(), static_cast<unsigned int>(buffer.size())) <= 0) {
        return false;
    }
    shown->text = WideToUtf8(buffer.data());
    shown->lossy = false;
    return true;
}

// The alias's text as the suite's lookups give it, whole where the table has
// a UTF-16 lookup, else marked when the ANSI code page changed it.
bool ShownLookup(const AliasTable& table, const std::string& alias, const std::string& ansiName,
                 ShownAlias* shown) {
    if (table.wideLookup != nullptr) {
        return WideLookup(table, Utf8ToWide(alias), shown);
    }
    std::string text;
    if (!LookUpAlias(table, ansiName, &text)) {
        return false;
    }
    shown->text = AnsiToUtf8(text);
    shown->lossy = StoredTextOfNameIsLossy(table.key, alias);
    return true;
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
    bool lossy = false;
    for (const AliasTable* table : tables) {
        ShownAlias shown;
        const bool has = ShownLookup(*table, request.name, ansiName, &shown);
        any = any || has;
        lossy = lossy || (has && shown.lossy);
        found.AddRow({table->name, has ? TableText(shown.text, shown.lossy) : "(no entry)"});
        if (tables.size() == 1 && has) {
            // The text alone, for scripts; the mark goes to standard error.
            WriteLine(Stream::kOut, EscapeControls(shown.text));
        }
    }
    if (!any) {
        Complain("alias: no entry for " + Quoted(request.name) + " in " + TableNames(tables) +
                 "; a name without an entry stands for itself" + NoRightsNote());
        return kExitRefused;
    }
    if (tables.size() > 1) {
        Write(Stream::kOut, found.Render() + (lossy ? LossyNote() + "\n" : ""));
    } else if (lossy) {
        Complain("alias: " + LossyNote());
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

// The row of an entry the narrow enumeration listed, its text null when the
// enumeration could not read it; sets `lossy` when the row holds a mark.
std::vector<std::string> ListedEntry(const AliasTable& table, const char* name, const char* text, bool* lossy) {
    const EntryLoss loss = CheckStoredEntry(table.key, name);
    *lossy = *lossy || loss.name;
    // The suite reads an entry's text by its name: one whose name lost
    // characters cannot be read at all.
    if (loss.name) {
        return {table.name, TableText(AnsiToUtf8(name), true), "(text cannot be read by this name)"};
    }
    if (text == nullptr) {
        return {table.name, EscapeControls(AnsiToUtf8(name)), "(text cannot be read: too long)"};
    }
    ShownAlias shown;
    if (!WideLookup(table, AnsiToWide(name), &shown)) {
        shown.text = AnsiToUtf8(text);
        shown.lossy = loss.text;
    }
    *lossy = *lossy || shown.lossy;
    return {table.name, EscapeControls(AnsiToUtf8(name)), TableText(shown.text, shown.lossy)};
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
    bool lossy = false;
    for (const AliasTable* table : Selected(request.tables)) {
        for (const AliasEntry& entry : ReadAliasTable(*table)) {
            listing.AddRow(ListedEntry(*table, entry.name.c_str(), entry.readable ? entry.text.c_str() : nullptr, &lossy));
            ++entries;
        }
    }
    if (entries == 0) {
        WriteLine(Stream::kOut, "no aliases in " + TableNames(Selected(request.tables)) + NoRightsNote());
        return kExitDone;
    }
    Write(Stream::kOut, listing.Render() + (lossy ? LossyNote() + "\n" : ""));
    return kExitDone;
}
