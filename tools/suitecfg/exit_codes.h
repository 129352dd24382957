#pragma once
// The exit codes of suitecfg, as scripts see them.

enum ExitCode : int {
    kExitDone = 0,     // the command did what was asked
    // The machine refuses or lacks something: an entry not found, no write
    // rights, the suite not installed, a registry failure. Run again later,
    // or elsewhere, it may succeed.
    kExitRefused = 1,
    // The input is wrong and cannot succeed when run again as given: the
    // command line, an unknown setting, a value out of range or of the wrong
    // form, an invalid alias name or text, a malformed file.
    kExitUsage = 2,
    // Ctrl+C, Ctrl+Break or a closing console ended the command, after the
    // change under way was made whole or put back (128 + SIGINT, as shells
    // report an interrupted program).
    kExitInterrupted = 130,
};
