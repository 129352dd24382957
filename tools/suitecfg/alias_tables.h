#pragma once
// The two alias tables of the suite configuration key, "Devices" and
// "VISADevices", as the alias commands and the export and import see them:
// read through the support layer's lookups and enumerations, written as
// steps of a change plan. Names and texts are in the ANSI code page.

#include <string>
#include <vector>

#include "tools/suitecfg/change_plan.h"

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
