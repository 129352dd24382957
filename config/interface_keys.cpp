// The interface keys "INTF<n>" below the suite configuration key: whether one
// is present, the first free interface number and the board numbers in use.

#include <cstdio>

#include "config/registry_key.h"
#include "config/suite_settings.h"
#include "config/suite_tables.h"
#include "config/table_keys.h"

namespace {

// Interface numbers handed out: 0 to 296, then 300; 297 to 299 are kept back.
const int kLastBeforeGap = 296;
const int kAfterGap = 300;
// Interface keys whose board numbers count: INTF0 to INTF299.
const int kBoardNumberKeys = 300;

const char kBoardNumberValue[] = "Zantrel488BoardNumber";

int NextCandidate(int number) {
    return number == kLastBeforeGap ? kAfterGap : number + 1;
}

void FormatInterfaceName(char (&name)[SUITE_INTERFACE_NAME_CHARS], int number) {
    snprintf(name, sizeof name, "INTF%d", number);
}

LONG OpenForReading(const char* path, HKEY* key) {
    return OpenKey64(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key);
}

// Whether the interface key `interfaceName` opens as `open` asks; a key whose path is
// too long to name does not.
bool InterfaceKeyOpens(const char* interfaceName, setting_access::KeyOpener<char> open) {
    char path[setting_access::kSubkeyPathChars];
    if (!table_keys::ComposeTablePath(path, interfaceName)) {
        return false;
    }
    RegistryKey key;
    return open(path, key.Receive()) == ERROR_SUCCESS;
}

}  // namespace

int IsInterfaceKeyPresent(int number) {
    if (number < 0) {
        return 0;
    }
    char interfaceName[SUITE_INTERFACE_NAME_CHARS];
    FormatInterfaceName(interfaceName, number);
    return InterfaceKeyOpens(interfaceName, OpenForReading) ? 1 : 0;
}

int FindFreeInterfaceKey(char* name) {
    if (name == nullptr) {
        return 0;
    }
    for (int number = 0; number <= kAfterGap; number = NextCandidate(number)) {
        char interfaceName[SUITE_INTERFACE_NAME_CHARS];
        FormatInterfaceName(interfaceName, number);
        // Only an open for full access counts as taken: a key that does not
        // exist, may not be opened so, or has a path too long to name is free.
        if (!InterfaceKeyOpens(interfaceName, setting_access::OpenForFullAccess)) {
            bounded_text::Copy(name, SUITE_INTERFACE_NAME_CHARS, interfaceName);
            return 1;
        }
    }
    name[0] = 0;
    return 0;
}

void GetUsedBoardNumbers(int* used, int count) {
    if (used == nullptr || count <= 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        used[i] = 0;
    }
    for (int number = 0; number < kBoardNumberKeys; ++number) {
        char interfaceName[SUITE_INTERFACE_NAME_CHARS];
        FormatInterfaceName(interfaceName, number);
        const int board = ReadSuiteSubkeyInt(interfaceName, kBoardNumberValue, -1);
        if (board >= 0 && board < count) {
            used[board] = 1;
        }
    }
}
