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

// Reads the operating system's version and the stored minimum afresh on
// every call, and the driver's version through GetKeptOhci1394DriverVersion,
// so that a changed minimum or a replaced driver decides the next call.
// 1 allows, 0 refuses.
int Check1394DriverGate();

// Capacity of the driver's path, terminator included.
constexpr DWORD kDriverPathChars = 1024;

// The driver file, %windir%\system32\drivers\ohci1394.sys of the system
// itself: a 32-bit module under WoW64, whose system32 is redirected to
// SysWOW64, reaches it as %windir%\Sysnative\drivers\ohci1394.sys. Writes
// the path into `path` (kDriverPathChars); false, with `path` empty or cut
// but terminated, when it does not fit.
bool Ohci1394DriverPath(char* path);

// The file version of the file at `path` as the two halves of its fixed
// version record; both kUnreadableDriverVersion when it cannot be read.
void ReadFileVersionAt(const char* path, DWORD* ms, DWORD* ls);

// The driver's file version, read on every call; both halves
// kUnreadableDriverVersion when the version cannot be read.
void GetOhci1394DriverVersion(DWORD* ms, DWORD* ls);

// The driver's file version as GetOhci1394DriverVersion gives it, without
// reading the version resource while the file stays the same. The version is
// kept, process-wide, with the identity of the file it was read from (size
// and last-write time, from one attribute query); every call asks the file's
// identity and reads the version again when the identity differs from the
// kept one or cannot be had. A version is kept only when it could be read and
// the file's identity was the same before and after the read. A file replaced
// by one of the same size with the same last-write time (as a copy that keeps
// its source's time can be) cannot be told apart and keeps the version read
// before. Safe to call from several threads at once: each gets the version of
// one file, never the halves of two.
void GetKeptOhci1394DriverVersion(DWORD* ms, DWORD* ls);
