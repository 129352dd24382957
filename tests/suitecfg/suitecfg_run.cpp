#include "tests/suitecfg/suitecfg_run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/harness/library_placement.h"
#include "tests/harness/program_run.h"
#include "tests/harness/test_paths.h"

namespace {

std::string Utf8ToAnsi(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &ansi[0], size, nullptr, nullptr);
    return ansi;
}

// Makes `input` the standard input that a child started meanwhile inherits.
class StandardInput {
public:
    explicit StandardInput(const std::string& input) : saved_(GetStdHandle(STD_INPUT_HANDLE)) {
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE writeEnd = nullptr;
        // Room for all of it, so that it is written before the child runs.
        if (!CreatePipe(&readEnd_, &writeEnd, &inheritable, static_cast<DWORD>(input.size() + 4096))) {
            readEnd_ = nullptr;
            return;
        }
        DWORD written = 0;
        WriteFile(writeEnd, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
        CloseHandle(writeEnd);
        SetStdHandle(STD_INPUT_HANDLE, readEnd_);
    }
    ~StandardInput() {
        SetStdHandle(STD_INPUT_HANDLE, saved_);
        if (readEnd_ != nullptr) {
            CloseHandle(readEnd_);
        }
    }
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

private:
    HANDLE saved_;
    HANDLE readEnd_ = nullptr;
};

}  // namespace

std::string SuitecfgPath() {
    return ProgramFolder() + "\\suitecfg.exe";
}

namespace {

SuitecfgRun Run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                bool utf16 = false) {
    ProgramRun run;
    run.program = program;
    run.utf16Arguments = utf16;
    for (const std::string& arg : args) {
        run.args.push_back(utf16 ? arg : Utf8ToAnsi(arg));
    }
    run.timeoutMs = 30000;
    // The tool says something whenever it fails. A run that failed without a
    // word, or that could not be started, never got to run: under load Wine now and then fails to start a
    // process. Such a start is tried again, twice at most, and reported.
    ProgramResult result;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (input.empty()) {
            result = RunProgram(run);
        } else {
            StandardInput standardInput(input);
            result = RunProgram(run);
        }
        const bool started = result.exitCode != 0xFFFFFFFF;
        if (started && (result.exitCode == 0 || !result.output.empty() || !result.errors.empty())) {
            break;
        }
        std::fprintf(stderr, "suitecfg ended with %lu and printed nothing (attempt %d)\n", result.exitCode, attempt);
    }
    SuitecfgRun ran;
    ran.exitCode = result.exitCode;
    ran.out = result.output;
    ran.err = result.errors;
    return ran;
}

}  // namespace

SuitecfgRun Suitecfg(const std::vector<std::string>& args, const std::string& input) {
    return Run(SuitecfgPath(), args, input);
}

SuitecfgRun SuitecfgUtf16(const std::vector<std::string>& args) {
    return Run(SuitecfgPath(), args, std::string(), true);
}

SuitecfgRun SuitecfgBesideLibraries(const std::string& folder, const std::vector<std::string>& args) {
    ProgramBesideLibraries installed("suitecfg", folder);
    EXPECT_TRUE(installed.ready()) << "cannot install suitecfg beside " << folder;
    return Run(installed.program(), args, std::string());
}

std::string Describe(const SuitecfgRun& run) {
    return "exit code " + std::to_string(run.exitCode) + "\n--- stdout ---\n" + run.out + "--- stderr ---\n" + run.err;
}
