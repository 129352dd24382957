/*
 * Runs a child process with pipes on its three standard handles, feeds it the input and gathers
 * both output streams and the exit code. RunProgram quotes the command line, makes the pipes,
 * starts the child and closes its own copies of the child's ends. Three threads then move the data
 * while the calling thread waits for the process or the timeout, and they are joined before the
 * result is returned.
 */
#include "tests/harness/program_runner.h"

#include <thread>

#include <algorithm>

namespace {

class Handle {
public:
    Handle() = default;
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    void Close() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        // Reset so that the destructor does not close the handle again after an explicit Close.
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

// A pipe whose one end the child inherits.
bool MakePipe(Handle* parentEnd, Handle* childEnd, bool childReads) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    Handle readEnd;
    Handle writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0)) {
        return false;
    }
    Handle& mine = childReads ? writeEnd : readEnd;
    Handle& theirs = childReads ? readEnd : writeEnd;
    // CreatePipe made both ends inheritable. If the child inherited the parent's end of its own
    // standard input, it would never see the end of that input.
    SetHandleInformation(mine.get(), HANDLE_FLAG_INHERIT, 0);
    std::swap(*parentEnd->out(), *mine.out());
    std::swap(*childEnd->out(), *theirs.out());
    return true;
}

void ReadAll(HANDLE pipe, std::string* text) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        text->append(buffer, read);
    }
}

void WriteAll(HANDLE pipe, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 65536));
        // A child may exit without reading its input; the write then fails and the rest is
        // dropped.
        if (!WriteFile(pipe, text.data() + done, chunk, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

}  // namespace

std::wstring QuoteCommandLineArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring quoted = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            // The closing quote follows, so a trailing run is doubled: one backslash at the end
            // becomes two.
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        // A run of backslashes is special only before a quote: one backslash and a quote become
        // three backslashes and a quote, while in front of other characters the run is copied as
        // it is.
        if (arg[i] == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(arg[i]);
    }
    quoted.push_back(L'"');
    return quoted;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                      DWORD timeoutMs) {
    ProgramRun run;
    const std::wstring programW = Utf8ToWide(program);
    std::wstring commandLine = QuoteCommandLineArgument(programW);
    for (const std::string& arg : args) {
        commandLine += L" " + QuoteCommandLineArgument(Utf8ToWide(arg));
    }

    Handle outRead, outWrite, errRead, errWrite, inWrite, inRead;
    if (!MakePipe(&outRead, &outWrite, false) || !MakePipe(&errRead, &errWrite, false) ||
        !MakePipe(&inWrite, &inRead, true)) {
        run.failure = "CreatePipe failed: " + std::to_string(GetLastError());
        return run;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead.get();
    startup.hStdOutput = outWrite.get();
    startup.hStdError = errWrite.get();
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write to the command line, so it gets a writable copy with its own
    // terminator.
    std::vector<wchar_t> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back(L'\0');
    if (!CreateProcessW(programW.c_str(), mutableCommandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process)) {
        run.failure = "CreateProcess failed: " + std::to_string(GetLastError());
        return run;
    }
    run.started = true;
    Handle processHandle;
    *processHandle.out() = process.hProcess;
    CloseHandle(process.hThread);
    // Only the child holds its ends now, so that the reads end with it.
    outWrite.Close();
    errWrite.Close();
    inRead.Close();

    // The pipes are served before the wait starts: a child blocked on a full pipe would otherwise
    // run into the timeout.
    std::thread errReader(ReadAll, errRead.get(), &run.err);
    std::thread inWriter([&] {
        WriteAll(inWrite.get(), input);
        // Closing the last write end is what gives the child its end of input.
        inWrite.Close();
    });
    std::thread outReader(ReadAll, outRead.get(), &run.out);
    if (WaitForSingleObject(processHandle.get(), timeoutMs) == WAIT_OBJECT_0) {
        run.finished = true;
        GetExitCodeProcess(processHandle.get(), &run.exitCode);
    } else {
        run.failure = "still running after " + std::to_string(timeoutMs) + " ms: ended";
        TerminateProcess(processHandle.get(), 0xFFFFFFFF);
        // TerminateProcess can return before the process is gone. exitCode keeps 0xFFFFFFFF, as it
        // is read only in the other branch.
        WaitForSingleObject(processHandle.get(), 5000);
    }
    // The threads use the local run, input and pipe handles, so they must end before the return.
    inWriter.join();
    outReader.join();
    errReader.join();
    return run;
}
