#pragma once
// Registry view helpers and the suite configuration key.
//
// The suite's keys live below HKEY_LOCAL_MACHINE in the 64-bit registry view.
// Helpers that open or create a key fill *key on success only; the caller
// then owns the handle and closes it with RegCloseKey. Results are registry
// status codes (ERROR_SUCCESS on success).

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// The mask with KEY_WOW64_64KEY / KEY_WOW64_32KEY added.
REGSAM View64Access(REGSAM access);
REGSAM View32Access(REGSAM access);

// Opens an existing key with the caller's mask in the 64-bit view. `options`
// is accepted for compatibility and not used.
LONG OpenKey64(HKEY parent, const char* subkey, DWORD options, REGSAM access, HKEY* key);
// Opens an existing key for full access in the 64-bit view.
LONG OpenKeyFull64(HKEY parent, const char* subkey, HKEY* key);
// Opens an existing key for reading in the 32-bit view.
LONG OpenKeyRead32(HKEY parent, const char* subkey, HKEY* key);
// Opens a key for full access in the 64-bit view, creating it and any
// missing keys on its path.
LONG CreateKeyFull64(HKEY parent, const char* subkey, HKEY* key);
// Deletes a key that has no subkeys, in the 64-bit view.
LONG DeleteKey64(HKEY parent, const char* subkey);
LONG OpenKeyFull64W(HKEY parent, const wchar_t* subkey, HKEY* key);
LONG CreateKeyFull64W(HKEY parent, const wchar_t* subkey, HKEY* key);

// Length of the identity name buffers, terminator included.
#define SUITE_NAME_CHARS 1024

// Resolves the suite identity. A non-empty text in a given buffer is a
// preferred name; on return each given buffer (either may be null) holds the
// name in force. Returns 0 when the identity was found or stored, 1 when a
// preferred name differs from it, else the status of creating the identity
// key.
LONG ResolveSuiteIdentity(char* mfgName, char* keyName);
LONG ResolveSuiteIdentityW(wchar_t* mfgName, wchar_t* keyName);
// ResolveSuiteIdentity with no preferred names.
LONG GetSuiteIdentity(char* mfgName, char* keyName);
LONG GetSuiteIdentityW(wchar_t* mfgName, wchar_t* keyName);

// The names in force, in process-wide buffers rewritten on every call.
const char* GetSuiteMfgName(void);
const char* GetSuiteKeyName(void);

// "SOFTWARE\<MfgName>\<KeyName>\CurrentVersion", fixed by the first call of
// the process.
const char* GetSuiteConfigKeyPath(void);
const wchar_t* GetSuiteConfigKeyPathW(void);

// "SOFTWARE\Valcorien\BEXL\CurrentVersion" when that key exists and the
// suite does not already run under the legacy identity, else null.
const char* GetLegacyConfigKeyPath(void);

#ifdef __cplusplus
}
#endif
