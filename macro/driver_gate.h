#pragma once
// Whether the IEEE 1394 OHCI driver of the running system allows handing a
// register macro to the VISA library's native macro function.
//
// On Windows 98, Windows Me, and NT 5.0 or later below service pack 2, the
// driver's file version must meet the minimum held in the suite configuration
// value "1394VersionCheck". Everywhere else, and whenever an input cannot be
// read, the gate allows. The delegated path decides by inputs the gate keeps
// for 100 ms (CheckKept1394DriverGate).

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
// halves of a file version: (a << 16 | b) and (c << 16 | d). The product's
// one reading of a version text (ReadVersionText), which the tools use too.
void ParseMinimumDriverVersion(const char* text, DWORD* ms, DWORD* ls);

// Whether the driver's version meets the minimum, compared as a version: the
// high halves first, the low halves only when the high halves are equal.
bool DriverMeetsMinimum(DWORD fileMS, DWORD fileLS, DWORD minimumMS, DWORD minimumLS);

// What the gate decides by, from one reading of its inputs.
struct DriverGateInputs {
    // The system is one whose driver is checked (false also when the system
    // cannot tell its service pack).
    bool applies;
    // "1394VersionCheck" could be read; the minimum's halves as parsed from it.
    bool minimumRead;
    DWORD minimumMS;
    DWORD minimumLS;
    // The driver's version; kUnreadableDriverVersion when it cannot be read.
    DWORD fileMS;
    DWORD fileLS;
};

// The gate's decision from one reading: 1 allows, 0 refuses.
int DecideDriverGate(const DriverGateInputs& inputs);

// Reads the gate's inputs afresh: the system's version, then (only where the
// gate applies) the stored minimum and the driver's version through
// GetKeptOhci1394DriverVersion. The first reading where the gate applies
// resolves the suite identity.
DriverGateInputs ReadDriverGateInputs();

// Reads the operating system's version and the stored minimum afresh on
// every call, and the driver's version through GetKeptOhci1394DriverVersion,
// so that a changed minimum or a replaced driver decides the next call.
// 1 allows, 0 refuses. Keeps nothing of its own.
int Check1394DriverGate();

// How long a reading of the gate's inputs decides before the gate reads them
// again.
constexpr DWORD kDriverGateInputsKeptMilliseconds = 100;

// The clock the kept reading is aged by: GetTickCount's milliseconds, which
// wrap every 49.7 days; ages are taken as differences modulo 2^32, which
// stay right across the wrap. It is the gate's own import: the macro
// interpreter's waits read another clock, so that a test can move the gate's
// time without stopping theirs.
DWORD DriverGateClockMilliseconds();

// Whether a reading taken at tick `readAt` still decides at tick `now` (the
// gate's clock): when `now - readAt`, modulo 2^32, is below the kept time. A
// clock that went back makes the reading stale. (A reading left untouched
// for a whole multiple of 49.7 days would pass for young again for as long
// as the kept time; any call in between reads anew.)
bool KeptReadingIsCurrent(DWORD readAt, DWORD now);

// The kept reading: whether one is kept, the gate's clock when it began, and
// the inputs it found.
struct KeptDriverGateReading {
    bool held;
    DWORD readAt;
    DriverGateInputs inputs;
};

// A copy of the kept reading, as one writer left it: never the fields of two
// readings. Takes no lock unless a writer is at work.
KeptDriverGateReading LoadKeptDriverGateReading();

// Keeps `inputs`, read at tick `readAt`, unless a reading that began later is
// kept already: of two threads that read at the same time, the slower must
// not put back the older reading.
void KeepDriverGateReading(DWORD readAt, const DriverGateInputs& inputs);

// The inputs the delegated path decides by: the last reading of the process
// while it is younger than kDriverGateInputsKeptMilliseconds on the gate's
// clock, otherwise a new reading, which then becomes the kept one.
// A reading that found nothing (key absent, value unreadable, no driver) is
// kept like any other. So a changed "1394VersionCheck", a removed minimum or
// a replaced driver decides within 100 ms, without restarting the client,
// rather than on the very next call, and a client that polls with short
// macros does not pay the registry and file accesses on every call. Threads
// that find the kept reading stale may read at the same time; the reading
// that began last stays kept. Every caller gets one whole reading, never the
// fields of two. Of the public operations, only this one (and
// CheckKept1394DriverGate) keeps the gate's inputs; Check1394DriverGate reads
// afresh on every call and GetOhci1394DriverVersion keeps nothing.
DriverGateInputs KeptDriverGateInputs();

// The gate as the delegated path uses it: DecideDriverGate of
// KeptDriverGateInputs(). 1 allows, 0 refuses.
int CheckKept1394DriverGate();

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

// The driver's file version, read on every call (nothing kept); both halves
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
