#pragma once
// The messages about named settings that get, set and import share.

#include <string>

#include "tools/suitecfg/named_settings.h"

// "unknown setting 'Gpib32Stat'; closest: Gpib32Status, ..."
std::string UnknownSettingProblem(const std::string& name);

// "InstallLevel has no setter: it is read only (the suite's installer writes it)"
std::string NoSetterProblem(const NamedSetting& setting);

// "'abc' is not a whole number; accepted: a whole number from ..."
std::string WrongFormProblem(const NamedSetting& setting, const std::string& problem);

// "3", or "99 (default)", for reports of a change.
std::string DescribeState(const NamedSetting& setting, const SettingState& state);
