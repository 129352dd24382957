// Writers of settings: texts, integers and booleans as text, raw values of
// any type, and deletion when there is no data.

#include <cstdio>
#include <cstring>

#include "config/registry_key.h"
#include "config/setting_access.h"
#include "config/suite_settings.h"

namespace {

using namespace setting_access;

// Characters of an integer or boolean written as text.
const size_t kNumberTextChars = 256;

// Sets the value, or deletes it when there is no data. Deleting a value that
// does not exist fails.
bool StoreOrDelete(HKEY key, const char* valueName, DWORD type, const void* data, DWORD size) {
    if (data == nullptr) {
        return RegDeleteValueA(key, valueName) == ERROR_SUCCESS;
    }
    return RegSetValueExA(key, valueName, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

LONG OpenWithAllAccessMask(const char* path, HKEY* key) {
    return OpenKey64(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, key);
}

int WriteAt(KeyOpener<char> open, const char* valueName, DWORD type, const void* data, DWORD size) {
    if (valueName == nullptr) {
        return 0;
    }
    RegistryKey key;
    if (open(GetSuiteConfigKeyPath(), key.Receive()) != ERROR_SUCCESS) {
        return 0;
    }
    return StoreOrDelete(key.get(), valueName, type, data, size) ? 1 : 0;
}

// An empty subkey name would write into the configuration key itself.
int WriteInSubkey(const char* subkeyName, const char* valueName, DWORD type, const void* data, DWORD size) {
    if (subkeyName == nullptr || subkeyName[0] == 0 || valueName == nullptr) {
        return 0;
    }
    RegistryKey suiteKey;
    if (OpenKeyFull64(HKEY_LOCAL_MACHINE, GetSuiteConfigKeyPath(), suiteKey.Receive()) != ERROR_SUCCESS) {
        return 0;
    }
    RegistryKey subkey;
    if (CreateKeyFull64(suiteKey.get(), subkeyName, subkey.Receive()) != ERROR_SUCCESS) {
        return 0;
    }
    return StoreOrDelete(subkey.get(), valueName, type, data, size) ? 1 : 0;
}

// The REG_SZ size of a text with its terminator; false for a text too long
// for a registry value size.
bool TextSize(const char* text, DWORD* size) {
    if (text == nullptr) {
        *size = 0;
        return true;
    }
    const size_t length = std::strlen(text);
    if (length >= MAXDWORD) {
        return false;
    }
    *size = static_cast<DWORD>(length + 1);
    return true;
}

}  // namespace

int WriteSuiteString(const char* valueName, const char* text) {
    DWORD size = 0;
    if (!TextSize(text, &size)) {
        return 0;
    }
    return WriteAt(OpenWithAllAccessMask, valueName, REG_SZ, text, size);
}

int WriteSuiteInt(const char* valueName, int value) {
    char text[kNumberTextChars];
    snprintf(text, sizeof(text), "%d", value);
    return WriteSuiteString(valueName, text);
}

int WriteSuiteBool(const char* valueName, int flag) {
    return WriteSuiteString(valueName, flag != 0 ? "True" : "False");
}

int WriteSuiteValue(const char* valueName, DWORD type, const void* data, DWORD size) {
    return WriteAt(OpenForFullAccess, valueName, type, data, size);
}

int WriteSuiteSubkeyString(const char* subkeyName, const char* valueName, const char* text) {
    DWORD size = 0;
    if (!TextSize(text, &size)) {
        return 0;
    }
    return WriteInSubkey(subkeyName, valueName, REG_SZ, text, size);
}

int WriteSuiteSubkeyValue(const char* subkeyName, const char* valueName, DWORD type, const void* data, DWORD size) {
    return WriteInSubkey(subkeyName, valueName, type, data, size);
}
