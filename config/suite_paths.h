#pragma once
// Installation paths of the frameworks the suite works with, of the suite
// itself, and detection of other vendors' instrument software.
//
// Every lookup takes no arguments and is answered once per process: the first
// call reads one registry value below HKEY_LOCAL_MACHINE (or one shell
// folder) and every later call returns the held answer at once, without
// touching the registry. A value created, changed or removed after the first
// call is not seen until the next process. Concurrent first calls all receive
// the same, complete answer.
//
// Text answers are narrow (ANSI code page), never null, and point into a
// buffer the library owns and never writes again once the answer is held:
// the caller reads and never frees them. Data of any registry type is taken
// as the text as stored; environment references are not expanded. A value
// that cannot be read (absent, larger than 1024 bytes, filling all 1024 bytes
// without a terminator, access refused) gives the lookup's default answer,
// and that default is held like a value that was read.
//
// "Default view" lookups read the 64-bit registry view with the rights the
// key grants: the 64-bit library opens their key with RegOpenKeyA, the 32-bit
// library with RegOpenKeyExA, MAXIMUM_ALLOWED and KEY_WOW64_64KEY, so that
// both give the same answers. The lookups ending in 32 read the 32-bit view
// (KEY_READ), where 32-bit installers record their settings. The two of a
// pair hold their answers independently.

#ifdef __cplusplus
extern "C" {
#endif

// Capacity of the text answers, terminator included.
#define SUITE_PATH_CHARS 1024
// Capacity of the answer of GetBexlIniPath, terminator included.
#define SUITE_INI_PATH_CHARS 256

// Framework directories; "." when the key or the value cannot be read.
// VXIPNP key: SOFTWARE\VXIPNP_Alliance\VXIPNP\CurrentVersion.
const char* GetVxipnpPath(void);            // VXIPNP key, "VXIPNPPATH"
const char* GetVxipnpPath32(void);          // the same, 32-bit view
const char* GetIviStandardRootDir(void);    // SOFTWARE\IVI, "IviStandardRootDir"
const char* GetIviStandardRootDir32(void);  // the same, 32-bit view
const char* GetFrameworkPath(void);         // VXIPNP key, "FrameworkPath"
// SOFTWARE\Microsoft\Windows\CurrentVersion, "CommonFilesDir".
const char* GetCommonFilesDir(void);

// Long-name twins: "." when the VXIPNP key cannot be opened, the answer of
// the short lookup (which then holds it as well) when only the long value
// cannot be read.
const char* GetLongVxipnpPath(void);      // "LongVXIPNPPATH", else GetVxipnpPath
const char* GetLongFrameworkPath(void);   // "LongFrameworkPath", else GetFrameworkPath

// The suite's base directory, "BaseDir" of the suite configuration key
// (GetSuiteConfigKeyPath); "." when the key or the value cannot be read.
const char* GetSuiteBaseDir(void);
const char* GetSuiteBaseDir32(void);  // the same path, 32-bit view
// "LongBaseDir" of the suite configuration key: "." when the key cannot be
// opened, the answer of GetSuiteBaseDir when only the value cannot be read.
const char* GetSuiteLongBaseDir(void);
// The 32-bit-view twin: opened in the 32-bit view, falling back to
// GetSuiteBaseDir32.
const char* GetSuiteLongBaseDir32(void);

// Other vendors' software, looked for in the 64-bit view with full access:
// a key that exists but may not be opened for full access counts as not
// installed. The empty text means not installed.
// SOFTWARE\National Instruments\NI-VXI For Win32, "NIVXIPATH".
const char* GetNiVxiPath(void);
// SOFTWARE\National Instruments\T&M Explorer, "InstDir".
const char* GetTmExplorerDir(void);
// 1 when SOFTWARE\National Instruments\NI-VISA for Windows 95/NT opens,
// else 0; no value is read.
int IsNiVisaInstalled(void);

// The machine-wide application data folder (CSIDL_COMMON_APPDATA) followed
// by "\Zantrel\Zantrel Tessaline\VXI". Held only after the shell has supplied
// the folder: while it cannot, the answer is the empty text and the next call
// asks the shell again.
const char* GetSharedVxiDataDir(void);

// GetSuiteBaseDir followed by "\BEXL.INI" (a base directory ending in "\"
// gives a doubled separator). The empty text when that does not fit in
// SUITE_INI_PATH_CHARS: a cut path would name another file.
const char* GetBexlIniPath(void);

#ifdef __cplusplus
}
#endif
