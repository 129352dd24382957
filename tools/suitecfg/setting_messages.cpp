#include "tools/suitecfg/setting_messages.h"

#include "tools/suitecfg/closest_names.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_forms.h"

std::string UnknownSettingProblem(const std::string& name) {
    // Names a few edits away; failing those, the one nearest.
    std::vector<std::string> names = ClosestNames(name, SettingNames(), 3, name.size() < 9 ? 3 : name.size() / 3);
    if (names.empty()) {
        names = ClosestNames(name, SettingNames(), 1);
    }
    std::string closest;
    for (const std::string& known : names) {
        closest += (closest.empty() ? "" : ", ") + known;
    }
    return "unknown setting " + Quoted(name) + "; closest known names: " + closest;
}

std::string NoSetterProblem(const NamedSetting& setting) {
    return std::string(setting.name) + " has no setter: the suite only reads it (its installer writes it)";
}

std::string WrongFormProblem(const NamedSetting& setting, const std::string& problem) {
    return std::string(setting.name) + ": " + problem + "; accepted: " + AcceptedForms(setting.form);
}

std::string DescribeState(const NamedSetting& setting, const SettingState& state) {
    std::string text = FormatSettingValue(setting.form, state.value);
    if (state.source != SettingSource::kStored) {
        text += std::string(" (") + SettingSourceName(state.source) + ")";
    }
    return text;
}
