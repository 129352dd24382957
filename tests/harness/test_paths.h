#pragma once
// Where the test programs find what the build put beside them.

#include <string>

// Folder of the running program, without a trailing backslash.
std::string ProgramFolder();

// Full path of the running program.
std::string ProgramPath();

// Folder of one VISA double variant, e.g. VisaDoubleFolder("zt_both").
std::string VisaDoubleFolder(const char* variant);

// Full path of macroext.dll as built.
std::string MacroExtDllPath();
