#pragma once
// Runs parts of a test program in child processes: a child case is a function
// registered by name; the harness main runs it instead of the tests when the
// program is started with --child=NAME. The parent can run the child under a
// Windows version of Wine's choosing (per-program AppDefaults) by starting a
// copy of the program under a name of its own.

#include <windows.h>

#include <string>
#include <vector>

using ChildCaseFunction = int (*)(const std::vector<std::string>& args);

struct ChildCaseRegistration {
    ChildCaseRegistration(const char* name, ChildCaseFunction function);
};

// Defines a child case: MACROEXT_CHILD_CASE(PrintVersion) { ...; return 0; }
// Inside, `args` holds the arguments after --child=NAME. What the case writes
// to standard output reaches the parent; its result is the exit code.
#define MACROEXT_CHILD_CASE(name)                                                     \
    static int name##ChildCase(const std::vector<std::string>& args);                 \
    static ChildCaseRegistration name##ChildCaseRegistration(#name, name##ChildCase); \
    static int name##ChildCase(const std::vector<std::string>& args)

struct ChildOptions {
    // Wine's name for the Windows version the child sees ("win98", "nt40",
    // "win2k", "winxp", "vista", "win7", "win10", ...); empty keeps the default.
    std::string windowsVersion;
    // Working folder of the child; empty keeps the parent's.
    std::string workingFolder;
    std::vector<std::string> args;
};

struct ChildResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};

ChildResult RunChildCase(const char* name, const ChildOptions& options = ChildOptions());

// Runs the registered child case for `argv` when it asks for one; returns
// false when the program should run its tests.
bool RunChildCaseFromCommandLine(int argc, char** argv, int* exitCode);

// Sets Wine's per-program Windows version for a program file name; an empty
// version removes the setting.
void SetWineProgramVersion(const std::string& programFileName, const std::string& version);
