#include "tools/suitecfg/write_access.h"

#include "config/suite_registry.h"
#include "tools/suitecfg/text_encoding.h"

WriteProblem CallerWriteAccess() {
    char mfgName[SUITE_NAME_CHARS] = {};
    char keyName[SUITE_NAME_CHARS] = {};
    const LONG identity = GetSuiteIdentity(mfgName, keyName);
    if (identity == ERROR_SUCCESS) {
        return WriteProblem::kNone;
    }
    return identity == ERROR_ACCESS_DENIED ? WriteProblem::kNoWriteRights : WriteProblem::kFailed;
}

WriteProblem DiagnoseFailedWrite(bool hasStatus, LONG status, bool inVisaInfo) {
    const WriteProblem access = CallerWriteAccess();
    if (access == WriteProblem::kNoWriteRights) {
        return access;
    }
    if (hasStatus) {
        if (status == ERROR_ACCESS_DENIED) {
            return WriteProblem::kNoWriteRights;
        }
        if (status == ERROR_FILE_NOT_FOUND) {
            return inVisaInfo ? WriteProblem::kKeyMissing : WriteProblem::kNotInstalled;
        }
        return WriteProblem::kFailed;
    }
    return access == WriteProblem::kNone ? WriteProblem::kNotInstalled : WriteProblem::kFailed;
}

std::string ConfigKeyDisplayPath() {
    return "HKLM\\" + AnsiToUtf8(GetSuiteConfigKeyPath());
}

std::string WriteProblemMessage(WriteProblem problem, const std::string& change, LONG status) {
    switch (problem) {
    case WriteProblem::kNone:
        return change + ": done";
    case WriteProblem::kNoWriteRights:
        return change + " needs write rights on the machine's configuration (" + ConfigKeyDisplayPath() +
               "): run suitecfg elevated, as an administrator";
    case WriteProblem::kNotInstalled:
        return change + " refused: the suite is not installed on this machine (" + ConfigKeyDisplayPath() +
               " does not exist, and the suite's writers never create it)";
    case WriteProblem::kKeyMissing:
        return change + " refused: " + ConfigKeyDisplayPath() +
               "\\VISAInfo does not exist (the suite's installer creates it; the suite's writers never do)";
    case WriteProblem::kFailed:
        break;
    }
    return change + " failed" + (status != 0 ? " (registry status " + std::to_string(status) + ")" : "");
}
