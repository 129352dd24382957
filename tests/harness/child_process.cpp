#include "tests/harness/child_process.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "tests/harness/test_paths.h"

namespace {

std::map<std::string, ChildCaseFunction>& ChildCases() {
    static std::map<std::string, ChildCaseFunction> cases;
    return cases;
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    void reset() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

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

std::string ReadAll(HANDLE pipe) {
    std::string output;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        output.append(buffer, read);
    }
    return output;
}

}  // namespace

ChildCaseRegistration::ChildCaseRegistration(const char* name, ChildCaseFunction function) {
    ChildCases()[name] = function;
}

bool RunChildCaseFromCommandLine(int argc, char** argv, int* exitCode) {
    const char kFlag[] = "--child=";
    if (argc < 2 || std::strncmp(argv[1], kFlag, sizeof kFlag - 1) != 0) {
        return false;
    }
    const std::string name = argv[1] + sizeof kFlag - 1;
    auto found = ChildCases().find(name);
    if (found == ChildCases().end()) {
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
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        return;
    }
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) ==
        ERROR_SUCCESS) {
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

    std::string commandLine = Quote(program) + " --child=" + name;
    for (const std::string& arg : options.args) {
        commandLine += " " + Quote(arg);
    }

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    if (CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0)) {
        SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd.get();
        startup.hStdError = writeEnd.get();
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        PROCESS_INFORMATION process = {};
        std::vector<char> mutableCommandLine(commandLine.begin(), commandLine.end());
        mutableCommandLine.push_back('\0');
        const char* folder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();
        if (CreateProcessA(program.c_str(), mutableCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder,
                           &startup, &process)) {
            writeEnd.reset();
            Handle processHandle(process.hProcess);
            Handle threadHandle(process.hThread);
            result.output = ReadAll(readEnd.get());
            WaitForSingleObject(processHandle.get(), 60000);
            GetExitCodeProcess(processHandle.get(), &result.exitCode);
        } else {
            result.output = "CreateProcess failed: " + std::to_string(GetLastError());
        }
    }

    if (!options.windowsVersion.empty()) {
        SetWineProgramVersion(FileNameOf(program), "");
        DeleteFileA(program.c_str());
    }
    return result;
}
