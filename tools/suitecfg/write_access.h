#pragma once
// Why a change of the configuration did not happen, told apart through the
// support layer's own answers:
//
// - The suite identity is resolved with full access to its key, so its
//   result says whether this caller may write the machine's configuration:
//   ERROR_ACCESS_DENIED (or any other registry status) when it may not, 0
//   when the identity key could be opened or created for writing.
// - The direct setters report the registry status of their open: 2 (file not
//   found) when the key does not exist, 5 when access was refused.
// - The store's writers open the configuration key and never create it: a
//   caller who may write, whose write still fails, is on a machine where the
//   suite is not installed.

#include <windows.h>

#include <string>

enum class WriteProblem {
    kNone,           // the caller may write
    kNoWriteRights,  // run it elevated
    kNotInstalled,   // the configuration key does not exist
    kKeyMissing,     // a subkey the suite never creates does not exist
    kFailed,         // some other registry failure
};

// Whether this caller may write the machine's configuration, from the
// identity resolution alone.
WriteProblem CallerWriteAccess();

// The cause of a write that stored nothing: from the registry status when the
// operation gave one (`hasStatus`), else from the caller's write access.
WriteProblem DiagnoseFailedWrite(bool hasStatus, LONG status, bool inVisaInfo);

// One sentence for the user: what is needed, or what is missing. `change`
// names what was refused, e.g. "setting Gpib32Status".
std::string WriteProblemMessage(WriteProblem problem, const std::string& change, LONG status = 0);

// "HKLM\SOFTWARE\...\CurrentVersion", for messages.
std::string ConfigKeyDisplayPath();
