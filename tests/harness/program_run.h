#pragma once
// Runs a program as a child process and collects what it prints and its
// exit code: a test of a command-line tool runs the real executable.

#include <windows.h>

#include <string>
#include <vector>

struct ProgramRun {
    std::string program;              // full path of the executable
    std::vector<std::string> args;    // quoted as the C runtime splits them
    std::string workingFolder;        // empty keeps the caller's
    bool mergeErrors = false;         // standard error into `output` as well
    DWORD timeoutMs = 60000;
    // The arguments are UTF-8 and reach the program in UTF-16, as a Unicode
    // console passes what was typed; otherwise in the ANSI code page.
    bool utf16Arguments = false;
};

struct ProgramResult {
    DWORD exitCode = 0xFFFFFFFF;  // 0xFFFFFFFF when the program did not start or end
    std::string output;           // standard output
    std::string errors;           // standard error, unless merged
};

ProgramResult RunProgram(const ProgramRun& run);

// One argument of a command line, quoted so that the C runtime gives it back
// exactly.
std::string QuoteArgument(const std::string& argument);
