#include "tools/suitecfg/setting_writes.h"

#include <cstring>

namespace {

const char kVisaInfo[] = "VISAInfo";

// The setter of the VISA flag also removes the flag's older value name.
const char kVisaPresentName[] = "TessalineVisaPresent";
const char kOlderVisaPresentName[] = "VLVisaPresent";

}  // namespace

WriteTarget SettingTarget(const NamedSetting& setting) {
    WriteTarget target;
    target.subkey = setting.key == SettingKey::kVisaInfo ? kVisaInfo : "";
    return target;
}

PlannedWrite PlanSettingWrite(const NamedSetting& setting, int64_t number) {
    PlannedWrite write;
    write.what = setting.name;
    write.target = SettingTarget(setting);
    write.values.push_back(setting.name);
    if (std::strcmp(setting.name, kVisaPresentName) == 0) {
        write.values.push_back(kOlderVisaPresentName);
    }
    const NamedSetting* row = &setting;
    write.write = [row, number] { return row->set(number); };
    return write;
}
