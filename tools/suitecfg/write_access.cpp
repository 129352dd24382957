/*
 * Turns the access codes of the configuration key and its subkeys into a reason why a write cannot
 * happen, and that reason into a sentence for the user. CheckWriteTarget probes before a write,
 * and DiagnoseFailedWrite repeats the probe after one that stored nothing. Both return a
 * WriteCheck, whose problem and key path WriteProblemMessage puts into words. Nothing is cached,
 * so each answer holds only for the moment of the call.
 */
#include "tools/suitecfg/write_access.h"

#include "config/suite_registry.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

WriteCheck Check(WriteProblem problem, const std::string& subkey) {
    WriteCheck check;
    check.problem = problem;
    check.keyPath = ConfigKeyDisplayPath(subkey);
    return check;
}

// Codes other than writable and read-only fall to whenAbsent, so the caller decides what a missing
// key means.
WriteProblem ProblemOf(int access, WriteProblem whenAbsent) {
    switch (access) {
    case SUITE_KEY_WRITABLE: return WriteProblem::kNone;
    case SUITE_KEY_READ_ONLY: return WriteProblem::kNoWriteRights;
    default: return whenAbsent;
    }
}

}  // namespace

WriteProblem CallerWriteAccess() {
    char mfgName[SUITE_NAME_CHARS] = {};
    char keyName[SUITE_NAME_CHARS] = {};
    // Only the status matters here; the two names are dropped.
    const LONG identity = GetSuiteIdentity(mfgName, keyName);
    if (identity == ERROR_SUCCESS) {
        return WriteProblem::kNone;
    }
    return identity == ERROR_ACCESS_DENIED ? WriteProblem::kNoWriteRights : WriteProblem::kFailed;
}

WriteCheck CheckWriteTarget(const WriteTarget& target) {
    if (target.subkey.empty()) {
        return Check(ProblemOf(GetSuiteKeyAccess(nullptr), WriteProblem::kNotInstalled), "");
    }
    const int access = GetSuiteKeyAccess(target.subkey.c_str());
    if (access != SUITE_KEY_ABSENT) {
        // Absence is already ruled out, so kFailed stands only for a code outside the three known
        // ones.
        return Check(ProblemOf(access, WriteProblem::kFailed), target.subkey);
    }
    // A missing subkey: on a machine without the suite, or one the suite's
    // writers never create, or one they create below the configuration key.
    const int parent = GetSuiteKeyAccess(nullptr);
    if (parent == SUITE_KEY_ABSENT) {
        return Check(WriteProblem::kNotInstalled, "");
    }
    if (!target.createdWhenMissing) {
        return Check(WriteProblem::kKeyMissing, target.subkey);
    }
    // Creating the subkey takes rights on the parent, so the parent is judged and named: a missing
    // alias table under a read-only configuration key gives kNoWriteRights with the configuration
    // key's path.
    return Check(ProblemOf(parent, WriteProblem::kNotInstalled), "");
}

WriteCheck DiagnoseFailedWrite(const WriteTarget& target) {
    WriteCheck check = CheckWriteTarget(target);
    if (check.problem == WriteProblem::kNone) {
        // Only the problem changes; keyPath stays for the message.
        check.problem = WriteProblem::kFailed;
    }
    return check;
}

std::string ConfigKeyDisplayPath(const std::string& subkey) {
    return "HKLM\\" + AnsiToUtf8(GetSuiteConfigKeyPath()) + (subkey.empty() ? "" : "\\" + AnsiToUtf8(subkey));
}

std::string WriteProblemMessage(const WriteCheck& check, const std::string& change, LONG status) {
    switch (check.problem) {
    case WriteProblem::kNone:
        return change + ": done";
    case WriteProblem::kNoWriteRights:
        return change + " needs write rights on the machine's configuration (" + check.keyPath +
               "): run suitecfg elevated, as an administrator";
    case WriteProblem::kNotInstalled:
        return change + " refused: the suite is not installed on this machine (" + ConfigKeyDisplayPath() +
               " does not exist, and the suite's writers never create it)";
    case WriteProblem::kKeyMissing:
        return change + " refused: " + check.keyPath +
               " does not exist (the suite's installer creates it; the suite's writers never do)";
    case WriteProblem::kFailed:
        break;
    }
    if (status == 0) {
        // A writer that answers only stored or not: the key checked writable
        // again just now, so the registry refused the write itself.
        return change + " failed: the registry refused the write although " + check.keyPath +
               " is writable (the suite's writer gives no registry status)";
    }
    // A status of 5, for example, ends the sentence with "failed (registry status 5)".
    return change + " failed (registry status " + std::to_string(status) + ")";
}
