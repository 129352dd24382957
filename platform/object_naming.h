#pragma once
// Names and security attributes of kernel objects shared between processes.

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// "Global\" on Windows 2000 and later, else "".
const char* GetGlobalObjectPrefix(void);

// "Local\" on Windows 2000 and later, else "".
const char* GetLocalObjectPrefix(void);

// Writes the global (non-zero `global`) or local prefix and then `name` into
// `dst`, cut to capacity - 1 characters and terminated; nothing is written
// after the terminator. The prefix comes first, so a buffer too small for it
// gets part of the prefix and none of the name. Returns dst; null when name
// or dst is null or capacity is below 1 (dst is then not touched).
char* BuildObjectName(int global, const char* name, char* dst, int capacity);

// Process-wide attributes under which an object can be shared by all users:
// Everyone gets generic read, write and execute, SYSTEM and Administrators
// full access; handles are inheritable. Built once per process and never
// freed; safe to call from several threads at once, and no caller sees the
// record before it is complete. Null outside the NT family or when the
// descriptor cannot be built (a later call tries again).
SECURITY_ATTRIBUTES* GetSharedSecurityAttributes(void);

// 1: this library is a 64-bit module and so runs on a 64-bit system; the
// system is not asked.
int IsWindows64Bit(void);

#ifdef __cplusplus
}
#endif
