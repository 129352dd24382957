#pragma once
// A change of the configuration made of several writes, carried out whole or
// not at all: every key it writes into is checked before the first write,
// every value it touches is noted as it was, and a write that still fails
// (the registry changed under the tool) puts back what the change had
// written before.

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/stored_values.h"
#include "tools/suitecfg/write_access.h"

struct PlannedWrite {
    std::string what;  // for messages: "Gpib32Status", "alias dmm in VISADevices"
    WriteTarget target;
    // The values (UTF-8 names, in the target key) the write may change,
    // noted before it and put back when the change is undone.
    std::vector<std::string> values;
    std::function<WriteOutcome()> write;
};

// The first target of the plan that cannot be written, as a one-sentence
// reason naming the step's `what` (or `change`, when given, for the plan as
// a whole); empty when every one can.
// `kind`, when given, receives the kind of the problem.
std::string PreflightProblem(const std::vector<PlannedWrite>& plan, const std::string& change = std::string(),
                             WriteProblem* kind = nullptr);

struct PlanOutcome {
    bool done = false;
    bool interrupted = false;  // stopped at the user's request, and put back
    size_t written = 0;   // writes that had succeeded (undone when not done)
    std::string problem;  // when not done: what failed and what was put back
};

// What a change had before it wrote: the values it touches, noted through
// the UTF-16 registry calls, and the tables it creates. A change that reads
// through getters which may store (a getter that moves a value from an older
// name) notes those values first, so that the put-back covers the read too.
class ChangeJournal {
public:
    // Notes what the write touches, once per value; false with `problem`
    // when a value exists but cannot be read (the change must not go on).
    bool Note(const PlannedWrite& write, std::string* problem);
    // Puts back every noted value, the latest first, and removes the tables
    // the change created when they hold nothing else. `restored` counts the
    // values that had changed; the texts name what could not be put back.
    std::vector<std::string> RollBack(size_t* restored) const;

private:
    struct Noted {
        std::wstring subkey;
        bool present = false;
        StoredValue value;
    };
    std::vector<Noted> values_;
    std::set<std::pair<std::wstring, std::wstring>> noted_;
    std::set<std::wstring> examinedKeys_;
    std::vector<std::wstring> createdKeys_;
};

// Writes in order, for a plan whose targets passed PreflightProblem (the
// caller checks first, before it reads what it compares with), noting each
// write in `journal` just before it. On a failed write everything noted is
// put back as it was, tables the plan created removed, and the problem says
// so (or names what could not be put back). `stopRequested`, when given, is
// asked before each write: when it answers true, what was written is put
// back in the same way and the outcome is interrupted.
PlanOutcome CarryOut(const std::vector<PlannedWrite>& plan, ChangeJournal* journal,
                     const std::function<bool()>& stopRequested = nullptr);
PlanOutcome CarryOut(const std::vector<PlannedWrite>& plan, const std::function<bool()>& stopRequested = nullptr);
