#pragma once
// A simulator DLL of the build loaded by full path, as macrorun --sim and a
// program that carries it load it, with the instrument file and the trace
// of the test.

#include <windows.h>

#include <string>
#include <vector>

#include "macro/visa_functions.h"

struct SimLibrary {
    HMODULE module = nullptr;
    decltype(&viOpenDefaultRM) openDefaultRM = nullptr;
    decltype(&viOpen) open = nullptr;
    decltype(&viClose) close = nullptr;
    decltype(&viStatusDesc) statusDesc = nullptr;
    decltype(&viGetAttribute) getAttribute = nullptr;
    decltype(&viSetAttribute) setAttribute = nullptr;
    decltype(&viPeek8) peek8 = nullptr;
    decltype(&viPeek16) peek16 = nullptr;
    decltype(&viPeek32) peek32 = nullptr;
    decltype(&viPoke8) poke8 = nullptr;
    decltype(&viPoke16) poke16 = nullptr;
    decltype(&viPoke32) poke32 = nullptr;
    decltype(&viIn8) in8 = nullptr;
    decltype(&viIn16) in16 = nullptr;
    decltype(&viOut16) out16 = nullptr;
    decltype(&viMapAddress) mapAddress = nullptr;
    decltype(&viUnmapAddress) unmapAddress = nullptr;
    decltype(&viZTMacro) ztMacro = nullptr;  // ztvisa32.dll only
};

// The build's sim\ folder, beside the test programs.
std::string SimFolder();

// Loads sim\`file` ("visa32.dll" or "ztvisa32.dll") and resolves its
// functions; a module of null when it cannot be loaded.
SimLibrary LoadSimLibrary(const char* file);

// A path for this test process's own file in the temporary folder.
std::string TestFilePath(const char* name);
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);
// The trace's lines as a program reads them while the simulator is loaded:
// up to the first zero byte (the file's unwritten part).
std::string ReadTraceText(const std::string& path);

// Points the simulator at `instruments` (written to a file of this test) and,
// when `tracePath` is not empty, its trace at that file.
void UseInstrumentText(const std::string& instruments, const std::string& tracePath = "");
