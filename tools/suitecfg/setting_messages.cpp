/*
 * Builds the message texts and leaves printing to the caller; a name typed by the user passes
 * through Quoted, so it cannot break the line.
 */
#include "tools/suitecfg/setting_messages.h"

#include "tools/suitecfg/closest_names.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/setting_forms.h"

std::string UnknownSettingProblem(const std::string& name) {
    std::string closest;
    for (const std::string& known : ClosestNames(name, SettingNames())) {
        closest += (closest.empty() ? "" : ", ") + known;
    }
    // With no similar name to offer, the message points to the list.
    return "unknown setting " + Quoted(name) +
           (closest.empty() ? "; 'suitecfg show' lists the settings" : "; closest known names: " + closest);
}

std::string NoSetterProblem(const NamedSetting& setting) {
    return std::string(setting.name) + " has no setter: the suite only reads it (its installer writes it)";
}

std::string WrongFormProblem(const NamedSetting& setting, const std::string& problem) {
    return std::string(setting.name) + ": " + problem + "; accepted: " + AcceptedForms(setting.form);
}

std::string DescribeState(const NamedSetting& setting, const SettingState& state) {
    std::string text = FormatSettingValue(setting.form, state.value);
    // A stored value stands bare and any other source is named, so a reset that leaves the number
    // alone still shows, as in "99 -> 99 (default)".
    if (state.source != SettingSource::kStored) {
        text += std::string(" (") + SettingSourceName(state.source) + ")";
    }
    return text;
}
