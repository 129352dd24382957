#pragma once
// Where a library lies decides whether the product loads it: beside the
// program, in the system folder, in the current folder or in a PATH folder.
// These guards place test libraries there and take them away again.

#include <string>

// A fresh folder below the temporary folder, removed with its files.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // Copies `file` into the folder under its own name; its new path, or
    // empty when the copy failed.
    std::string CopyIn(const std::string& file);
    // Copies every file of `folder` (not its subfolders) into the folder;
    // false when one could not be copied.
    bool CopyFilesOf(const std::string& folder);

private:
    std::string path_;
};

// A copy of a program of the build (bin\NAME.exe, with macroext.dll beside
// it) in a scratch folder of its own, with the files of `libraryFolder`
// beside it, as an installation places them: the program and the DLL find
// those libraries in the program's folder.
class ProgramBesideLibraries {
public:
    ProgramBesideLibraries(const char* programName, const std::string& libraryFolder);
    bool ready() const { return ready_; }
    const std::string& program() const { return program_; }
    const std::string& folder() const { return folder_.path(); }

private:
    ScratchFolder folder_;
    std::string program_;
    bool ready_ = false;
};

// Runs the child case `name` (see child_process.h) in the installed copy of
// a test program, from `workingFolder`; standard error merged into the output.
struct ProgramResult;
ProgramResult RunInstalledChildCase(const ProgramBesideLibraries& installed, const char* name,
                                    const std::string& workingFolder);

// `file` copied into the system folder as this process sees it (system32;
// SysWOW64 for a 32-bit process under WoW64), where the loader finds it for
// every program. A copy that an earlier run left behind is replaced; the
// copy is deleted again when the guard ends.
class SystemFolderFile {
public:
    explicit SystemFolderFile(const std::string& file);
    ~SystemFolderFile();
    SystemFolderFile(const SystemFolderFile&) = delete;
    SystemFolderFile& operator=(const SystemFolderFile&) = delete;

    bool placed() const { return placed_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool placed_ = false;
};

// `folder` put first on this process's PATH, which the children it starts
// inherit; the PATH before is restored when the guard ends.
class PathFolderFirst {
public:
    explicit PathFolderFirst(const std::string& folder);
    ~PathFolderFirst();
    PathFolderFirst(const PathFolderFirst&) = delete;
    PathFolderFirst& operator=(const PathFolderFirst&) = delete;

private:
    std::string saved_;
    bool hadPath_ = false;
};

// Full path of dep.dll, the helper library that the doubles built WITH_DEP
// import (tests/doubles/dep); it lies in a folder of its own, where no
// search looks.
std::string DepDoublePath();

// The path a module of this process was loaded from, or empty when no
// module of that file name is loaded.
std::string LoadedModulePath(const char* fileName);
