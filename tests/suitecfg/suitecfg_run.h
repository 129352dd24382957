#pragma once
// Runs the built suitecfg.exe, found beside the test program, as a user runs
// it from a command prompt, and describes a run for failure messages.

#include <string>
#include <vector>

#include <windows.h>

struct SuitecfgRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

std::string SuitecfgPath();

// `args` and `input` are UTF-8; the arguments reach the tool through the ANSI
// code page, as typed at a command prompt of that code page. `input`, when
// given, is the tool's standard input.
SuitecfgRun Suitecfg(const std::vector<std::string>& args, const std::string& input = std::string());

// The same with the arguments in UTF-16, as a Unicode console passes what
// was typed, whatever the ANSI code page holds.
SuitecfgRun SuitecfgUtf16(const std::vector<std::string>& args);

// The same, run from a copy of the tool installed beside the libraries in
// `folder`, where it finds them.
SuitecfgRun SuitecfgBesideLibraries(const std::string& folder, const std::vector<std::string>& args);

std::string Describe(const SuitecfgRun& run);
