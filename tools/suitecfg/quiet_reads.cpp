/*
 * Reads a setting and undoes whatever its getter changed in the registry, by noting the values in
 * a journal first and rolling back afterwards.
 */
#include "tools/suitecfg/quiet_reads.h"

#include "tools/suitecfg/change_plan.h"
#include "tools/suitecfg/setting_writes.h"

bool ReadSettingQuietly(const NamedSetting& setting, bool callerMayWrite, SettingState* state,
                        std::string* problem) {
    ChangeJournal journal;
    // The plan only tells the journal which values to note; its 0 is not written here.
    if (!journal.Note(PlanSettingWrite(setting, 0), problem)) {
        return false;
    }
    *state = ReadSettingState(setting, callerMayWrite);
    size_t restored = 0;
    const std::vector<std::string> failed = journal.RollBack(&restored);
    if (!failed.empty()) {
        *problem = std::string("reading ") + setting.name + " through the suite's getter changed " + failed.front() +
                   ", which could not be put back";
        return false;
    }
    return true;
}
