/*
 * Lets a test program start itself again to run one named function. Static registrations fill a
 * map before main; the parent side passes the name as the first argument, and the child side looks
 * it up in that map and runs it. For a chosen Windows version, the parent starts a renamed copy
 * and removes the copy and its registry key afterwards.
 */
#include "tests/harness/child_process.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "tests/harness/program_run.h"
#include "tests/harness/test_paths.h"

namespace {

// A local static is built on first use, so registrations in other source files can run in whatever
// order static initialization takes.
std::map<std::string, ChildCaseFunction>& ChildCases() {
    static std::map<std::string, ChildCaseFunction> cases;
    return cases;
}

// For `tests.exe`, case `PrintVersion` and version `win98` the copy is
// `tests-PrintVersion-win98.exe`, in the same folder. The setting goes by file name, so the parent
// keeps its own version.
std::string CopyProgramFor(const std::string& version, const char* name) {
    std::string original = ProgramPath();
    std::string stem = original.substr(0, original.size() - 4);  // drop ".exe"
    std::string copy = stem + "-" + name + "-" + version + ".exe";
    CopyFileA(original.c_str(), copy.c_str(), FALSE);
    return copy;
}

std::string FileNameOf(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

}  // namespace

// Registering a name again replaces the earlier function.
ChildCaseRegistration::ChildCaseRegistration(const char* name, ChildCaseFunction function) {
    ChildCases()[name] = function;
}

bool RunChildCaseFromCommandLine(int argc, char** argv, int* exitCode) {
    const char kFlag[] = "--child=";
    if (argc < 2 || std::strncmp(argv[1], kFlag, sizeof kFlag - 1) != 0) {
        return false;
    }
    // The flag has 8 characters, so `--child=PrintVersion` leaves `PrintVersion`.
    const std::string name = argv[1] + sizeof kFlag - 1;
    auto found = ChildCases().find(name);
    if (found == ChildCases().end()) {
        // An unknown name still returns true, so the caller does not run the tests in its place.
        std::fprintf(stderr, "no child case named %s\n", name.c_str());
        *exitCode = 200;
        return true;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    *exitCode = found->second(args);
    std::fflush(stdout);
    return true;
}

void SetWineProgramVersion(const std::string& programFileName, const std::string& version) {
    const std::string key = "Software\\Wine\\AppDefaults\\" + programFileName;
    if (version.empty()) {
        // Deletes the program's whole key, not just its Version value.
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        return;
    }
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) ==
        ERROR_SUCCESS) {
        // The size includes the terminating null, as REG_SZ data requires.
        RegSetValueExA(handle, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                       static_cast<DWORD>(version.size() + 1));
        RegCloseKey(handle);
    }
}

ChildResult RunChildCase(const char* name, const ChildOptions& options) {
    ChildResult result;
    std::string program = ProgramPath();
    if (!options.windowsVersion.empty()) {
        program = CopyProgramFor(options.windowsVersion, name);
        SetWineProgramVersion(FileNameOf(program), options.windowsVersion);
    }

    ProgramRun run;
    run.program = program;
    // Must come first: the child looks for the flag in argv[1] only.
    run.args.push_back(std::string("--child=") + name);
    run.args.insert(run.args.end(), options.args.begin(), options.args.end());
    run.workingFolder = options.workingFolder;
    run.mergeErrors = true;
    const ProgramResult ran = RunProgram(run);
    result.exitCode = ran.exitCode;
    result.output = ran.output;

    // Cleaned up only after RunProgram returns, since the child runs from this copy.
    if (!options.windowsVersion.empty()) {
        SetWineProgramVersion(FileNameOf(program), "");
        DeleteFileA(program.c_str());
    }
    return result;
}
