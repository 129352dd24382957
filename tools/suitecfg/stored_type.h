#pragma once
// The registry type a named setting is stored with, when it is not the
// type of the setting's own form: a REG_SZ "7" where the suite reads a
// REG_DWORD is seen by the suite as 55, and the value shown is not what the
// text says. The forms: REG_DWORD for the 32-bit settings (RmDialogHidden,
// TessalineVisaPresent, DefaultLockWait), REG_SZ for every other setting.

#include <string>

#include "tools/suitecfg/named_settings.h"

// "REG_SZ", "REG_DWORD", ... when a value is stored with a type other than
// the setting's form; empty when it has the form's type or nothing is stored
// (or it cannot be read).
std::string StoredTypeMismatch(const NamedSetting& setting);

// The registry type of the setting's own form, by name.
const char* FormTypeName(const NamedSetting& setting);
