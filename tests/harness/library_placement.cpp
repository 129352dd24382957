#include "tests/harness/library_placement.h"

#include <windows.h>

#include <vector>

#include "tests/harness/program_run.h"
#include "tests/harness/test_paths.h"

namespace {

// Without a separator the search gives npos, and npos + 1 is 0, so the whole string is returned.
std::string FileNameOf(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

std::string TemporaryFolder() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    // When the buffer is too small the call returns the size needed, not a length, so the path
    // stays empty.
    std::string path(folder, length < MAX_PATH ? length : 0);
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> files;
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return files;
    }
    do {
        // Also skips the `.` and `..` entries.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            files.push_back(folder + "\\" + found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return files;
}

}  // namespace

ScratchFolder::ScratchFolder(const char* name) {
    const std::string base = TemporaryFolder() + "\\macroext-" + name + "-" + std::to_string(GetCurrentProcessId());
    // CreateDirectoryA fails for a name that exists, so success means the folder is new. If `-0`
    // is taken, `-1` is tried next; after 100 failures path_ stays empty and CopyIn returns empty.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::string candidate = base + "-" + std::to_string(attempt);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = candidate;
        }
    }
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) {
        return;
    }
    for (const std::string& file : FilesOf(path_)) {
        // A library a child still maps is gone once the child has ended; a
        // program's own copy of it may need a moment after the child exits.
        for (int attempt = 0; attempt < 50 && !DeleteFileA(file.c_str()); ++attempt) {
            // At most 50 waits of 20 ms, about one second for each file.
            Sleep(20);
        }
    }
    // Removes only an empty folder, so the files have to go first.
    RemoveDirectoryA(path_.c_str());
}

std::string ScratchFolder::CopyIn(const std::string& file) {
    const std::string copy = path_ + "\\" + FileNameOf(file);
    return !path_.empty() && CopyFileA(file.c_str(), copy.c_str(), FALSE) ? copy : std::string();
}

bool ScratchFolder::CopyFilesOf(const std::string& folder) {
    bool copied = true;
    for (const std::string& file : FilesOf(folder)) {
        // CopyIn stands on the left of && so that the remaining files are still copied after one
        // has failed.
        copied = !CopyIn(file).empty() && copied;
    }
    return copied;
}

ProgramBesideLibraries::ProgramBesideLibraries(const char* programName, const std::string& libraryFolder)
    : folder_(programName) {
    program_ = folder_.CopyIn(ProgramFolder() + "\\" + programName + ".exe");
    // Stops at the first copy that fails, and ready_ is then false. folder_ is declared before the
    // other members, so it exists when they are set.
    ready_ = !program_.empty() && !folder_.CopyIn(MacroExtDllPath()).empty() && folder_.CopyFilesOf(libraryFolder);
}

ProgramResult RunInstalledChildCase(const ProgramBesideLibraries& installed, const char* name,
                                    const std::string& workingFolder) {
    ProgramRun run;
    run.program = installed.program();
    // The same flag that RunChildCase passes, so the installed program must offer the child cases
    // too.
    run.args.push_back(std::string("--child=") + name);
    run.workingFolder = workingFolder;
    run.mergeErrors = true;
    return RunProgram(run);
}

SystemFolderFile::SystemFolderFile(const std::string& file) {
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // Zero means failure, and a value of MAX_PATH or more means the buffer was too small; path_
    // then stays empty and the destructor deletes nothing.
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    path_ = std::string(folder) + "\\" + FileNameOf(file);
    placed_ = CopyFileA(file.c_str(), path_.c_str(), FALSE) != FALSE;
}

SystemFolderFile::~SystemFolderFile() {
    if (!path_.empty()) {
        DeleteFileA(path_.c_str());
    }
}

PathFolderFirst::PathFolderFirst(const std::string& folder) {
    char value[32768] = {};
    const DWORD length = GetEnvironmentVariableA("PATH", value, sizeof value);
    hadPath_ = length > 0 && length < sizeof value;
    saved_ = hadPath_ ? std::string(value, length) : std::string();
    // With folder `C:\libs` and PATH `C:\a;C:\b` the result is `C:\libs;C:\a;C:\b`. Without a PATH
    // the folder stands alone, with no stray semicolon.
    const std::string path = hadPath_ ? folder + ";" + saved_ : folder;
    SetEnvironmentVariableA("PATH", path.c_str());
}

PathFolderFirst::~PathFolderFirst() {
    // Null removes the variable instead of leaving it empty. Nested guards must end in reverse
    // order, since each restores the value it found.
    SetEnvironmentVariableA("PATH", hadPath_ ? saved_.c_str() : nullptr);
}

std::string DepDoublePath() {
    return ProgramFolder() + "\\dep-double\\dep.dll";
}

std::string LoadedModulePath(const char* fileName) {
    // Does not add a reference, so asking does not keep the module loaded.
    HMODULE module = GetModuleHandleA(fileName);
    if (module == nullptr) {
        return "";
    }
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A truncated path comes back with length MAX_PATH and is returned as empty.
    return std::string(path, length < MAX_PATH ? length : 0);
}
