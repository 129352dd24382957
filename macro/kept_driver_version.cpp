// The driver's version kept with the identity of the file it was read from,
// so that the gate reads the version resource only when the file changed.

#include "macro/driver_gate.h"

namespace {

// What one attribute query tells of the file: enough to see a replaced or
// rewritten driver, except one of the same size given the same last-write
// time.
struct DriverFileIdentity {
    DWORD sizeHigh;
    DWORD sizeLow;
    FILETIME lastWrite;
};

struct KeptVersion {
    bool held;
    DriverFileIdentity identity;
    DWORD ms;
    DWORD ls;
};

// Read and written only under g_keptLock, so that a reader copies the whole
// record as one writer left it.
SRWLOCK g_keptLock = SRWLOCK_INIT;
KeptVersion g_kept = {};

bool QueryIdentity(const char* path, DriverFileIdentity* identity) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return false;
    }
    identity->sizeHigh = data.nFileSizeHigh;
    identity->sizeLow = data.nFileSizeLow;
    identity->lastWrite = data.ftLastWriteTime;
    return true;
}

bool SameIdentity(const DriverFileIdentity& a, const DriverFileIdentity& b) {
    return a.sizeHigh == b.sizeHigh && a.sizeLow == b.sizeLow &&
           a.lastWrite.dwHighDateTime == b.lastWrite.dwHighDateTime &&
           a.lastWrite.dwLowDateTime == b.lastWrite.dwLowDateTime;
}

KeptVersion LoadKept() {
    AcquireSRWLockShared(&g_keptLock);
    const KeptVersion kept = g_kept;
    ReleaseSRWLockShared(&g_keptLock);
    return kept;
}

void StoreKept(const DriverFileIdentity& identity, DWORD ms, DWORD ls) {
    AcquireSRWLockExclusive(&g_keptLock);
    g_kept.held = true;
    g_kept.identity = identity;
    g_kept.ms = ms;
    g_kept.ls = ls;
    ReleaseSRWLockExclusive(&g_keptLock);
}

bool Readable(DWORD ms, DWORD ls) {
    return !(ms == kUnreadableDriverVersion && ls == kUnreadableDriverVersion);
}

}  // namespace

void GetKeptOhci1394DriverVersion(DWORD* ms, DWORD* ls) {
    *ms = kUnreadableDriverVersion;
    *ls = kUnreadableDriverVersion;
    char path[kDriverPathChars] = {};
    if (!Ohci1394DriverPath(path)) {
        return;
    }
    DriverFileIdentity before = {};
    if (!QueryIdentity(path, &before)) {
        ReadFileVersionAt(path, ms, ls);
        return;
    }
    const KeptVersion kept = LoadKept();
    if (kept.held && SameIdentity(kept.identity, before)) {
        *ms = kept.ms;
        *ls = kept.ls;
        return;
    }
    ReadFileVersionAt(path, ms, ls);
    // Kept only when the file was the same before and after the read, so that
    // the version belongs to the identity it is kept with; a version that
    // could not be read is read again next time.
    DriverFileIdentity after = {};
    if (Readable(*ms, *ls) && QueryIdentity(path, &after) && SameIdentity(before, after)) {
        StoreKept(before, *ms, *ls);
    }
}
