#pragma once
// The interface and device tables below the suite configuration key
// (GetSuiteConfigKeyPath, 64-bit view, HKEY_LOCAL_MACHINE):
//
//   INTF<n>      one key per configured interface, n in decimal without
//                leading zeros; "Zantrel488BoardNumber" holds its board number
//   Devices      device alias table: value name = alias, REG_SZ = its text
//   VISADevices  VISA alias table, same layout
//   Run          run list: values of any name and type, passed on raw
//
// Every operation opens what it needs with full access (IsInterfaceKeyPresent
// alone reads), closes it again and holds nothing between calls; a caller
// without write rights on the keys sees empty tables. No operation takes locks: a free interface number is not
// reserved, and two callers asking at once are given the same one. Narrow
// texts are in the ANSI code page; GetVisaDeviceAliasW works in UTF-16.
// A composed key path that does not fit in 128 characters fails like a key
// that cannot be opened. Null pointers are refused as failures.

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Capacity of the buffer of FindFreeInterfaceKey, terminator included.
#define SUITE_INTERFACE_NAME_CHARS 20

// Puts the name of the first free interface key into `name` (capacity
// SUITE_INTERFACE_NAME_CHARS) and returns 1. Candidates are INTF0 to INTF296,
// then INTF300; a key is free when it cannot be opened for full access, for
// whatever reason. Returns 0 and the empty text when none is free. Creates
// nothing.
int FindFreeInterfaceKey(char* name);

// 1 when the interface key "INTF<number>" exists and may be opened for
// reading, whether or not it holds any value; else 0, also for a number below
// 0. Unlike the other operations it opens the key with KEY_READ only: it
// answers "is this interface configured", which a caller without write rights
// (a status display, a support tool) must see too. FindFreeInterfaceKey asks
// a different question, "may this number be handed out", and so counts only
// keys opened for full access as taken: for a caller without write rights a
// key can be present here and free there. Creates nothing.
int IsInterfaceKeyPresent(int number);

// Removes `subkey` (a path relative to the suite configuration key) with
// everything below it. Returns 1 when the suite configuration key could be
// opened for full access, whatever became of the subkey, else 0.
int DeleteSuiteSubkey(const char* subkey);

// Removes `subkey` of the open key `parent` with all its subkeys and values,
// depth first. A subkey that cannot be removed (it may not be opened for full
// access, or its deletion is refused) is passed over, together with the keys
// above it, and everything else is removed. Returns 1 when `subkey` could be
// opened for full access and its removal was attempted, else 0.
int DeleteKeyTree(HKEY parent, const char* subkey);

// Sets used[i] for 0 <= i < count to 1 when one of the interface keys INTF0
// to INTF299 holds board number i, else to 0. Nothing is written for a count
// of 0 or less.
void GetUsedBoardNumbers(int* used, int count);

// 1 when `name` is a valid alias name: an ASCII letter, then ASCII letters,
// digits, "_", "-" or ".", ending in a letter or digit. Else 0.
int IsValidAliasName(const char* name);

// Looks `alias` up in the device alias table, reading its text into `text`
// (capacity `size` bytes). Returns the byte count stored, terminator included,
// when the entry was read (1 for an empty stored text). Returns 0 when there
// is no entry, or its text does not fit: `text` then holds the alias itself,
// or the empty text when the alias does not fit either. Nothing is written
// for a size of 0.
int GetDeviceAlias(const char* alias, char* text, unsigned int size);
// The same on the VISA alias table.
int GetVisaDeviceAlias(const char* alias, char* text, unsigned int size);
// The same in UTF-16: `size` and the result count wide characters.
int GetVisaDeviceAliasW(const wchar_t* alias, wchar_t* text, unsigned int size);

// Writes the alias in both tables with one call. A null text leaves its table
// untouched; the empty text deletes the alias's entry; any other text is
// stored as REG_SZ. Returns bit 0 (1) when the device alias table was written,
// bit 1 (2) when the VISA alias table was, so 0 to 3. Deleting an entry that
// does not exist is a failure. The name is not checked against the alias rule.
int SetDeviceAlias(const char* alias, const char* deviceText, const char* visaText);

// Enumerates the device alias table. On entry *nameLength is the capacity of
// `name` in characters, terminator included, and *textLength that of `text`
// in bytes. Returns 1 when there is an entry at `index` and its text was
// read: *nameLength is then the name's length without the terminator and
// *textLength the alias lookup's byte count. Returns 0 at or past the end, for
// a negative index, on any error and for an entry whose text cannot be read;
// in the last case only the name and *nameLength are filled in. Whatever was
// not filled is 0 or the empty text.
int EnumDeviceAlias(int index, char* name, int* nameLength, char* text, int* textLength);
// The same on the VISA alias table.
int EnumVisaDeviceAlias(int index, char* name, int* nameLength, char* text, int* textLength);

// Enumerates the run list as EnumDeviceAlias does, but reads the value's data
// as stored, of whatever type, into `data` (capacity *dataLength bytes); on
// success *dataLength is the data's byte count, terminator included for text.
int EnumRunEntry(int index, char* name, int* nameLength, unsigned char* data, unsigned int* dataLength);
// EnumRunEntry that also reports the value's registry type (REG_SZ,
// REG_DWORD, ...) through `type`, from the same read as the data, so that a
// caller can tell how to show the bytes. `type` is REG_NONE whenever the
// result is 0; a null `type` is allowed and asks for no type. Everything else
// is EnumRunEntry's: the same opens, lengths, results and buffers.
int EnumRunEntryEx(int index, char* name, int* nameLength, DWORD* type, unsigned char* data,
                   unsigned int* dataLength);

// The address of a process-wide table of five numbers: 14, 15, 17, 18, 199.
int* GetNumberTable(void);

#ifdef __cplusplus
}
#endif
