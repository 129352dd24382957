#pragma once
// A change of the configuration made of several writes, carried out whole or
// not at all: every key it writes into is checked before the first write,
// every value it touches is noted as it was, and a write that still fails
// (the registry changed under the tool) puts back what the change had
// written before.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/suitecfg/named_settings.h"
#include "tools/suitecfg/write_access.h"

struct PlannedWrite {
    std::string what;  // for messages: "Gpib32Status", "alias dmm in VISADevices"
    WriteTarget target;
    // The values (ANSI names, in the target key) the write may change,
    // noted before it and put back when the change is undone.
    std::vector<std::string> values;
    std::function<WriteOutcome()> write;
};

// The first target of the plan that cannot be written, as a one-sentence
// reason naming the step's `what` (or `change`, when given, for the plan as
// a whole); empty when every one can.
std::string PreflightProblem(const std::vector<PlannedWrite>& plan, const std::string& change = std::string());

struct PlanOutcome {
    bool done = false;
    size_t written = 0;   // writes that had succeeded (undone when not done)
    std::string problem;  // when not done: what failed and what was put back
};

// Writes in order, for a plan whose targets passed PreflightProblem (the
// caller checks first, before it reads what it compares with). On a failed
// write everything
// noted is put back as it was, keys the plan created removed, and the
// problem says so (or names what could not be put back).
PlanOutcome CarryOut(const std::vector<PlannedWrite>& plan);
