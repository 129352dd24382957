#pragma once
// Classification of the running Windows version, cached per process.

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WV_UNKNOWN (-1)
#define WV_NT4 1
#define WV_95 2
#define WV_WIN32S 3
#define WV_2000 4
#define WV_98 5
#define WV_ME 6
#define WV_XP 7
#define WV_VISTA 8
#define WV_7 9

// The code for a platform id (0 Win32s, 1 Windows 9x, 2 NT) and version.
int ClassifyVersionNumbers(DWORD platformId, DWORD majorVersion, DWORD minorVersion);

// Classifies the running system now, without the cache; WV_UNKNOWN when the
// system's version query fails.
int ClassifyWindowsVersion(void);

// The cached code; classifies on first use (and again while it is WV_UNKNOWN).
// Threads that use it first at the same time may each classify; they all
// store the same value.
int GetWindowsVersionCode(void);

// 1 on NT 5.0 or later (codes 4, 7, 8, 9), else 0.
int IsWindows2000OrLater(void);
// The same question for a given code.
int IsWindows2000OrLaterCode(int code);

// 1 on the NT family (codes 1, 4, 7, 8, 9), else 0.
int IsWindowsNtFamily(void);

#ifdef __cplusplus
}
#endif
