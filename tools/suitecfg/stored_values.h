#pragma once
// Values below the suite configuration key exactly as the registry holds
// them: the UTF-16 name, the registry type and the bytes, read and written
// through the UTF-16 registry calls in the 64-bit view, so that a name or a
// text the ANSI code page cannot hold, an empty text, a text without its
// terminator and a value of any type all travel unchanged.

#include <windows.h>

#include <string>
#include <vector>

struct StoredValue {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

bool SameStoredData(const StoredValue& a, const StoredValue& b);

// `subkey` is a path below the configuration key; empty for the key itself.
// ERROR_SUCCESS with the value; ERROR_FILE_NOT_FOUND when the value (or its
// key) does not exist; any other status when it could not be read (the value
// is read again at its new size while it grows).
LONG ReadStoredValue(const std::wstring& subkey, const std::wstring& name, StoredValue* value);

// Every value of the key, in the registry's order. ERROR_SUCCESS (and none)
// when the key does not exist; another status when it could not be read.
LONG ReadStoredValues(const std::wstring& subkey, std::vector<StoredValue>* values);

// Stores the value as it is, creating the key when `createKey` and it is
// missing.
LONG WriteStoredValue(const std::wstring& subkey, const StoredValue& value, bool createKey);

// Deletes the value; ERROR_SUCCESS also when there was none.
LONG DeleteStoredValue(const std::wstring& subkey, const std::wstring& name);

// True when the key exists (whatever this caller may do with it).
bool StoredKeyExists(const std::wstring& subkey);

// Removes the subkey of the configuration key while it holds no value and
// no key: ERROR_SUCCESS also when it does not exist, ERROR_DIR_NOT_EMPTY
// when it holds something, so that nothing another program wrote is taken.
LONG RemoveKeyIfEmpty(const std::wstring& subkey);

// The key's path below HKEY_LOCAL_MACHINE.
std::wstring StoredKeyPath(const std::wstring& subkey);
