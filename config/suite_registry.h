#pragma once
// Registry view helpers and the suite configuration key.
//
// The suite's keys live below HKEY_LOCAL_MACHINE in the 64-bit registry view,
// for the 64-bit and the 32-bit library alike.
// Helpers that open or create a key fill *key on success only; the caller
// then owns the handle and closes it with RegCloseKey (RegistryKey in
// config/registry_key.h does so). A null `key` is refused with
// ERROR_INVALID_PARAMETER. Results are registry status codes (ERROR_SUCCESS
// on success), passed on as the registry gave them. The helpers keep no
// state and may be called from any thread.

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// The mask with KEY_WOW64_64KEY / KEY_WOW64_32KEY added.
REGSAM View64Access(REGSAM access);
REGSAM View32Access(REGSAM access);

// Opens an existing key with the caller's mask in the 64-bit view. `options`
// is accepted for compatibility and not used: the open passes none.
LONG OpenKey64(HKEY parent, const char* subkey, DWORD options, REGSAM access, HKEY* key);
// Opens an existing key for full access in the 64-bit view (0xF013F): a
// caller without write rights on the key gets ERROR_ACCESS_DENIED.
LONG OpenKeyFull64(HKEY parent, const char* subkey, HKEY* key);
// Opens an existing key for reading in the 32-bit view (0x20219).
LONG OpenKeyRead32(HKEY parent, const char* subkey, HKEY* key);
// Opens a key for full access in the 64-bit view, creating it and any
// missing keys on its path (non-volatile, no class, default security).
// An existing key is opened with its values untouched.
LONG CreateKeyFull64(HKEY parent, const char* subkey, HKEY* key);
// Deletes a key that has no subkeys, in the 64-bit view; a key with
// subkeys is left in place and the call fails. The 64-bit library calls
// RegDeleteKeyA (its own view is the 64-bit one), the 32-bit library
// RegDeleteKeyExA with KEY_WOW64_64KEY.
LONG DeleteKey64(HKEY parent, const char* subkey);
// UTF-16 twins of OpenKeyFull64 and CreateKeyFull64.
LONG OpenKeyFull64W(HKEY parent, const wchar_t* subkey, HKEY* key);
LONG CreateKeyFull64W(HKEY parent, const wchar_t* subkey, HKEY* key);

// Length of the identity name buffers, terminator included.
#define SUITE_NAME_CHARS 1024

// Resolves the suite identity, stored as "MfgName" and "KeyName" in
// HKLM\SOFTWARE\Zantrel\Tessaline. Without a complete stored identity it is
// Valcorien/BEXL when HKLM\SOFTWARE\Valcorien\BEXL opens, else the preferred
// names or Zantrel/Tessaline, and is stored when the caller may create the
// identity key. Both keys are opened for full access, so a caller without
// write rights sees neither.
//
// A non-empty text in a given buffer is a preferred name (one without a
// terminator in its SUITE_NAME_CHARS characters counts as none); on return
// each given buffer (either may be null) holds the name in force. Names are
// compared ignoring the case of ASCII letters. A stored name that cannot be
// read, or does not fit its buffer with the terminator, counts as empty.
// Returns 0 when the identity was found or stored, 1 when a preferred name
// differs from it (nothing is written then), else the status of creating the
// identity key, e.g. ERROR_ACCESS_DENIED. The names are delivered in every
// case.
LONG ResolveSuiteIdentity(char* mfgName, char* keyName);
LONG ResolveSuiteIdentityW(wchar_t* mfgName, wchar_t* keyName);
// ResolveSuiteIdentity with no preferred names.
LONG GetSuiteIdentity(char* mfgName, char* keyName);
LONG GetSuiteIdentityW(wchar_t* mfgName, wchar_t* keyName);

// The names in force, resolved on every call into process-wide buffers that
// each call rewrites: copy the text before the next call.
const char* GetSuiteMfgName(void);
const char* GetSuiteKeyName(void);

// "SOFTWARE\<MfgName>\<KeyName>\CurrentVersion" below HKEY_LOCAL_MACHINE,
// formed by the first call of the process from the identity then resolved
// (stored or not) and never changed afterwards; the narrow and the wide path
// are formed independently. Concurrent first calls all receive the same,
// complete path. Never null. Names too long together for the 1024-character
// path give a path cut at its end, which names no key.
const char* GetSuiteConfigKeyPath(void);
const wchar_t* GetSuiteConfigKeyPathW(void);

// Whether the suite configuration key (null `subkeyName`) or one of its
// subkeys (a path relative to it) exists and may be written by this caller,
// in the 64-bit view:
//   SUITE_KEY_ABSENT     the key does not exist or cannot be opened for any
//                        reason but a refused access (also for an empty
//                        subkey name, and for a path too long for 1024
//                        characters, which names no key)
//   SUITE_KEY_READ_ONLY  it exists, and this caller may not open it for the
//                        full access that the suite's writers ask for, or
//                        this caller's token cannot be had to tell
//   SUITE_KEY_WRITABLE   it exists, and the suite's writers may write it
// The key is opened for READ_CONTROL only and its security descriptor is
// checked against the caller's token (the thread's when it impersonates):
// nothing is opened for writing and nothing is created, and no heap memory is
// taken unless the descriptor exceeds 4 KiB. A caller about to
// write into a missing subkey asks about its parent, where the writers
// create it.
#define SUITE_KEY_ABSENT 0
#define SUITE_KEY_READ_ONLY 1
#define SUITE_KEY_WRITABLE 2
int GetSuiteKeyAccess(const char* subkeyName);

// "SOFTWARE\Valcorien\BEXL\CurrentVersion" when that key exists and the
// suite does not already run under the legacy identity, else null.
const char* GetLegacyConfigKeyPath(void);

#ifdef __cplusplus
}
#endif
