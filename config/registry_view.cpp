// Key helpers that fix the registry view and the access mask for every
// caller. Each performs exactly one registry call and keeps no state.

#include "config/suite_registry.h"

namespace {

// Full access in the 64-bit view (0xF013F).
const REGSAM kFullAccess64 = KEY_ALL_ACCESS | KEY_WOW64_64KEY;
// Read access in the 32-bit view (0x20219).
const REGSAM kReadAccess32 = KEY_READ | KEY_WOW64_32KEY;

// The registry may clear the handle variable of a failed call; the caller's
// variable is written only when a key was really opened.
LONG Deliver(LONG status, HKEY opened, HKEY* key) {
    if (status == ERROR_SUCCESS) {
        *key = opened;
    }
    return status;
}

}  // namespace

REGSAM View64Access(REGSAM access) {
    return access | KEY_WOW64_64KEY;
}

REGSAM View32Access(REGSAM access) {
    return access | KEY_WOW64_32KEY;
}

// Every helper below refuses a missing handle variable with the status the
// registry itself gives for it, without calling the registry.

LONG OpenKey64(HKEY parent, const char* subkey, DWORD options, REGSAM access, HKEY* key) {
    // Kept for the callers' sake; the open always passes no options.
    (void)options;
    if (key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExA(parent, subkey, 0, View64Access(access), &opened);
    return Deliver(status, opened, key);
}

LONG OpenKeyFull64(HKEY parent, const char* subkey, HKEY* key) {
    if (key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExA(parent, subkey, 0, kFullAccess64, &opened);
    return Deliver(status, opened, key);
}

LONG OpenKeyRead32(HKEY parent, const char* subkey, HKEY* key) {
    if (key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExA(parent, subkey, 0, kReadAccess32, &opened);
    return Deliver(status, opened, key);
}

LONG CreateKeyFull64(HKEY parent, const char* subkey, HKEY* key) {
    if (key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG status = RegCreateKeyExA(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, kFullAccess64, nullptr,
                                  &opened, nullptr);
    return Deliver(status, opened, key);
}

LONG DeleteKey64(HKEY parent, const char* subkey) {
    // A 64-bit process deletes in its own, the 64-bit, view.
    return RegDeleteKeyA(parent, subkey);
}

LONG OpenKeyFull64W(HKEY parent, const wchar_t* subkey, HKEY* key) {
    if (key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExW(parent, subkey, 0, kFullAccess64, &opened);
    return Deliver(status, opened, key);
}

LONG CreateKeyFull64W(HKEY parent, const wchar_t* subkey, HKEY* key) {
    if (key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    LONG status = RegCreateKeyExW(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, kFullAccess64, nullptr,
                                  &opened, nullptr);
    return Deliver(status, opened, key);
}
