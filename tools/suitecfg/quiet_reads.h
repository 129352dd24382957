#pragma once
// A named setting read as the suite reads it, through its getter, without a
// trace: a getter may store (the VISA flag's getter moves the value from its
// older name, or stores 1), so every value its write touches is noted first
// and put back after the read. A backup, the plan of a restore and a set or
// reset read this way (setting_now.h), so that reading the machine never
// changes it.

#include <string>

#include "tools/suitecfg/named_settings.h"

// The state's source is what the getter saw, which the caller judges by what
// was stored before the read. False with `problem` when a touched value could not be noted or put back.
bool ReadSettingQuietly(const NamedSetting& setting, bool callerMayWrite, SettingState* state,
                        std::string* problem);
