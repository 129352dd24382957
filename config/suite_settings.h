#pragma once
// Typed and named settings of the suite.
//
// Settings are registry values of the suite configuration key
// (GetSuiteConfigKeyPath in config/suite_registry.h) or of its subkeys,
// below HKEY_LOCAL_MACHINE in the 64-bit registry view. Every operation opens
// its key, does its read or write and closes the key again; no handle is kept
// between calls. Nothing here allocates memory, logs, or reports why it
// failed: readers answer with the caller's default, writers with 0.
//
// Who may call what: a reader that opens its key for querying only
// (ReadSuiteInt, ReadSuiteString, ReadSuiteSubkeyInt, and the named getters
// built on ReadSuiteInt, and GetSuiteVersionText) reads the stored values for
// every user. A reader that opens its key for full access (ReadSuiteNumber,
// ReadSuiteSubkeyIntW, ReadSuiteSubkeyString, ReadSuiteSubkeyStringW and the
// direct getters named below) gives a caller without write rights on the key
// its default. Writers and setters store nothing for such a caller.
//
// Narrow texts are in the ANSI code page; the operations whose names end in W
// take UTF-16 texts. All operations may be called from several threads at
// once; none makes a read-modify-write of a setting atomic.

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Typed setting access
// ---------------------------------------------------------------------------

// Integer readers. Each returns the stored value converted to a signed 32-bit
// number, or `defaultValue` when the key cannot be opened (with the access
// it asks for), a name is null, the value is missing or cannot be read, or
// its data does not fit the reader's value buffer (16 bytes for the narrow
// readers, 32 bytes = 16 UTF-16 units for the wide one).
//
// Conversion by the value's registry type:
//   REG_SZ      base-10 number: leading white space and one sign accepted,
//               digits up to the first non-digit; no digit gives 0, a number
//               beyond the 32-bit range gives the nearest limit. The text
//               ends at its terminator or at the end of the value buffer, so
//               at most 15 characters and a terminator are read (16 without
//               one). REG_SZ data is parsed within the bytes read.
//   REG_DWORD   the stored 32 bits, taken as signed.
//   REG_BINARY  the first byte, 0 to 255 (0 for an empty value).
//   other types the default.
// Only ReadSuiteInt understands the words "True" (1) and "False" (0), in any
// case, as the whole text.

// A value of the suite configuration key, opened for querying only: every
// user reads the stored value.
int ReadSuiteInt(const char* valueName, int defaultValue);
// The same value as a number only (no "True"/"False"); opened for full
// access, so a caller without write rights gets the default. The key path is
// used from a 128-character copy: a path of more than 127 characters gives
// the default.
int ReadSuiteNumber(const char* valueName, int defaultValue);
// A value of the subkey `subkeyName` (may hold backslashes) of the suite
// configuration key, number only, opened for querying only. The composed
// path "<key path>\<subkeyName>" must fit 128 characters with its
// terminator; a longer one gives the default.
int ReadSuiteSubkeyInt(const char* subkeyName, const char* valueName, int defaultValue);
// UTF-16 twin of ReadSuiteSubkeyInt, opened for full access (a caller
// without write rights gets the default); 128 UTF-16 units for the path.
int ReadSuiteSubkeyIntW(const wchar_t* subkeyName, const wchar_t* valueName, int defaultValue);

// Text readers. Each fills `buffer` (room for `capacity` characters: bytes
// for the narrow readers, UTF-16 units for the wide one) and returns a count:
//   - a stored value that fits, with its terminator, into the buffer: the
//     size of the stored data as the registry reports it (bytes, or bytes / 2
//     for the wide reader), so a text of 4 characters stored with its
//     terminator gives 5 and an empty text gives 1. The type is not checked:
//     data of any type is delivered as it is, and always ends terminated
//     within the buffer; stored data without a terminator ends where the
//     data ends.
//   - otherwise (key cannot be opened, value missing, data too large for the
//     buffer, including data that fills it exactly without a terminator, or a
//     subkey path beyond 128 characters): `defaultText` is copied into the
//     buffer (cut to capacity - 1 characters if it does not fit) and the
//     length in characters of the text now in the buffer is returned.
//   - 0 with the buffer untouched when a name, `defaultText` or `buffer` is
//     null, or `capacity` is 0.
// A count of 0 therefore means that the default was used and was empty.

// A value of the suite configuration key, opened for querying only.
int ReadSuiteString(const char* valueName, const char* defaultText, char* buffer, DWORD capacity);
// A value of a subkey, opened for full access (a caller without write rights
// gets the default).
int ReadSuiteSubkeyString(const char* subkeyName, const char* valueName, const char* defaultText, char* buffer,
                          DWORD capacity);
// UTF-16 twin of ReadSuiteSubkeyString; `capacity` and the count in UTF-16
// units.
int ReadSuiteSubkeyStringW(const wchar_t* subkeyName, const wchar_t* valueName, const wchar_t* defaultText,
                           wchar_t* buffer, DWORD capacity);

// Writers. Each returns 1 when the value was stored (or deleted) and 0 when
// not: the key cannot be opened for full access, a name is null, or the set
// or delete failed. Deleting a value that does not exist fails (0). A failed
// write leaves the registry as it was, except that a subkey writer has
// already created a missing subkey.

// Stores `text` as REG_SZ with its terminator in the suite configuration
// key; a null `text` deletes the value.
int WriteSuiteString(const char* valueName, const char* text);
// Stores the integer as its decimal text ("%d": -5 becomes "-5").
int WriteSuiteInt(const char* valueName, int value);
// Stores "True" for any non-zero flag, "False" for 0.
int WriteSuiteBool(const char* valueName, int flag);
// Stores `size` bytes of `data` with the registry type `type`, as given; a
// null `data` deletes the value.
int WriteSuiteValue(const char* valueName, DWORD type, const void* data, DWORD size);
// As WriteSuiteString, in the subkey `subkeyName` of the suite configuration
// key, which is created (with any missing keys on its path) when missing. An
// empty or null subkey name stores nothing (0, no registry call).
int WriteSuiteSubkeyString(const char* subkeyName, const char* valueName, const char* text);
// As WriteSuiteValue, in a subkey created when missing; an empty or null
// subkey name stores nothing.
int WriteSuiteSubkeyValue(const char* subkeyName, const char* valueName, DWORD type, const void* data, DWORD size);

// Raw readers: a value as stored, its registry type and its bytes, so that a
// caller can tell the type a value really has and put a value back exactly
// as it was with WriteSuiteValue / WriteSuiteSubkeyValue. The key is opened
// for querying only, so every user reads the stored value. On entry *size is
// the capacity of `data` in bytes (`data` may be null to ask for the size);
// on success it is the value's byte count and *type (a null `type` is
// allowed) its registry type. Texts come in the ANSI code page, as the narrow
// registry calls give them. Returns the registry status: 0 when read,
// ERROR_FILE_NOT_FOUND when the key or the value does not exist,
// ERROR_MORE_DATA with the needed size in *size when the data does not fit,
// ERROR_INVALID_PARAMETER for a null name or size (and for an empty or null
// subkey name), without a registry call.
LONG ReadSuiteValue(const char* valueName, DWORD* type, void* data, DWORD* size);
LONG ReadSuiteSubkeyValue(const char* subkeyName, const char* valueName, DWORD* type, void* data, DWORD* size);

// ---------------------------------------------------------------------------
// Named suite settings
// ---------------------------------------------------------------------------

// Settings read through ReadSuiteInt, so every user reads the stored value;
// the stored form is any integer form above (booleans also "True"/"False").
// Setters return 1 when stored, 0 when not, as the writers above.

// "Gpib32Status", default 99; stored as decimal text.
int GetGpib32Status(void);
int SetGpib32Status(int value);
// "Gpib32StatusSysWow64", default 99; stored as decimal text.
int GetGpib32StatusSysWow64(void);
int SetGpib32StatusSysWow64(int value);
// "Zantrel488Enabled", default 0; stored as "True" or "False".
int GetZantrel488Enabled(void);
int SetZantrel488Enabled(int flag);
// "Zantrel488Warning", default 0; read only.
int GetZantrel488Warning(void);
// "UseLegacyPxiInstrFormat", default 1; stored as decimal text.
int GetUseLegacyPxiInstrFormat(void);
int SetUseLegacyPxiInstrFormat(int value);
// "IOControlHidden", default 0; stored as decimal text.
int GetIOControlHidden(void);
int SetIOControlHidden(int value);
// "InstallLevel", default 256; read only.
int GetInstallLevel(void);

// Direct 32-bit values. The getters open their key for full access and read
// up to 4 bytes of the value, of any type, as a little-endian number
// (shorter data fills the low bytes: a REG_SZ "1" gives 49). They return 0
// when the key cannot be opened (so always 0 for a caller without write
// rights) or the value cannot be read. The setters store REG_DWORD and
// return the registry status: 0 when stored, otherwise the status of the
// open or of the write. A "VISAInfo" path that does not fit 1024 characters
// opens nothing: the getters give 0 and the setters ERROR_FILE_NOT_FOUND.

// "RmDialogHidden" in the suite configuration key.
DWORD GetRmDialogHidden(void);
LONG SetRmDialogHidden(DWORD value);
// "DefaultLockWait" in the subkey "VISAInfo", which is never created: without
// it the setter stores nothing and returns the open's status.
DWORD GetDefaultLockWait(void);
LONG SetDefaultLockWait(DWORD value);
// "TessalineVisaPresent" in the suite configuration key. When it cannot be
// read, the getter takes the older value "VLVisaPresent" instead (1 when
// that is missing too), deletes the older value and stores the result as
// "TessalineVisaPresent", so that a caller with write rights moves the
// setting over once. The setter deletes "VLVisaPresent" as well.
DWORD GetTessalineVisaPresent(void);
LONG SetTessalineVisaPresent(DWORD value);

// VISA logging mode, "Logging" in the subkey "VISAInfo", stored as the word
// "OFF", "ODS" or "BEXL".
typedef int VisaLoggingMode;
#define VISA_LOGGING_OFF 0
#define VISA_LOGGING_ODS 1
#define VISA_LOGGING_BEXL 2
// The stored word compared ignoring case: "BEXL" gives VISA_LOGGING_BEXL,
// "ODS" VISA_LOGGING_ODS, anything else, a word of more than 80 characters,
// a missing value or key, or a caller without write rights VISA_LOGGING_OFF.
VisaLoggingMode GetVisaLogging(void);
// Stores the word of `mode` as REG_SZ; any mode other than the three above
// stores "OFF". "VISAInfo" is never created. Returns the registry status as
// the direct setters above do.
LONG SetVisaLogging(VisaLoggingMode mode);

// "AutoStartIOServer": the stored one-character text, or "0" when the key
// cannot be opened for full access, the value is missing or holds more than
// one character. The text is held in a buffer of the library that every call
// rewrites: copy the character before the next call. Never null.
const char* GetAutoStartIOServer(void);

// "IoControlStartupTimeoutMilliseconds", stored as decimal text: the stored
// number when it is above 0, else `defaultMilliseconds`. The key is opened
// for full access (a caller without write rights gets the default).
int GetIoControlStartupTimeout(int defaultMilliseconds);
// "NkoStartupTimeoutMilliseconds" through ReadSuiteNumber: any integer form,
// 0 and negative values returned as stored; the default when it cannot be
// read (also for a caller without write rights).
int GetNkoStartupTimeout(int defaultMilliseconds);

// "<CurrentVersion> <CustomBuild>" from the key
// HKLM\SOFTWARE\Zantrel\Tessaline Suite\CurrentVersion (the same for every
// suite identity), opened for reading, so every user reads it. A missing
// value counts as an empty text (both missing give a single blank); together
// too long, the text is cut to 1023 characters. Fixed by the first call that
// can open the key and held for the life of the process; until then the empty
// text, and the next call tries again. Concurrent first callers all receive
// the same, complete text. Never null; the caller neither frees nor changes
// it.
const char* GetSuiteVersionText(void);

#ifdef __cplusplus
}
#endif
