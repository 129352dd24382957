// Named settings stored as 32-bit numbers, read and written on the registry
// directly: the dialog flag, the default lock wait and the flag that the
// suite's VISA is present, with its move from the older value name.

#include "config/registry_key.h"
#include "config/setting_access.h"
#include "config/suite_settings.h"

namespace {

using setting_access::OpenSettingKey;

const char kVisaInfo[] = "VISAInfo";
const char kVisaPresent[] = "TessalineVisaPresent";
const char kOlderVisaPresent[] = "VLVisaPresent";

// Up to 4 bytes of data of any type, as a little-endian number: shorter data
// fills the low bytes. False, with 0, when the value cannot be read.
bool ReadNumber(HKEY key, const char* valueName, DWORD* value) {
    DWORD number = 0;
    DWORD bytes = sizeof(number);
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &bytes) !=
        ERROR_SUCCESS) {
        *value = 0;
        return false;
    }
    *value = number;
    return true;
}

LONG WriteNumber(HKEY key, const char* valueName, DWORD value) {
    return RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// A 32-bit setting in the suite key (null `subkey`) or one of its subkeys.
struct DirectNumber {
    const char* subkey;
    const char* valueName;
};

const DirectNumber kRmDialogHidden = {nullptr, "RmDialogHidden"};
const DirectNumber kDefaultLockWait = {kVisaInfo, "DefaultLockWait"};

DWORD Get(const DirectNumber& setting) {
    RegistryKey key;
    DWORD value = 0;
    if (OpenSettingKey(setting.subkey, key.Receive()) == ERROR_SUCCESS) {
        ReadNumber(key.get(), setting.valueName, &value);
    }
    return value;
}

// The key is opened, never created. The status of the write is returned, so
// that a lost setting does not pass for a stored one.
LONG Set(const DirectNumber& setting, DWORD value) {
    RegistryKey key;
    const LONG status = OpenSettingKey(setting.subkey, key.Receive());
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return WriteNumber(key.get(), setting.valueName, value);
}

}  // namespace

DWORD GetRmDialogHidden(void) { return Get(kRmDialogHidden); }
LONG SetRmDialogHidden(DWORD value) { return Set(kRmDialogHidden, value); }
DWORD GetDefaultLockWait(void) { return Get(kDefaultLockWait); }
LONG SetDefaultLockWait(DWORD value) { return Set(kDefaultLockWait, value); }

DWORD GetTessalineVisaPresent(void) {
    RegistryKey key;
    if (OpenSettingKey(nullptr, key.Receive()) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD value = 0;
    if (ReadNumber(key.get(), kVisaPresent, &value)) {
        return value;
    }
    // Moved over from the older name once, or 1 when neither name is stored.
    if (!ReadNumber(key.get(), kOlderVisaPresent, &value)) {
        value = 1;
    }
    RegDeleteValueA(key.get(), kOlderVisaPresent);
    WriteNumber(key.get(), kVisaPresent, value);
    return value;
}

LONG SetTessalineVisaPresent(DWORD value) {
    RegistryKey key;
    const LONG status = OpenSettingKey(nullptr, key.Receive());
    if (status != ERROR_SUCCESS) {
        return status;
    }
    RegDeleteValueA(key.get(), kOlderVisaPresent);
    return WriteNumber(key.get(), kVisaPresent, value);
}
