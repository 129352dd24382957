// suitecfg get NAME, suitecfg set NAME VALUE and suitecfg reset NAME.

#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_interrupts.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/json_failure.h"
#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/setting_forms.h"
#include "tools/suitecfg/setting_json.h"
#include "tools/suitecfg/setting_messages.h"
#include "tools/suitecfg/setting_now.h"
#include "tools/suitecfg/setting_writes.h"
#include "tools/suitecfg/write_access.h"

namespace {

// The row of the name, or null with the complaint made.
const NamedSetting* KnownSetting(const char* command, const std::string& name) {
    const NamedSetting* setting = FindSetting(name);
    if (setting == nullptr) {
        Complain(std::string(command) + ": " + UnknownSettingProblem(name));
    }
    return setting;
}

// The row of a setting the suite has a setter for, or null with the
// complaint made.
const NamedSetting* SettableSetting(const char* command, const std::string& name) {
    const NamedSetting* setting = KnownSetting(command, name);
    if (setting != nullptr && setting->set == nullptr) {
        Complain(std::string(command) + ": " + NoSetterProblem(*setting));
        return nullptr;
    }
    return setting;
}

bool CallerMayWrite() {
    return CallerWriteAccess() == WriteProblem::kNone;
}

// Carries out the one write of a set or reset and reports the value before
// and after it. Both reads go through the getter without its side effects
// (the VISA flag's getter stores 1, or moves the flag from its older name),
// so that a reset leaves nothing stored and the journal of the write notes
// the machine as it was.
int Change(const char* command, const NamedSetting& setting, const PlannedWrite& write) {
    // The key is checked before the setting is read: a getter may store.
    const std::string problem = PreflightProblem({write});
    if (!problem.empty()) {
        Complain(std::string(command) + ": " + problem);
        return kExitRefused;
    }
    InterruptHold hold;
    SettingNow before;
    std::string readProblem;
    if (!ReadSettingNow(setting, true, &before, &readProblem)) {
        Complain(std::string(command) + ": nothing written: " + readProblem);
        return kExitRefused;
    }
    const PlanOutcome outcome = CarryOut({write}, [&hold] { return hold.Interrupted(); });
    if (outcome.interrupted) {
        Complain(std::string(command) + ": " + outcome.problem);
        return kExitInterrupted;
    }
    if (!outcome.done) {
        Complain(std::string(command) + ": " + outcome.problem);
        return kExitRefused;
    }
    SettingNow after;
    if (!ReadSettingNow(setting, true, &after, &readProblem)) {
        Complain(std::string(command) + ": done, but " + readProblem);
        return kExitRefused;
    }
    WriteLine(Stream::kOut, std::string(setting.name) + ": " + DescribeNow(setting, before) + " -> " +
                                DescribeNow(setting, after));
    return hold.Interrupted() ? kExitInterrupted : kExitDone;
}

}  // namespace

int RunGet(const Request& request) {
    const NamedSetting* setting = FindSetting(request.name);
    if (setting == nullptr) {
        const std::string message = "get: " + UnknownSettingProblem(request.name);
        if (request.json) {
            return FailWithJson({{"name", request.name}}, kExitUsage, message);
        }
        Complain(message);
        return kExitUsage;
    }
    const SettingState state = ReadSettingState(*setting, CallerMayWrite());
    if (request.json) {
        nlohmann::ordered_json json = {{"name", setting->name}};
        json.update(NamedSettingJson(*setting, state));
        WriteLine(Stream::kOut, JsonText(json));
        return kExitDone;
    }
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
    const NamedSetting* setting = SettableSetting("set", request.name);
    if (setting == nullptr) {
        return kExitUsage;
    }
    int64_t number = 0;
    std::string wrongForm;
    if (!ParseSettingText(setting->form, request.value, &number, &wrongForm)) {
        Complain("set: " + WrongFormProblem(*setting, wrongForm));
        return kExitUsage;
    }
    return Change("set", *setting, PlanSettingWrite(*setting, number));
}

int RunReset(const Request& request) {
    const NamedSetting* setting = SettableSetting("reset", request.name);
    if (setting == nullptr) {
        return kExitUsage;
    }
    if (!HoldsStoredValue(*setting)) {
        // Nothing to delete is done, but only where there is a suite.
        const WriteCheck check = CheckWriteTarget(SettingTarget(*setting));
        if (check.problem == WriteProblem::kNotInstalled) {
            Complain("reset: " + WriteProblemMessage(check, setting->name));
            return kExitRefused;
        }
        WriteLine(Stream::kOut, std::string(setting->name) + ": nothing is stored; the suite reads its default");
        return kExitDone;
    }
    return Change("reset", *setting, PlanSettingReset(*setting));
}
