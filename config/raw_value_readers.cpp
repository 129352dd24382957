// Values read as stored: the registry type and the bytes, of the suite
// configuration key or of one of its subkeys.

#include "config/registry_key.h"
#include "config/setting_access.h"
#include "config/suite_settings.h"

namespace {

LONG ReadRawAt(const char* path, const char* valueName, DWORD* type, void* data, DWORD* size) {
    if (valueName == nullptr || size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    RegistryKey key;
    const LONG status = setting_access::OpenForQuery(path, key.Receive());
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return setting_access::QueryValue(key.get(), valueName, type, data, size);
}

}  // namespace

LONG ReadSuiteValue(const char* valueName, DWORD* type, void* data, DWORD* size) {
    return ReadRawAt(GetSuiteConfigKeyPath(), valueName, type, data, size);
}

LONG ReadSuiteSubkeyValue(const char* subkeyName, const char* valueName, DWORD* type, void* data, DWORD* size) {
    // An empty name would read the configuration key itself.
    if (subkeyName == nullptr || subkeyName[0] == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    char path[setting_access::kSettingKeyPathChars];
    if (!setting_access::ComposePath(path, GetSuiteConfigKeyPath(), subkeyName)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return ReadRawAt(path, valueName, type, data, size);
}
