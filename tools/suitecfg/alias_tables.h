#pragma once
// The two alias tables of the suite configuration key, "Devices" and
// "VISADevices", as the alias commands and the export and import see them:
// read through the support layer's lookups and enumerations, written as
// steps of a change plan, names and texts in the ANSI code page; and, for a
// backup and its restore, every entry exactly as stored, through the UTF-16
// registry calls.

#include <string>
#include <vector>

#include "tools/suitecfg/change_plan.h"
#include "tools/suitecfg/stored_values.h"

// Longest alias name and text the alias command stores: the suite's
// components read names and texts into buffers of fixed size, the texts into
// 1024 characters. A restore of a backup writes back whatever the tables
// held, beyond these too.
const size_t kMaxAliasNameChars = 255;
const size_t kMaxAliasTextChars = 1023;

struct AliasTable {
    const char* name;     // the subkey, as the tool shows it
    const wchar_t* key;   // the same subkey, for the UTF-16 readers
    int bit;              // SetDeviceAlias's result bit
    int (*lookup)(const char* alias, char* text, unsigned int size);
    // The UTF-16 lookup, which delivers every text whole; null where the
    // suite has none and the text comes through the ANSI code page.
    int (*wideLookup)(const wchar_t* alias, wchar_t* text, unsigned int size);
    int (*enumerate)(int index, char* name, int* nameLength, char* text, int* textLength);
};

extern const AliasTable kDeviceAliases;
extern const AliasTable kVisaAliases;

// Both tables, devices first.
const std::vector<const AliasTable*>& BothAliasTables();

struct AliasEntry {
    std::string name;
    std::string text;
    bool readable = true;  // false: the text is too long to read
};

// Every entry of the table, in the registry's order; empty when the table
// cannot be read.
std::vector<AliasEntry> ReadAliasTable(const AliasTable& table);

// The stored text of the alias; false when the table has no entry the suite
// can read.
bool LookUpAlias(const AliasTable& table, const std::string& alias, std::string* text);

// Whether the table holds a value of the name, of whatever type, asked with
// query rights only: an entry the suite cannot read without write rights
// still counts, so that a deletion is not done in one table only.
bool HoldsEntry(const AliasTable& table, const std::string& alias);

// Stores `text` as the alias's entry of the table; the empty text deletes it.
PlannedWrite PlanAliasWrite(const AliasTable& table, const std::string& alias, const std::string& text);

// Every entry of the table exactly as stored (UTF-16 names, any type, any
// bytes); false with the registry status when the table exists but cannot
// be read. A missing table has no entries.
bool ReadStoredTable(const AliasTable& table, std::vector<StoredValue>* entries, LONG* status);

// Stores the entry byte for byte, creating the table when it is missing.
PlannedWrite PlanStoredEntryWrite(const AliasTable& table, const StoredValue& entry);
// Removes the table while it holds nothing.
PlannedWrite PlanTableRemoval(const AliasTable& table, const std::vector<std::wstring>& entries);
// Deletes the entry of that exact name.
PlannedWrite PlanStoredEntryDelete(const AliasTable& table, const std::wstring& name);
