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

// 1 when Windows is 64-bit, else 0. The 64-bit library answers 1 without
// asking the system (it runs only on 64-bit Windows); the 32-bit library
// answers 1 when its process runs under WoW64, 0 on 32-bit Windows or when
// the system cannot tell.
int IsWindows64Bit(void);

#ifdef __cplusplus
}
#endif
