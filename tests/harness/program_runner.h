#pragma once
// Runs a program as a user runs it from a command prompt: its own process,
// the arguments quoted as Windows splits them, standard output and standard
// error on pipes of their own, optional text on standard input. For testing
// the product's command-line tools end to end.
//
//   ProgramRun run = RunProgram(ProgramFolder() + "\\suitecfg.exe", {"get", "Gpib32Status"});
//   EXPECT_EQ(run.exitCode, 0u);
//   EXPECT_EQ(run.out, "99\n");

#include <windows.h>

#include <string>
#include <vector>

struct ProgramRun {
    bool started = false;
    bool finished = false;  // false: it was ended after the time allowed
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
    std::string failure;  // why it did not start or finish
};

// `args` are UTF-8; each reaches the program as one argument, blanks,
// quotes and backslashes included. The program is ended when it runs longer
// than `timeoutMs`.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = std::string(), DWORD timeoutMs = 30000);

// One argument quoted for a command line so that CommandLineToArgvW (and the
// C runtime) give it back unchanged.
std::wstring QuoteCommandLineArgument(const std::wstring& arg);
