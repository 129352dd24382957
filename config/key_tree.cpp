// Removal of a key with everything below it.

#include "config/registry_key.h"
#include "config/suite_registry.h"
#include "config/suite_tables.h"

namespace {

// Longest key name and its terminator.
const DWORD kKeyNameChars = 256;

// Removes the subkeys of `key` depth first. A subkey that cannot be removed
// stays where it is, and the enumeration goes on with the next index:
// asking for the same index again would ask for that subkey for ever.
// Returns true when the key itself could be removed.
bool RemoveTree(HKEY parent, const char* subkey, bool* opened) {
    RegistryKey key;
    *opened = OpenKeyFull64(parent, subkey, key.Receive()) == ERROR_SUCCESS;
    if (!*opened) {
        return false;
    }
    DWORD index = 0;
    for (;;) {
        char child[kKeyNameChars];
        DWORD chars = kKeyNameChars;
        const LONG status = RegEnumKeyExA(key.get(), index, child, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) {
            // A name that cannot be held cannot be removed by name.
            ++index;
            continue;
        }
        if (status != ERROR_SUCCESS) {
            break;
        }
        bool childOpened = false;
        // A removed subkey moves the next one to the same index.
        if (!RemoveTree(key.get(), child, &childOpened)) {
            ++index;
        }
    }
    key.Close();
    return DeleteKey64(parent, subkey) == ERROR_SUCCESS;
}

}  // namespace

// An empty subkey name would open `parent` itself and remove it with
// everything below: it names nothing to remove here.
int DeleteKeyTree(HKEY parent, const char* subkey) {
    if (parent == nullptr || subkey == nullptr || subkey[0] == 0) {
        return 0;
    }
    bool opened = false;
    RemoveTree(parent, subkey, &opened);
    return opened ? 1 : 0;
}

int DeleteSuiteSubkey(const char* subkey) {
    RegistryKey suiteKey;
    if (OpenKeyFull64(HKEY_LOCAL_MACHINE, GetSuiteConfigKeyPath(), suiteKey.Receive()) != ERROR_SUCCESS) {
        return 0;
    }
    DeleteKeyTree(suiteKey.get(), subkey);
    return 1;
}
