// suitecfg get NAME and suitecfg set NAME VALUE.

#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_messages.h"
#include "tools/suitecfg/setting_writes.h"
#include "tools/suitecfg/write_access.h"

int RunGet(const Request& request) {
    const NamedSetting* setting = FindSetting(request.name);
    if (setting == nullptr) {
        Complain("get: " + UnknownSettingProblem(request.name));
        return kExitRefused;
    }
    const SettingState state = ReadSettingState(*setting, CallerWriteAccess() == WriteProblem::kNone);
    if (setting->form == SettingForm::kTimeout && state.value.callersDefault) {
        Complain(std::string("get: ") + setting->name +
                 " holds no usable number of milliseconds: each caller of the suite uses its own default");
        return kExitRefused;
    }
    WriteLine(Stream::kOut, FormatSettingValue(setting->form, state.value));
    if (state.source == SettingSource::kUnreadable) {
        Complain(std::string("note: ") + setting->name +
                 " is read with full access; without write rights the suite gets its default");
    }
    return kExitDone;
}

int RunSet(const Request& request) {
    const NamedSetting* setting = FindSetting(request.name);
    if (setting == nullptr) {
        Complain("set: " + UnknownSettingProblem(request.name));
        return kExitRefused;
    }
    if (setting->set == nullptr) {
        Complain("set: " + NoSetterProblem(*setting));
        return kExitRefused;
    }
    int64_t number = 0;
    std::string wrongForm;
    if (!ParseSettingText(setting->form, request.value, &number, &wrongForm)) {
        Complain("set: " + WrongFormProblem(*setting, wrongForm));
        return kExitRefused;
    }
    const PlannedWrite write = PlanSettingWrite(*setting, number);
    // The key is checked before the setting is read: a getter may store.
    const std::string problem = PreflightProblem({write});
    if (!problem.empty()) {
        Complain("set: " + problem);
        return kExitRefused;
    }
    const SettingState before = ReadSettingState(*setting, CallerWriteAccess() == WriteProblem::kNone);
    const PlanOutcome outcome = CarryOut({write});
    if (!outcome.done) {
        Complain("set: " + outcome.problem);
        return kExitRefused;
    }
    const SettingState after = ReadSettingState(*setting, true);
    WriteLine(Stream::kOut, std::string(setting->name) + ": " + DescribeState(*setting, before) + " -> " +
                                DescribeState(*setting, after));
    return kExitDone;
}
