// Key helpers that fix the registry view and the access mask for every
// caller. Each performs exactly one registry call and keeps no state.

#include "config/suite_registry.h"
#include "platform/module_bitness.h"

namespace {

// Full access in the 64-bit view (0xF013F).
const REGSAM kFullAccess64 = KEY_ALL_ACCESS | KEY_WOW64_64KEY;
// Read access in the 32-bit view (0x20219).
const REGSAM kReadAccess32 = KEY_READ | KEY_WOW64_32KEY;

// Runs one open or create call into a local handle and writes the caller's
// variable only when a key was really opened (the registry may clear the
// variable of a failed call). A missing variable is refused with the status
// the registry itself gives for it, without calling the registry.
template <typename RegistryCall>
LONG OpenInto(HKEY* key, RegistryCall call) {
    if (key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    const LONG status = call(&opened);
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

LONG OpenKey64(HKEY parent, const char* subkey, DWORD options, REGSAM access, HKEY* key) {
    // Kept for the callers' sake; the open always passes no options.
    (void)options;
    return OpenInto(key, [&](HKEY* opened) { return RegOpenKeyExA(parent, subkey, 0, View64Access(access), opened); });
}

LONG OpenKeyFull64(HKEY parent, const char* subkey, HKEY* key) {
    return OpenInto(key, [&](HKEY* opened) { return RegOpenKeyExA(parent, subkey, 0, kFullAccess64, opened); });
}

LONG OpenKeyRead32(HKEY parent, const char* subkey, HKEY* key) {
    return OpenInto(key, [&](HKEY* opened) { return RegOpenKeyExA(parent, subkey, 0, kReadAccess32, opened); });
}

LONG CreateKeyFull64(HKEY parent, const char* subkey, HKEY* key) {
    return OpenInto(key, [&](HKEY* opened) {
        return RegCreateKeyExA(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, kFullAccess64, nullptr, opened,
                               nullptr);
    });
}

LONG DeleteKey64(HKEY parent, const char* subkey) {
    // The plain delete acts on the module's own view; a 32-bit module names
    // the 64-bit view, as its opens do.
    if (kOwnRegistryViewIs64Bit) {
        return RegDeleteKeyA(parent, subkey);
    }
    return RegDeleteKeyExA(parent, subkey, KEY_WOW64_64KEY, 0);
}

LONG OpenKeyFull64W(HKEY parent, const wchar_t* subkey, HKEY* key) {
    return OpenInto(key, [&](HKEY* opened) { return RegOpenKeyExW(parent, subkey, 0, kFullAccess64, opened); });
}

LONG CreateKeyFull64W(HKEY parent, const wchar_t* subkey, HKEY* key) {
    return OpenInto(key, [&](HKEY* opened) {
        return RegCreateKeyExW(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, kFullAccess64, nullptr, opened,
                               nullptr);
    });
}
