/*
 * Reads and changes the two alias tables, each described by an AliasTable that carries its
 * registry names and its access functions. Reading happens at once, while the Plan functions only
 * build a PlannedWrite whose closure does the work when the plan is carried out. Alias commands
 * use the ANSI functions; the stored-entry functions keep UTF-16 names and raw data.
 */
#include "tools/suitecfg/alias_tables.h"

#include "config/suite_settings.h"
#include "config/suite_tables.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

// Room for any entry the tool reads back; a longer one is reported as such.
const int kNameCapacity = 16384;
const int kTextCapacity = 65536;
// A registry key holds far fewer values than this; the bound keeps a table
// that changes while it is read from being read forever.
const int kMaxEntries = 1000000;

}  // namespace

// PlanAliasWrite tells the tables apart by address, so pass these objects themselves and not
// copies of them.
const AliasTable kDeviceAliases = {"Devices", L"Devices", 1, GetDeviceAlias, nullptr, EnumDeviceAlias};
const AliasTable kVisaAliases = {"VISADevices", L"VISADevices", 2, GetVisaDeviceAlias, GetVisaDeviceAliasW,
                                 EnumVisaDeviceAlias};

const std::vector<const AliasTable*>& BothAliasTables() {
    static const std::vector<const AliasTable*> tables = {&kDeviceAliases, &kVisaAliases};
    return tables;
}

std::vector<AliasEntry> ReadAliasTable(const AliasTable& table) {
    std::vector<AliasEntry> entries;
    std::vector<char> name(kNameCapacity);
    std::vector<char> text(kTextCapacity);
    for (int index = 0; index < kMaxEntries; ++index) {
        // Both lengths go in as capacities and may come back changed, so they are set again for
        // each index.
        int nameLength = kNameCapacity;
        int textLength = kTextCapacity;
        const int found = table.enumerate(index, name.data(), &nameLength, text.data(), &textLength);
        // A zero result alone does not end the loop. With a nonzero name length it marks an entry
        // whose name is known but whose text could not be read, and that entry is kept.
        if (found == 0 && nameLength == 0) {
            break;  // past the last entry, or the table cannot be read
        }
        AliasEntry entry;
        entry.name = name.data();
        entry.readable = found != 0;
        // The text buffer is shared by all rounds and may still hold an earlier entry's text, so
        // an unreadable entry gets an empty text instead.
        entry.text = entry.readable ? text.data() : "";
        entries.push_back(entry);
    }
    return entries;
}

bool LookUpAlias(const AliasTable& table, const std::string& alias, std::string* text) {
    std::vector<char> buffer(kTextCapacity);
    // A result of zero or less counts as no entry and leaves *text untouched.
    if (table.lookup(alias.c_str(), buffer.data(), static_cast<unsigned int>(buffer.size())) <= 0) {
        return false;
    }
    *text = buffer.data();
    return true;
}

bool HoldsEntry(const AliasTable& table, const std::string& alias) {
    DWORD size = 0;
    // Without type or data buffers this asks just for the size, so an entry of any length is
    // found.
    return ReadSuiteSubkeyValue(table.name, alias.c_str(), nullptr, nullptr, &size) == ERROR_SUCCESS;
}

PlannedWrite PlanAliasWrite(const AliasTable& table, const std::string& alias, const std::string& text) {
    PlannedWrite write;
    write.what = "alias " + DisplayText(alias) + " in " + table.name;
    write.target.subkey = table.name;
    write.target.createdWhenMissing = true;
    write.values.push_back(AnsiToUtf8(alias));
    // The closure runs later: it owns copies of alias and text but keeps only the table's address,
    // so the table must outlive the plan.
    const AliasTable* chosen = &table;
    write.write = [chosen, alias, text] {
        const char* device = chosen == &kDeviceAliases ? text.c_str() : nullptr;
        const char* visa = chosen == &kVisaAliases ? text.c_str() : nullptr;
        WriteOutcome outcome;
        // Success is judged by this table's own bit. For VISADevices (bit 2) a result of 2 or 3
        // means stored, and a result of 1 does not.
        outcome.stored = (SetDeviceAlias(alias.c_str(), device, visa) & chosen->bit) != 0;
        return outcome;
    };
    return write;
}

bool ReadStoredTable(const AliasTable& table, std::vector<StoredValue>* entries, LONG* status) {
    *status = ReadStoredValues(table.key, entries);
    return *status == ERROR_SUCCESS;
}

namespace {

// Fills in what storing and deleting an entry have in common; the caller must still set the write
// function.
PlannedWrite StoredEntryStep(const AliasTable& table, const std::wstring& name) {
    PlannedWrite write;
    write.what = "alias " + EscapeControls(WideToUtf8(name)) + " in " + table.name;
    write.target.subkey = table.name;
    write.target.createdWhenMissing = true;
    write.values.push_back(WideToUtf8(name));
    return write;
}

}  // namespace

PlannedWrite PlanStoredEntryWrite(const AliasTable& table, const StoredValue& entry) {
    PlannedWrite write = StoredEntryStep(table, entry.name);
    // An owned copy of the key name, so the closure needs nothing from the table when it runs.
    const std::wstring key = table.key;
    write.write = [key, entry] { return StatusOutcome(WriteStoredValue(key, entry, true)); };
    return write;
}

PlannedWrite PlanStoredEntryDelete(const AliasTable& table, const std::wstring& name) {
    PlannedWrite write = StoredEntryStep(table, name);
    const std::wstring key = table.key;
    write.write = [key, name] { return StatusOutcome(DeleteStoredValue(key, name)); };
    return write;
}

// The entries are only named in the step, not deleted by it. Their own delete steps must come
// earlier in the plan, or the key is not empty when this one runs.
PlannedWrite PlanTableRemoval(const AliasTable& table, const std::vector<std::wstring>& entries) {
    PlannedWrite write;
    write.what = std::string("the table ") + table.name;
    write.target.subkey = table.name;
    for (const std::wstring& name : entries) {
        write.values.push_back(WideToUtf8(name));
    }
    const std::wstring key = table.key;
    write.write = [key] { return StatusOutcome(RemoveKeyIfEmpty(key)); };
    return write;
}
