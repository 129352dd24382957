/*
 * Compares the type a named setting is stored with to the type its form calls for.
 */
#include "tools/suitecfg/stored_type.h"

#include <windows.h>

#include "config/suite_settings.h"
#include "tools/suitecfg/run_values.h"

namespace {

DWORD FormType(const NamedSetting& setting) {
    return setting.form == SettingForm::kDword ? REG_DWORD : REG_SZ;
}

}  // namespace

const char* FormTypeName(const NamedSetting& setting) {
    return FormType(setting) == REG_DWORD ? "REG_DWORD" : "REG_SZ";
}

std::string StoredTypeMismatch(const NamedSetting& setting) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The data pointer is null because only the type matters here.
    const LONG status = setting.key == SettingKey::kVisaInfo
                            ? ReadSuiteSubkeyValue("VISAInfo", setting.name, &type, nullptr, &size)
                            : ReadSuiteValue(setting.name, &type, nullptr, &size);
    // A failed read counts as no mismatch, so a missing value gives an empty string.
    if (status != ERROR_SUCCESS || type == FormType(setting)) {
        return std::string();
    }
    return RegistryTypeName(type);
}
