// suitecfg aliases, suitecfg alias NAME [TEXT] and suitecfg alias --delete
// NAME: the device alias table ("Devices") and the VISA alias table
// ("VISADevices") of the suite configuration key.

#include <vector>

#include "config/suite_tables.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/lossy_text.h"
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
// Room for any entry the tool reads back; a longer one is reported as such.
const int kNameCapacity = 16384;
const int kTextCapacity = 65536;
// A registry key holds far fewer values than this; the bound keeps a table
// that changes while it is read from being read forever.
const int kMaxEntries = 1000000;

const char kAliasRule[] =
    "an alias name starts with an ASCII letter, holds only ASCII letters, digits, '_', '-' and '.', and ends with "
    "a letter or digit";

struct AliasTable {
    const char* name;
    const wchar_t* key;  // its subkey of the configuration key
    int bit;             // SetDeviceAlias's result bit
    int (*lookup)(const char* alias, char* text, unsigned int size);
    // The UTF-16 lookup, which delivers every text whole; null where the
    // suite has none and the text comes through the ANSI code page.
    int (*wideLookup)(const wchar_t* alias, wchar_t* text, unsigned int size);
    int (*enumerate)(int index, char* name, int* nameLength, char* text, int* textLength);
};

const AliasTable kDevices = {"Devices", L"Devices", 1, GetDeviceAlias, nullptr, EnumDeviceAlias};
const AliasTable kVisa = {"VISADevices", L"VISADevices", 2, GetVisaDeviceAlias, GetVisaDeviceAliasW,
                          EnumVisaDeviceAlias};

std::vector<const AliasTable*> Selected(const AliasTables& tables) {
    std::vector<const AliasTable*> selected;
    if (tables.devices) {
        selected.push_back(&kDevices);
    }
    if (tables.visa) {
        selected.push_back(&kVisa);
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

// The stored text of the alias, false when the table has no entry the suite
// can read.
bool Lookup(const AliasTable& table, const std::string& alias, std::string* text) {
    std::vector<char> buffer(kTextCapacity);
    if (table.lookup(alias.c_str(), buffer.data(), static_cast<unsigned int>(buffer.size())) <= 0) {
        return false;
    }
    *text = buffer.data();
    return true;
}

// An alias text as the tool shows it: UTF-8, and whether it lost characters
// on its way through the ANSI code page.
struct ShownAlias {
    std::string text;
    bool lossy = false;
};

// The stored text of the alias through the table's UTF-16 lookup, false when
// the table has none or no entry.
bool WideLookup(const AliasTable& table, const std::wstring& alias, ShownAlias* shown) {
    if (table.wideLookup == nullptr) {
        return false;
    }
    std::vector<wchar_t> buffer(kTextCapacity);
    if (table.wideLookup(alias.c_str(), buffer.data(), static_cast<unsigned int>(buffer.size())) <= 0) {
        return false;
    }
    shown->text = WideToUtf8(buffer.data());
    shown->lossy = false;
    return true;
}

// The alias's text as the suite's lookups give it, whole where the table has
// a UTF-16 lookup, else marked when the ANSI code page changed it.
bool ShownLookup(const AliasTable& table, const std::string& alias, ShownAlias* shown) {
    if (table.wideLookup != nullptr) {
        return WideLookup(table, Utf8ToWide(alias), shown);
    }
    std::string text;
    if (!Lookup(table, alias, &text)) {
        return false;
    }
    shown->text = AnsiToUtf8(text);
    shown->lossy = StoredTextOfNameIsLossy(table.key, alias);
    return true;
}

bool CheckName(const std::string& command, const std::string& alias) {
    if (alias.size() > kMaxAliasNameChars) {
        Complain(command + ": alias name " + Quoted(alias) + " is too long: at most " +
                 std::to_string(kMaxAliasNameChars) + " characters");
        return false;
    }
    if (alias.find('\0') != std::string::npos || IsValidAliasName(alias.c_str()) == 0) {
        Complain(command + ": " + Quoted(alias) + " is not a valid alias name: " + kAliasRule);
        return false;
    }
    return true;
}

std::string NoRightsNote() {
    return CallerWriteAccess() == WriteProblem::kNoWriteRights
               ? " (without write rights the suite sees no alias: run suitecfg elevated)"
               : "";
}

int LookUpAlias(const Request& request, const std::vector<const AliasTable*>& tables) {
    TextTable found;
    bool any = false;
    bool lossy = false;
    for (const AliasTable* table : tables) {
        ShownAlias shown;
        const bool has = ShownLookup(*table, request.name, &shown);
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

// Writes `text` (empty: deletes) into each of `tables`; reports each.
int Change(const std::string& alias, const std::vector<const AliasTable*>& tables, const std::string& text) {
    const std::string change = text.empty() ? "deleting alias " + alias : "setting alias " + alias;
    const WriteProblem access = CallerWriteAccess();
    if (access == WriteProblem::kNoWriteRights) {
        Complain("alias: " + WriteProblemMessage(access, change));
        return kExitRefused;
    }
    const char* device = nullptr;
    const char* visa = nullptr;
    int wanted = 0;
    for (const AliasTable* table : tables) {
        (table == &kDevices ? device : visa) = text.c_str();
        wanted |= table->bit;
    }
    const int written = SetDeviceAlias(alias.c_str(), device, visa);
    for (const AliasTable* table : tables) {
        if ((written & table->bit) != 0) {
            WriteLine(Stream::kOut, std::string(table->name) + ": " + alias +
                                        (text.empty() ? " deleted" : " = " + DisplayText(text)));
        }
    }
    if (written != wanted) {
        Complain("alias: " + WriteProblemMessage(DiagnoseFailedWrite(false, 0, false), change));
        return kExitRefused;
    }
    return kExitDone;
}

int SetAlias(const Request& request, const std::vector<const AliasTable*>& tables) {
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

int DeleteAlias(const Request& request, const std::vector<const AliasTable*>& tables) {
    // Deleting an entry that is not there is a failure of the store: only the
    // tables that hold the alias are asked.
    std::vector<const AliasTable*> holding;
    for (const AliasTable* table : tables) {
        std::string text;
        if (Lookup(*table, request.name, &text)) {
            holding.push_back(table);
        }
    }
    if (holding.empty()) {
        Complain("alias: no entry for " + Quoted(request.name) + " in " + TableNames(tables) + " to delete" +
                 NoRightsNote());
        return kExitRefused;
    }
    return Change(request.name, holding, std::string());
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
    if (!CheckName("alias", request.name)) {
        return kExitRefused;
    }
    const std::vector<const AliasTable*> tables = Selected(request.tables);
    if (request.deleteAlias) {
        return DeleteAlias(request, tables);
    }
    if (request.hasText) {
        return SetAlias(request, tables);
    }
    return LookUpAlias(request, tables);
}

int RunAliases(const Request& request) {
    TextTable listing;
    listing.AddRow({"TABLE", "ALIAS", "TEXT"});
    size_t entries = 0;
    bool lossy = false;
    std::vector<char> name(kNameCapacity);
    std::vector<char> text(kTextCapacity);
    for (const AliasTable* table : Selected(request.tables)) {
        for (int index = 0; index < kMaxEntries; ++index) {
            int nameLength = kNameCapacity;
            int textLength = kTextCapacity;
            const int found = table->enumerate(index, name.data(), &nameLength, text.data(), &textLength);
            if (found == 0 && nameLength == 0) {
                break;  // past the last entry, or the table cannot be read
            }
            listing.AddRow(ListedEntry(*table, name.data(), found != 0 ? text.data() : nullptr, &lossy));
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
