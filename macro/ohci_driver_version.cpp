#include <cstdio>
#include <memory>
#include <new>

#include "macro/driver_gate.h"

namespace {

constexpr DWORD kPathChars = 1024;

// %windir%\system32\drivers\ohci1394.sys into `path`; false when it does not fit.
bool DriverPath(char* path) {
    char windows[kPathChars] = {};
    const UINT length = GetWindowsDirectoryA(windows, kPathChars);
    if (length == 0 || length >= kPathChars) {
        return false;
    }
    const int written = std::snprintf(path, kPathChars, "%s\\system32\\drivers\\ohci1394.sys", windows);
    return written > 0 && static_cast<DWORD>(written) < kPathChars;
}

}  // namespace

void GetOhci1394DriverVersion(DWORD* ms, DWORD* ls) {
    *ms = kUnreadableDriverVersion;
    *ls = kUnreadableDriverVersion;
    char path[kPathChars] = {};
    if (!DriverPath(path)) {
        return;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) {
        return;
    }
    std::unique_ptr<BYTE[]> resource(new (std::nothrow) BYTE[size]);
    if (!resource || !GetFileVersionInfoA(path, 0, size, resource.get())) {
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (VerQueryValueA(resource.get(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) && fixed != nullptr &&
        fixedSize >= sizeof(VS_FIXEDFILEINFO)) {
        *ms = fixed->dwFileVersionMS;
        *ls = fixed->dwFileVersionLS;
    }
}
