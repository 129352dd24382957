#pragma once
// A named setting's write as a step of a change plan: the key it writes
// into and the values it may touch.

#include <cstdint>

#include "tools/suitecfg/change_plan.h"
#include "tools/suitecfg/named_settings.h"

// The key of the setting: the configuration key, or VISAInfo (which the
// suite's writers never create).
WriteTarget SettingTarget(const NamedSetting& setting);

PlannedWrite PlanSettingWrite(const NamedSetting& setting, int64_t number);

// Deletes what the setting's setter writes, so that the suite reads its
// default again.
PlannedWrite PlanSettingReset(const NamedSetting& setting);
