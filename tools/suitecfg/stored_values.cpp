/*
 * Reads, writes and deletes raw registry values under the suite configuration key, and removes
 * subkeys that hold nothing. StoredKeyPath builds the path each operation starts from, so an empty
 * subkey means the configuration key itself. Both readers open the key with OpenForQuery and fetch
 * data through QueryData, which copes with values of unknown or changing size. Each call opens its
 * own key and reports a registry status, so no state is kept between calls.
 */
#include "tools/suitecfg/stored_values.h"

#include "config/registry_key.h"
#include "config/suite_registry.h"

namespace {

// Room for an ordinary value; a larger one is read again at its own size.
const DWORD kFirstReadBytes = 4096;
// A value that keeps growing between two reads is given up on after this.
const int kReadAttempts = 8;

// Asks for query rights only, so reading does not depend on write rights. The 64-bit view is named
// explicitly, which matters when the process is 32-bit.
LONG OpenForQuery(const std::wstring& subkey, RegistryKey* key) {
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, StoredKeyPath(subkey).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                         key->Receive());
}

LONG QueryData(HKEY key, const wchar_t* name, StoredValue* value) {
    DWORD size = kFirstReadBytes;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        // After ERROR_MORE_DATA, size holds the bytes needed, and the next round uses it. A
        // 10000-byte value fails at 4096, then is read with a 10000-byte buffer.
        value->data.resize(size);
        DWORD type = REG_NONE;
        const LONG status = RegQueryValueExW(key, name, nullptr, &type, value->data.data(), &size);
        if (status == ERROR_SUCCESS) {
            value->type = type;
            // Cuts the buffer to the bytes really read. Without this, an 8-byte value would carry
            // 4096 bytes, and SameStoredData, which compares lengths too, would go wrong.
            value->data.resize(size);
            return ERROR_SUCCESS;
        }
        if (status != ERROR_MORE_DATA) {
            value->data.clear();
            return status;
        }
    }
    value->data.clear();
    return ERROR_MORE_DATA;
}

}  // namespace

// The name is left out, so values under different names can be compared.
bool SameStoredData(const StoredValue& a, const StoredValue& b) {
    return a.type == b.type && a.data == b.data;
}

std::wstring StoredKeyPath(const std::wstring& subkey) {
    std::wstring path = GetSuiteConfigKeyPathW();
    if (!subkey.empty()) {
        path += L"\\" + subkey;
    }
    return path;
}

LONG ReadStoredValue(const std::wstring& subkey, const std::wstring& name, StoredValue* value) {
    // The name is set even when the read fails; if the key cannot be opened, type and data stay as
    // the caller passed them.
    value->name = name;
    RegistryKey key;
    const LONG status = OpenForQuery(subkey, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return QueryData(key.get(), name.c_str(), value);
}

LONG ReadStoredValues(const std::wstring& subkey, std::vector<StoredValue>* values) {
    values->clear();
    RegistryKey key;
    LONG status = OpenForQuery(subkey, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    DWORD count = 0;
    DWORD longestName = 0;
    status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                              nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Value names are at most 16383 characters; the bound keeps a name that
    // grew after the question from being cut.
    std::vector<wchar_t> name(longestName < 16384 ? 16385 : longestName + 1);
    for (DWORD index = 0;; ++index) {
        // On entry this is the buffer's capacity, on return the name's length without terminator,
        // so it must be set again each round.
        DWORD nameChars = static_cast<DWORD>(name.size());
        status = RegEnumValueW(key.get(), index, name.data(), &nameChars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            return ERROR_SUCCESS;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        StoredValue value;
        value.name.assign(name.data(), nameChars);
        // The data is fetched by name in a second step, so QueryData can handle its size. A
        // failure here ends the listing, and the values gathered before it stay in the vector; go
        // by the status, not by the contents.
        status = QueryData(key.get(), value.name.c_str(), &value);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        values->push_back(value);
    }
}

LONG WriteStoredValue(const std::wstring& subkey, const StoredValue& value, bool createKey) {
    RegistryKey key;
    const std::wstring path = StoredKeyPath(subkey);
    // Without createKey, a missing key is returned as the open call's error and nothing is
    // created.
    const LONG status = createKey ? CreateKeyFull64W(HKEY_LOCAL_MACHINE, path.c_str(), key.Receive())
                                  : OpenKeyFull64W(HKEY_LOCAL_MACHINE, path.c_str(), key.Receive());
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return RegSetValueExW(key.get(), value.name.c_str(), 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size()));
}

LONG DeleteStoredValue(const std::wstring& subkey, const std::wstring& name) {
    RegistryKey key;
    LONG status = OpenKeyFull64W(HKEY_LOCAL_MACHINE, StoredKeyPath(subkey).c_str(), key.Receive());
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    status = RegDeleteValueW(key.get(), name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

bool StoredKeyExists(const std::wstring& subkey) {
    RegistryKey key;
    // Asks for very little, since only existence matters; a denied open also proves that the key
    // is there.
    const LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, StoredKeyPath(subkey).c_str(), 0,
                                      READ_CONTROL | KEY_WOW64_64KEY, key.Receive());
    return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

LONG RemoveKeyIfEmpty(const std::wstring& subkey) {
    RegistryKey parent;
    LONG status = OpenKeyFull64W(HKEY_LOCAL_MACHINE, StoredKeyPath(std::wstring()).c_str(), parent.Receive());
    if (status != ERROR_SUCCESS) {
        return status;
    }
    {
        // This block ends the key object's life before the delete below, because Windows only
        // marks a key for deletion while handles to it are open.
        RegistryKey key;
        status = RegOpenKeyExW(parent.get(), subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.Receive());
        if (status == ERROR_FILE_NOT_FOUND) {
            return ERROR_SUCCESS;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        DWORD subkeys = 0;
        DWORD values = 0;
        status = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                  nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        // Values must be counted here: RegDeleteKeyExW refuses a key with subkeys but deletes one
        // that holds values.
        if (subkeys != 0 || values != 0) {
            return ERROR_DIR_NOT_EMPTY;
        }
    }
    return RegDeleteKeyExW(parent.get(), subkey.c_str(), KEY_WOW64_64KEY, 0);
}
