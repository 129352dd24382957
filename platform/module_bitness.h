#pragma once
// What this module's own bitness decides, in one place. The same source
// builds a 64-bit and a 32-bit module; where the two must act differently
// to give the same answers, the code asks these constants rather than
// testing the build itself.
//
// A 32-bit module runs either on 32-bit Windows or, on 64-bit Windows,
// under WoW64. Under WoW64 the system gives it a view of its own: registry
// opens without a view flag land in the 32-bit view (Wow6432Node), and
// %windir%\system32 is redirected to %windir%\SysWOW64.

#include <windows.h>

// The module is 64-bit code.
constexpr bool kModuleIs64Bit = sizeof(void*) == 8;

// The calling convention of the functions of the libraries this product
// loads (VISA, GPIB-32): __stdcall in 32-bit code, where the callee removes
// its arguments and caller and callee must agree on it; 64-bit code has one
// convention only. A declaration cannot ask a constant, so this one switch
// is a macro.
#if defined(_WIN64)
#define STDCALL_ON_X86
#else
#define STDCALL_ON_X86 __stdcall
#endif

// A registry open without a view flag reaches the 64-bit view. Where it does
// not, every open of the 64-bit view names it (KEY_WOW64_64KEY); on 32-bit
// Windows the flag is ignored and there is only the one view.
constexpr bool kOwnRegistryViewIs64Bit = kModuleIs64Bit;

// %windir%\system32 as this module sees it is the system's own folder. Where
// it is not, the system's folder is reached through %windir%\Sysnative while
// the process runs under WoW64.
constexpr bool kOwnSystemFolderIs64Bit = kModuleIs64Bit;

// Whether Windows is 64-bit, from what this module knows and what the system
// says of the process: a 64-bit module runs only on 64-bit Windows; a 32-bit
// one does when it runs under WoW64.
constexpr bool Windows64BitFrom(bool moduleIs64Bit, bool underWow64) {
    return moduleIs64Bit || underWow64;
}

// The folder below %windir% that holds the system's own drivers for this
// module: "system32" where that is the system's folder or there is no other
// (32-bit Windows), "Sysnative" for a 32-bit module under WoW64.
constexpr const char* SystemFolderNameFrom(bool ownSystemFolderIs64Bit, bool underWow64) {
    return ownSystemFolderIs64Bit || !underWow64 ? "system32" : "Sysnative";
}

// Whether this process runs under WoW64 (false for a 64-bit module, which the
// system is then not asked about; false when the system cannot tell). Asked
// once per process: a process never changes it.
bool RunsUnderWow64();
