/*
 * Carries out a list of planned writes as one change that is undone when it cannot be finished.
 * For each write, CarryOut has the ChangeJournal note the values it names, then runs it; a failure
 * or a stop request makes PutBackAfter roll the journal back and word the result. PreflightProblem
 * is a separate check of the targets, for use before CarryOut.
 */
#include "tools/suitecfg/change_plan.h"

#include "config/registry_key.h"
#include "config/suite_registry.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

bool PutBack(const std::wstring& subkey, bool present, const StoredValue& noted, bool* changed) {
    StoredValue now;
    const LONG status = ReadStoredValue(subkey, noted.name, &now);
    const bool presentNow = status == ERROR_SUCCESS;
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    // Already as noted: absent both times, or present with the same data. `changed` stays false,
    // so a value that the change never reached is not counted as put back.
    if (presentNow == present && (!present || SameStoredData(now, noted))) {
        return true;
    }
    *changed = true;
    if (!present) {
        return DeleteStoredValue(subkey, noted.name) == ERROR_SUCCESS;
    }
    // A table the change removed is made again for its entries.
    return WriteStoredValue(subkey, noted, !subkey.empty()) == ERROR_SUCCESS;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ", ") + EscapeControls(name);
    }
    return joined;
}

}  // namespace

// Returns the first problem, or an empty text when there is none, in which case `kind` is not
// touched. Each subkey is checked once, so forty writes into one table cost one check.
std::string PreflightProblem(const std::vector<PlannedWrite>& plan, const std::string& change, WriteProblem* kind) {
    std::set<std::string> checked;
    for (const PlannedWrite& write : plan) {
        if (!checked.insert(write.target.subkey).second) {
            continue;
        }
        const WriteCheck check = CheckWriteTarget(write.target);
        if (check.problem != WriteProblem::kNone) {
            if (kind != nullptr) {
                *kind = check.problem;
            }
            return WriteProblemMessage(check, change.empty() ? write.what : change);
        }
    }
    return std::string();
}

// Must run before the write, and covers only the names in `write.values`: anything else the write
// touches is not put back. On false the write must not run.
bool ChangeJournal::Note(const PlannedWrite& write, std::string* problem) {
    const std::wstring subkey = AnsiToWide(write.target.subkey);
    // Whether the change creates the table is asked once, before its first
    // write into it.
    if (!subkey.empty() && write.target.createdWhenMissing && examinedKeys_.insert(subkey).second &&
        !StoredKeyExists(subkey)) {
        createdKeys_.push_back(subkey);
    }
    for (const std::string& name : write.values) {
        const std::wstring wideName = Utf8ToWide(name);
        // The first note wins. If two writes take a value from 3 to 5 and then to 7, the second
        // finds it noted, and a rollback gives 3.
        if (!noted_.insert({subkey, wideName}).second) {
            continue;
        }
        Noted noted;
        noted.subkey = subkey;
        const LONG status = ReadStoredValue(subkey, wideName, &noted.value);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            // Noted as absent, its put-back would delete a value that exists.
            *problem = "cannot read " + EscapeControls(WideToUtf8(StoredKeyPath(subkey))) + "\\" +
                       EscapeControls(name) + " to note it before the change (registry status " +
                       std::to_string(status) + ")";
            return false;
        }
        noted.present = status == ERROR_SUCCESS;
        values_.push_back(noted);
    }
    return true;
}

// Goes on after a failure and returns the names of all that could not be put back. `restored`
// counts only values that had to be altered.
std::vector<std::string> ChangeJournal::RollBack(size_t* restored) const {
    std::vector<std::string> failed;
    *restored = 0;
    for (auto noted = values_.rbegin(); noted != values_.rend(); ++noted) {
        bool changed = false;
        if (!PutBack(noted->subkey, noted->present, noted->value, &changed)) {
            failed.push_back(WideToUtf8((noted->subkey.empty() ? L"" : noted->subkey + L"\\") + noted->value.name));
        } else if (changed) {
            ++*restored;
        }
    }
    // Comes after the values, because a key is removed only when empty, and the entries the change
    // added must be deleted first.
    for (const std::wstring& key : createdKeys_) {
        if (RemoveKeyIfEmpty(key) != ERROR_SUCCESS) {
            failed.push_back("the table " + WideToUtf8(key) + " it created (it holds entries the change did not write)");
        }
    }
    return failed;
}

namespace {

// Puts back what the journal noted and says how that went, after `problem`.
std::string PutBackAfter(const ChangeJournal& journal, const std::string& problem) {
    size_t restored = 0;
    const std::vector<std::string> notRestored = journal.RollBack(&restored);
    // A failure outranks the count: the message then names what is left, even if other values were
    // put back.
    if (!notRestored.empty()) {
        return problem + "; could not put back " + Joined(notRestored);
    }
    if (restored == 0) {
        return problem + "; nothing was changed";
    }
    return problem + "; the " + std::to_string(restored) + " change" + (restored == 1 ? "" : "s") + " made before " +
           (restored == 1 ? "was" : "were") + " put back";
}

}  // namespace

PlanOutcome CarryOut(const std::vector<PlannedWrite>& plan, const std::function<bool()>& stopRequested) {
    ChangeJournal journal;
    return CarryOut(plan, &journal, stopRequested);
}

// The journal stays with the caller, who can still roll back after success. If it already holds
// notes from an earlier plan, a failure here puts those back too.
PlanOutcome CarryOut(const std::vector<PlannedWrite>& plan, ChangeJournal* journal,
                     const std::function<bool()>& stopRequested) {
    PlanOutcome outcome;
    for (const PlannedWrite& write : plan) {
        // Asked before each write but not after the last, so a stop that comes during the last
        // write leaves the plan done.
        if (stopRequested && stopRequested()) {
            outcome.interrupted = true;
            outcome.problem = PutBackAfter(*journal, "interrupted");
            return outcome;
        }
        std::string problem;
        WriteOutcome written;
        const bool noted = journal->Note(write, &problem);
        if (noted) {
            written = write.write();
        }
        if (noted && written.stored) {
            // Not lowered by a rollback: it tells how many writes went through, not how many
            // remain.
            ++outcome.written;
            continue;
        }
        // The diagnosis is made before PutBackAfter, while the registry is still as the failed
        // write left it.
        problem = noted ? WriteProblemMessage(DiagnoseFailedWrite(write.target), write.what, written.status)
                        : write.what + ": " + problem;
        outcome.problem = PutBackAfter(*journal, problem);
        return outcome;
    }
    outcome.done = true;
    return outcome;
}
