// suitecfg get NAME and suitecfg set NAME VALUE.

#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_messages.h"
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
    std::string problem;
    if (!ParseSettingText(setting->form, request.value, &number, &problem)) {
        Complain("set: " + WrongFormProblem(*setting, problem));
        return kExitRefused;
    }
    const bool mayWrite = CallerWriteAccess() == WriteProblem::kNone;
    const SettingState before = ReadSettingState(*setting, mayWrite);
    const WriteOutcome outcome = setting->set(number);
    if (!outcome.stored) {
        const WriteProblem cause =
            DiagnoseFailedWrite(outcome.hasStatus, outcome.status, setting->key == SettingKey::kVisaInfo);
        Complain("set: " + WriteProblemMessage(cause, setting->name, outcome.status));
        return kExitRefused;
    }
    const SettingState after = ReadSettingState(*setting, true);
    WriteLine(Stream::kOut, std::string(setting->name) + ": " + DescribeState(*setting, before) + " -> " +
                                DescribeState(*setting, after));
    return kExitDone;
}
