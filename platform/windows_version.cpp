#include "platform/windows_version.h"

#include <atomic>

static_assert(sizeof(OSVERSIONINFOA) == 148, "the version query expects the 148-byte record");

namespace {

// WV_UNKNOWN until the first successful classification. The code is the only
// thing published here, so relaxed loads and stores suffice: a thread that
// still sees WV_UNKNOWN classifies again and stores the same value.
std::atomic<int> g_versionCode{WV_UNKNOWN};

}  // namespace

extern "C" int ClassifyVersionNumbers(DWORD platformId, DWORD majorVersion, DWORD minorVersion) {
    switch (platformId) {
    case VER_PLATFORM_WIN32s:
        return WV_WIN32S;
    case VER_PLATFORM_WIN32_WINDOWS: {
        // 4.0 is Windows 95; 98 reports 4.10 and Me 4.90.
        const bool after95 = majorVersion > 4 || (majorVersion == 4 && minorVersion > 0);
        if (!after95) {
            return WV_95;
        }
        return minorVersion >= 90 ? WV_ME : WV_98;
    }
    case VER_PLATFORM_WIN32_NT:
        if (majorVersion >= 6) {
            return minorVersion > 0 ? WV_7 : WV_VISTA;
        }
        if (majorVersion == 5) {
            return minorVersion > 0 ? WV_XP : WV_2000;
        }
        return WV_NT4;
    default:
        return WV_UNKNOWN;
    }
}

extern "C" int ClassifyWindowsVersion(void) {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)  // GetVersionExA is deprecated, yet it is the report we classify.
#endif
    const BOOL queried = GetVersionExA(&info);
#if defined(_MSC_VER)
#pragma warning(pop)
#endif
    if (!queried) {
        return WV_UNKNOWN;
    }
    return ClassifyVersionNumbers(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

extern "C" int GetWindowsVersionCode(void) {
    int code = g_versionCode.load(std::memory_order_relaxed);
    if (code == WV_UNKNOWN) {
        code = ClassifyWindowsVersion();
        g_versionCode.store(code, std::memory_order_relaxed);
    }
    return code;
}

extern "C" int IsWindows2000OrLater(void) {
    return IsWindows2000OrLaterCode(GetWindowsVersionCode());
}

extern "C" int IsWindows2000OrLaterCode(int code) {
    switch (code) {
    case WV_2000:
    case WV_XP:
    case WV_VISTA:
    case WV_7:
        return 1;
    default:
        return 0;
    }
}

extern "C" int IsWindowsNtFamily(void) {
    const int code = GetWindowsVersionCode();
    return code == WV_NT4 || IsWindows2000OrLaterCode(code) ? 1 : 0;
}
