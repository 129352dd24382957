#pragma once
// Runs the built suitecfg.exe, found beside the test program, as a user runs
// it, and describes a run for failure messages.

#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/program_runner.h"
#include "tests/harness/test_paths.h"

inline std::string SuitecfgPath() {
    return ProgramFolder() + "\\suitecfg.exe";
}

inline ProgramRun Suitecfg(const std::vector<std::string>& args, const std::string& input = std::string()) {
    return RunProgram(SuitecfgPath(), args, input);
}

inline std::string Describe(const ProgramRun& run) {
    std::string text = "exit code " + std::to_string(run.exitCode);
    if (!run.failure.empty()) {
        text += " (" + run.failure + ")";
    }
    return text + "\n--- stdout ---\n" + run.out + "--- stderr ---\n" + run.err;
}

// Lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
