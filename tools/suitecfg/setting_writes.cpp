/*
 * Describes a set or a reset as a PlannedWrite, with its target, the values it touches and a
 * function to run. Building the plan writes nothing; the change happens when that function is
 * called.
 */
#include "tools/suitecfg/setting_writes.h"

namespace {

const char kVisaInfo[] = "VISAInfo";

// A step that may change the values the setting's setter writes.
PlannedWrite PlanTouchingSetting(const NamedSetting& setting) {
    PlannedWrite write;
    write.what = setting.name;
    write.target = SettingTarget(setting);
    write.values.assign(setting.writes.begin(), setting.writes.end());
    return write;
}

}  // namespace

WriteTarget SettingTarget(const NamedSetting& setting) {
    WriteTarget target;
    target.subkey = setting.key == SettingKey::kVisaInfo ? kVisaInfo : "";
    return target;
}

PlannedWrite PlanSettingWrite(const NamedSetting& setting, int64_t number) {
    PlannedWrite write = PlanTouchingSetting(setting);
    // The function keeps this pointer, not a copy of the row, so the setting must outlive the
    // plan.
    const NamedSetting* row = &setting;
    write.write = [row, number] { return row->set(number); };
    return write;
}

PlannedWrite PlanSettingReset(const NamedSetting& setting) {
    PlannedWrite write = PlanTouchingSetting(setting);
    const NamedSetting* row = &setting;
    write.write = [row] { return ResetSetting(*row); };
    return write;
}
