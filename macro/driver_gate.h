#pragma once
// Whether the IEEE 1394 OHCI driver of the running system allows handing a
// register macro to the VISA library's native macro function.
//
// On Windows 98, Windows Me, and NT 5.0 or later below service pack 2, the
// driver's file version must meet the minimum held in the suite configuration
// value "1394VersionCheck". Everywhere else, and whenever an input cannot be
// read, the gate allows.

#include <windows.h>

#include <cstdint>

// Version of a driver that cannot be read: meets any minimum.
constexpr DWORD kUnreadableDriverVersion = 0xFFFFFFFF;

// Whether the system must have its driver checked, from its version code,
// major version and service pack (the latter two matter only on NT 5.0 and
// later).
bool DriverGateApplies(int versionCode, DWORD majorVersion, WORD servicePackMajor);

// Parses "a.b.c.d" as the standard "%u.%u.%u.%u" input rules do, stopping at
// the first character that does not fit; missing fields are 0. Forms the two
// halves of a file version: (a << 16 | b) and (c << 16 | d).
void ParseMinimumDriverVersion(const char* text, DWORD* ms, DWORD* ls);

// Whether the driver's version meets the minimum, compared as a version: the
// high halves first, the low halves only when the high halves are equal.
bool DriverMeetsMinimum(DWORD fileMS, DWORD fileLS, DWORD minimumMS, DWORD minimumLS);

// The gate's decision once its inputs have been read: the minimum text is
// null when the value could not be read.
int DecideDriverGate(const char* minimumText, DWORD fileMS, DWORD fileLS);

// Reads what it needs afresh on every call. 1 allows, 0 refuses.
int Check1394DriverGate();

// The file version of %windir%\system32\drivers\ohci1394.sys as the two
// halves of its fixed version record; both kUnreadableDriverVersion when the
// version cannot be read.
void GetOhci1394DriverVersion(DWORD* ms, DWORD* ls);
