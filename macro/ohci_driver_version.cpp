/*
 * Finds the system's own copy of ohci1394.sys and reads the two file version words from its
 * version resource. Both outputs are set to kUnreadableDriverVersion first and replaced only when
 * the whole chain succeeds.
 */
#include <cstdio>
#include <memory>
#include <new>

#include "macro/driver_gate.h"
#include "platform/module_bitness.h"

bool Ohci1394DriverPath(char* path) {
    char windows[kDriverPathChars] = {};
    const UINT length = GetWindowsDirectoryA(windows, kDriverPathChars);
    // A buffer that is too small makes the call return the size it needs, so a length at or above
    // the capacity means no path was delivered.
    if (length == 0 || length >= kDriverPathChars) {
        path[0] = '\0';
        return false;
    }
    const char* folder = SystemFolderNameFrom(kOwnSystemFolderIs64Bit, RunsUnderWow64());
    const int written = std::snprintf(path, kDriverPathChars, "%s\\%s\\drivers\\ohci1394.sys", windows, folder);
    return written > 0 && static_cast<DWORD>(written) < kDriverPathChars;
}

void ReadFileVersionAt(const char* path, DWORD* ms, DWORD* ls) {
    *ms = kUnreadableDriverVersion;
    *ls = kUnreadableDriverVersion;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) {
        return;
    }
    std::unique_ptr<BYTE[]> resource(new (std::nothrow) BYTE[size]);
    if (!resource || !GetFileVersionInfoA(path, 0, size, resource.get())) {
        return;
    }
    // Will point into `resource`, so the version words are copied out before that buffer goes.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (VerQueryValueA(resource.get(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) && fixed != nullptr &&
        fixedSize >= sizeof(VS_FIXEDFILEINFO)) {
        *ms = fixed->dwFileVersionMS;
        *ls = fixed->dwFileVersionLS;
    }
}

void GetOhci1394DriverVersion(DWORD* ms, DWORD* ls) {
    *ms = kUnreadableDriverVersion;
    *ls = kUnreadableDriverVersion;
    char path[kDriverPathChars] = {};
    if (!Ohci1394DriverPath(path)) {
        return;
    }
    ReadFileVersionAt(path, ms, ls);
}
