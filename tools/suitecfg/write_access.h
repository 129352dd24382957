#pragma once
// Why a change of the configuration cannot happen, asked of the support
// layer for the very key the change writes into, before anything is written:
//
// - GetSuiteKeyAccess says whether the key exists and whether this caller
//   may write it, without opening it for writing.
// - The suite's writers never create the configuration key or VISAInfo; the
//   alias tables are created below the configuration key when missing.
// - The suite identity is resolved with full access to its key, so its
//   result says whether this caller may write the machine's configuration at
//   all; the readers use that to tell a stored value from a default.

#include <windows.h>

#include <string>

enum class WriteProblem {
    kNone,           // the caller may write
    kNoWriteRights,  // run it elevated
    kNotInstalled,   // the configuration key does not exist
    kKeyMissing,     // a subkey the suite never creates does not exist
    kFailed,         // some other registry failure
};

// The key a change writes into.
struct WriteTarget {
    std::string subkey;               // below the configuration key; empty for the key itself
    bool createdWhenMissing = false;  // the suite's writers create it (the alias tables)
};

struct WriteCheck {
    WriteProblem problem = WriteProblem::kNone;
    std::string keyPath;  // "HKLM\...": the key the problem is about
};

// Whether this caller may write the machine's configuration, from the
// identity resolution alone.
WriteProblem CallerWriteAccess();

// Whether a write into `target` can take place now: the key exists (or may be
// created where the suite creates it) and this caller may write it.
WriteCheck CheckWriteTarget(const WriteTarget& target);

// The cause of a write into `target` that stored nothing although the check
// before it passed: the check again, else a failure with the registry status.
WriteCheck DiagnoseFailedWrite(const WriteTarget& target);

// One sentence for the user: what is needed, or what is missing. `change`
// names what was refused, e.g. "setting Gpib32Status".
std::string WriteProblemMessage(const WriteCheck& check, const std::string& change, LONG status = 0);

// "HKLM\SOFTWARE\...\CurrentVersion", for messages; with a subkey, its path.
std::string ConfigKeyDisplayPath(const std::string& subkey = std::string());
