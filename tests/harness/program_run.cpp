/*
 * Starts a child process with its output and error streams redirected into pipes, reads those
 * pipes to their end, then waits for the process and takes its exit code. A run that shows nothing
 * but Wine's start-up error is repeated, up to three runs in all. Failing to create a pipe or the
 * process is reported as text in the output, with the exit code left at 0xFFFFFFFF. The order
 * after the start matters: the parent's write ends are closed first, then the pipes are read, and
 * the exit code is taken last.
 */
#include "tests/harness/program_run.h"

#include <cstdio>
#include <thread>

namespace {

// Closes its handle on reset or destruction; copying is deleted because two owners would close the
// same handle twice. Null and INVALID_HANDLE_VALUE both count as holding nothing.
class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    // For calls that write a handle into the object. Nothing is closed here, so the object must be
    // empty or the old handle is lost.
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

// Blocks until all write ends of the pipe are closed; ReadFile then fails, which is the normal end
// here. Bytes are appended by count, so embedded zeros and "\r\n" stay as the child wrote them.
std::string ReadAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    return text;
}

// A pipe whose write end the child inherits.
bool ChildPipe(Handle& readEnd, Handle& writeEnd) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    // Both ends are created inheritable, then the read end is taken out of inheritance, so that
    // the child gets the write end alone.
    return CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0) &&
           SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
}

// Why the loader refused to start a program, from the status it ends the
// process with; null for any other exit code.
const char* LoaderProblem(DWORD exitCode) {
    switch (exitCode) {
    case 0xC0000135: return "a DLL it needs was not found (STATUS_DLL_NOT_FOUND)";
    case 0xC0000139: return "a DLL it needs lacks a function it imports (STATUS_ENTRYPOINT_NOT_FOUND)";
    case 0xC000007B: return "it or a DLL it needs is not a valid image (STATUS_INVALID_IMAGE_FORMAT)";
    default: return nullptr;
    }
}


// Whether `text` holds lines and every one of them is Wine's message that a
// new process lost its connection to the server before it ran: under load
// Wine now and then fails so to start a process, and no program of ours
// prints it.
bool OnlyWineClientErrors(const std::string& text) {
    const std::string kMessage = "wine client error:";
    size_t start = 0;
    bool any = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Empty lines are passed over here and do not set `any` below, so "\n" alone gives false
        // while "wine client error:x\n\n" gives true.
        if (end > start && text.compare(start, kMessage.size(), kMessage) != 0) {
            return false;
        }
        any = any || end > start;
        start = end + 1;
    }
    return any;
}

// Needs a nonzero exit code, one stream empty and the message alone in the other. Both ways round
// are tried because merged errors arrive in `output`.
bool NeverStarted(const ProgramResult& result) {
    if (result.exitCode == 0) {
        return false;
    }
    return (result.output.empty() && OnlyWineClientErrors(result.errors)) ||
           (result.errors.empty() && OnlyWineClientErrors(result.output));
}

ProgramResult RunProgramOnce(const ProgramRun& run) {
    ProgramResult result;
    std::string commandLine = QuoteArgument(run.program);
    for (const std::string& arg : run.args) {
        commandLine += " " + QuoteArgument(arg);
    }
    // CreateProcess takes the command line as a writable buffer, hence the copy with its own
    // terminating zero.
    std::vector<char> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back('\0');

    Handle outputRead, outputWrite, errorRead, errorWrite;
    if (!ChildPipe(outputRead, outputWrite) || (!run.mergeErrors && !ChildPipe(errorRead, errorWrite))) {
        result.output = "CreatePipe failed: " + std::to_string(GetLastError());
        return result;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outputWrite.get();
    // Merged, both streams share one pipe, so their text is kept in the order it was written; the
    // error pipe is then not created and its handles stay null.
    startup.hStdError = run.mergeErrors ? outputWrite.get() : errorWrite.get();
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    const char* folder = run.workingFolder.empty() ? nullptr : run.workingFolder.c_str();
    BOOL started = FALSE;
    if (run.utf16Arguments) {
        const auto widen = [](const std::string& text, UINT codePage) {
            // The text's byte count plus one is room enough, as no character takes more UTF-16
            // units than it has bytes. The length of -1 converts the terminator too: a two-byte
            // UTF-8 letter gives length 2, the letter and the zero. A failed conversion leaves a
            // single zero, an empty string.
            std::wstring wide(text.size() + 1, L'\0');
            const int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
            wide.resize(length > 0 ? static_cast<size_t>(length) : 1);
            return wide;
        };
        // Only the command line is read as UTF-8; the program path and the folder stay in the ANSI
        // code page, as in the CreateProcessA branch.
        std::wstring wideLine = widen(commandLine, CP_UTF8);
        const std::wstring program = widen(run.program, CP_ACP);
        const std::wstring wideFolder = widen(run.workingFolder, CP_ACP);
        STARTUPINFOW wideStartup = {};
        wideStartup.cb = sizeof wideStartup;
        wideStartup.dwFlags = startup.dwFlags;
        wideStartup.hStdOutput = startup.hStdOutput;
        wideStartup.hStdError = startup.hStdError;
        wideStartup.hStdInput = startup.hStdInput;
        started = CreateProcessW(program.c_str(), &wideLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                 folder == nullptr ? nullptr : wideFolder.c_str(), &wideStartup, &process);
    } else {
        started = CreateProcessA(run.program.c_str(), mutableCommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 folder, &startup, &process);
    }
    if (!started) {
        result.output = "CreateProcess failed: " + std::to_string(GetLastError());
        return result;
    }
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    // The child has its own copies by now. If the parent kept these open, the reads below would
    // not end when the child exits.
    outputWrite.reset();
    errorWrite.reset();
    // Both pipes are drained at once, so that a child that fills one while
    // the other is read does not stall.
    std::thread errorReader;
    if (!run.mergeErrors) {
        // The thread fills `errors` while this one fills `output`; they are separate members, so
        // no lock is needed, but the join must come before `errors` is read.
        errorReader = std::thread([&] { result.errors = ReadAll(errorRead.get()); });
    }
    result.output = ReadAll(outputRead.get());
    if (errorReader.joinable()) {
        errorReader.join();
    }
    if (WaitForSingleObject(processHandle.get(), run.timeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(processHandle.get(), &result.exitCode);
    } else {
        // `exitCode` is not fetched on this path and keeps its initial 0xFFFFFFFF, the same value
        // the process is ended with.
        TerminateProcess(processHandle.get(), 0xFFFFFFFF);
    }
    const char* loaderProblem = LoaderProblem(result.exitCode);
    if (loaderProblem != nullptr && result.output.empty() && result.errors.empty()) {
        // What the loader would have said, where the test reads errors.
        std::string& errors = run.mergeErrors ? result.output : result.errors;
        errors = run.program + " could not be started: " + loaderProblem + "\n";
    }
    return result;
}

}  // namespace

// The result of the third run is returned even if it failed to start as well.
ProgramResult RunProgram(const ProgramRun& run) {
    ProgramResult result = RunProgramOnce(run);
    for (int attempt = 1; attempt < 3 && NeverStarted(result); ++attempt) {
        fprintf(stderr, "RunProgram: Wine failed to start %s (%s); starting it again\n", run.program.c_str(),
                result.errors.empty() ? result.output.c_str() : result.errors.c_str());
        result = RunProgramOnce(run);
    }
    return result;
}

// An argument without blanks, tabs or quotes passes unchanged, backslashes included; an empty one
// becomes "" so that it is not lost. For example, a\"b becomes "a\\\"b".
std::string QuoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}
