#pragma once
// What the table operations share: the names of the tables below the suite
// configuration key and the composition of a table's key path.

#include "config/setting_access.h"

namespace table_keys {

const char kDeviceAliases[] = "Devices";
const char kVisaAliases[] = "VISADevices";
const wchar_t kVisaAliasesW[] = L"VISADevices";
const char kRunList[] = "Run";

// "<suite configuration key>\<subkey>" in a 128-character buffer; false,
// with nothing to open, when it does not fit.
inline bool ComposeTablePath(char (&path)[setting_access::kSubkeyPathChars], const char* subkey) {
    return setting_access::ComposePath(path, GetSuiteConfigKeyPath(), subkey);
}

}  // namespace table_keys
