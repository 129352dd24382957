// suitecfg aliases, suitecfg alias NAME [TEXT] and suitecfg alias --delete
// NAME: the device alias table ("Devices") and the VISA alias table
// ("VISADevices") of the suite configuration key.

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "config/suite_tables.h"
#include "tools/suitecfg/alias_tables.h"
#include "tools/suitecfg/backup_entries.h"
#include "tools/suitecfg/change_plan.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_interrupts.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/lossy_text.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/text_table.h"
#include "tools/suitecfg/write_access.h"

namespace {

// A C0 control character or DEL, in UTF-8 (whose other bytes are all above).
bool HoldsControlCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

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
    InterruptHold hold;
    const PlanOutcome outcome = CarryOut(plan, [&hold] { return hold.Interrupted(); });
    if (!outcome.done) {
        Complain("alias: " + outcome.problem);
        return outcome.interrupted ? kExitInterrupted : kExitRefused;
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
        return kExitUsage;
    }
    if (request.text.empty()) {
        Complain("alias: an empty text would delete the alias; use 'suitecfg alias --delete " + request.name + "'");
        return kExitUsage;
    }
    // A resource name is one line of printable text: a line break or a tab
    // typed into the text is a slip, and would hide in every listing.
    if (HoldsControlCharacter(request.text)) {
        Complain("alias: the text " + Quoted(request.text) +
                 " holds a control character (a line break, a tab, ...); an alias text is one line of text");
        return kExitUsage;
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
        return kExitUsage;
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

// An entry the narrow enumeration listed, as the suite reads it.
struct ListedAlias {
    std::string name;  // UTF-8
    bool nameLossy = false;
    // Null when the text cannot be read, with why.
    const char* unreadable = nullptr;
    ShownAlias text;
};

// `stored` is the entry's name as the registry holds it, when known: a name
// that the ANSI code page changed is shown as it is, and marked.
ListedAlias ListedEntry(const AliasTable& table, const AliasEntry& entry, const std::wstring* stored) {
    ListedAlias listed;
    listed.name = AnsiToUtf8(entry.name);
    const EntryLoss loss = CheckStoredEntry(table.key, entry.name.c_str());
    listed.nameLossy = loss.name;
    if (loss.name && stored != nullptr) {
        listed.name = WideToUtf8(*stored);
    }
    // The suite reads an entry's text by its name: one whose name lost
    // characters cannot be read at all.
    if (loss.name) {
        listed.unreadable = "(text cannot be read by this name)";
    } else if (!entry.readable) {
        listed.unreadable = "(text cannot be read: too long)";
    } else if (!WideLookup(table, AnsiToWide(entry.name), &listed.text)) {
        listed.text.text = AnsiToUtf8(entry.text);
        listed.text.lossy = loss.text;
    }
    return listed;
}

// The listed entries of the selected tables, in the registry's order.
std::vector<std::pair<const AliasTable*, ListedAlias>> ListedEntries(const AliasTables& tables) {
    std::vector<std::pair<const AliasTable*, ListedAlias>> listed;
    for (const AliasTable* table : Selected(tables)) {
        const std::vector<AliasEntry> entries = ReadAliasTable(*table);
        // The narrow and the UTF-16 enumerations go through one key in one
        // order; where they agree, entry by entry, the UTF-16 name is the
        // stored one.
        std::vector<StoredValue> stored;
        LONG status = ERROR_SUCCESS;
        const bool paired = ReadStoredTable(*table, &stored, &status) && stored.size() == entries.size();
        for (size_t i = 0; i < entries.size(); ++i) {
            const bool same = paired && WideToAnsi(stored[i].name) == entries[i].name;
            listed.push_back({table, ListedEntry(*table, entries[i], same ? &stored[i].name : nullptr)});
        }
    }
    return listed;
}

// A member name as a JSON pointer writes it.
std::string PointerToken(const std::string& name) {
    std::string token;
    for (char c : name) {
        token += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    }
    return token;
}

int ListJson(const Request& request) {
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    for (const AliasTable* table : Selected(request.tables)) {
        tables[table->name] = nlohmann::ordered_json::object();
    }
    nlohmann::ordered_json lossyTexts = nlohmann::ordered_json::array();
    for (const auto& entry : ListedEntries(request.tables)) {
        const ListedAlias& listed = entry.second;
        const std::string pointer = std::string("/aliases/") + entry.first->name + "/" + PointerToken(listed.name);
        tables[entry.first->name][listed.name] =
            listed.unreadable != nullptr ? nlohmann::ordered_json() : nlohmann::ordered_json(listed.text.text);
        if (listed.nameLossy || listed.text.lossy) {
            lossyTexts.push_back(pointer);
        }
    }
    nlohmann::ordered_json json;
    json["aliases"] = tables;
    json["writeRights"] = CallerWriteAccess() == WriteProblem::kNone;
    json["lossyTexts"] = lossyTexts;
    WriteLine(Stream::kOut, JsonText(json));
    return kExitDone;
}

// An entry by its name as the registry holds it, through the UTF-16
// registry calls: for a name the ANSI code page cannot hold ("\u03a9meter"),
// which the suite's narrow calls cannot reach.
std::vector<const AliasTable*> HoldingStored(const std::wstring& name, const std::vector<const AliasTable*>& tables) {
    std::vector<const AliasTable*> holding;
    for (const AliasTable* table : tables) {
        StoredValue value;
        if (ReadStoredValue(table->key, name, &value) == ERROR_SUCCESS) {
            holding.push_back(table);
        }
    }
    return holding;
}

// The stored entry as a text line: its text when it is a plain text, else
// its type and bytes.
std::string StoredEntryLine(const AliasTable& table, const std::wstring& name) {
    StoredValue value;
    if (ReadStoredValue(table.key, name, &value) != ERROR_SUCCESS) {
        return "(no entry)";
    }
    return EntryJson(value).is_string() ? EscapeControls(EntryJson(value).get<std::string>()) : ShownStoredEntry(value);
}

int UnreachableNameNote(const std::string& alias) {
    Complain("alias: note: the suite's components read " + Quoted(alias) +
             " through the ANSI code page, which cannot hold its name: they cannot find this entry");
    return kExitDone;
}

int LookUpStored(const std::string& alias, const std::wstring& name, const std::vector<const AliasTable*>& tables,
                 const std::vector<const AliasTable*>& holding) {
    if (tables.size() == 1) {
        WriteLine(Stream::kOut, StoredEntryLine(*holding.front(), name));
        return UnreachableNameNote(alias);
    }
    TextTable found;
    for (const AliasTable* table : tables) {
        found.AddRow({table->name, StoredEntryLine(*table, name)});
    }
    Write(Stream::kOut, found.Render());
    return UnreachableNameNote(alias);
}

int DeleteStored(const std::string& alias, const std::wstring& name, const std::vector<const AliasTable*>& holding) {
    std::vector<PlannedWrite> plan;
    for (const AliasTable* table : holding) {
        plan.push_back(PlanStoredEntryDelete(*table, name));
    }
    const std::string problem = PreflightProblem(plan, "deleting alias " + EscapeControls(alias));
    if (!problem.empty()) {
        Complain("alias: " + problem + (plan.size() > 1 ? "; no table was changed" : ""));
        return kExitRefused;
    }
    InterruptHold hold;
    const PlanOutcome outcome = CarryOut(plan, [&hold] { return hold.Interrupted(); });
    if (!outcome.done) {
        Complain("alias: " + outcome.problem);
        return outcome.interrupted ? kExitInterrupted : kExitRefused;
    }
    for (const AliasTable* table : holding) {
        WriteLine(Stream::kOut, std::string(table->name) + ": " + EscapeControls(alias) + " deleted");
    }
    return kExitDone;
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
    if (!StoredName(request.name, &ansiName) && !request.name.empty()) {
        const std::wstring name = Utf8ToWide(request.name);
        const std::vector<const AliasTable*> holding = HoldingStored(name, tables);
        if (!holding.empty()) {
            return request.deleteAlias ? DeleteStored(request.name, name, holding)
                                       : LookUpStored(request.name, name, tables, holding);
        }
    }
    if (!StoredName(request.name, &ansiName) ||
        (!FollowsRule(request.name) && Holding(ansiName, tables).empty())) {
        Complain(RuleProblem("alias", request.name));
        return kExitUsage;
    }
    if (request.deleteAlias) {
        return DeleteAlias(request, ansiName, tables);
    }
    return LookUp(request, ansiName, tables);
}

int RunAliases(const Request& request) {
    if (request.json) {
        return ListJson(request);
    }
    TextTable listing;
    listing.AddRow({"TABLE", "ALIAS", "TEXT"});
    size_t entries = 0;
    bool lossy = false;
    for (const auto& entry : ListedEntries(request.tables)) {
        const ListedAlias& listed = entry.second;
        lossy = lossy || listed.nameLossy || listed.text.lossy;
        listing.AddRow({entry.first->name, TableText(listed.name, listed.nameLossy),
                        listed.unreadable != nullptr ? listed.unreadable
                                                     : TableText(listed.text.text, listed.text.lossy)});
        ++entries;
    }
    if (entries == 0) {
        WriteLine(Stream::kOut, "no aliases in " + TableNames(Selected(request.tables)) + NoRightsNote());
        return kExitDone;
    }
    Write(Stream::kOut, listing.Render() + (lossy ? LossyNote() + "\n" : ""));
    return kExitDone;
}
