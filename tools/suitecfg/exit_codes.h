#pragma once
// The exit codes of suitecfg, as scripts see them.

enum ExitCode : int {
    kExitDone = 0,     // the command did what was asked
    kExitRefused = 1,  // something was not found, or a change was refused
    kExitUsage = 2,    // the command line was wrong
};
