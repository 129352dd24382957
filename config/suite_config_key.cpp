// The path of the suite configuration key, fixed by the first request of the
// process, and the path of the older installation's configuration key.

#include "common/one_time_init.h"
#include "config/bounded_text.h"
#include "config/registry_key.h"
#include "config/suite_keys.h"
#include "config/suite_registry.h"

namespace {

const size_t kPathChars = 1024;

// Forms "SOFTWARE\<mfgName>\<keyName>\CurrentVersion".
//
// Two names longer together than the buffer allows (more than 998
// characters) are cut at the end of the buffer, terminated. No key can have
// such a path: a key name holds at most 255 characters, and one of the two
// names keeps at least 500 of its characters in the cut path (in UTF-16 and
// in any single-byte code page). Every open and create of the cut path
// therefore fails, as those of the whole path would, so the readers below it
// give their defaults and the writers store nothing; the cut path never
// names some other key.
template <typename Text>
void FormatConfigKeyPath(typename Text::Char* path, const typename Text::Char* mfgName,
                         const typename Text::Char* keyName) {
    size_t length = 0;
    path[0] = 0;
    bounded_text::Append(path, kPathChars, &length, Text::kPathRoot);
    bounded_text::Append(path, kPathChars, &length, mfgName);
    bounded_text::Append(path, kPathChars, &length, Text::kPathSeparator);
    bounded_text::Append(path, kPathChars, &length, keyName);
    bounded_text::Append(path, kPathChars, &length, Text::kPathLeaf);
}

// Each path is filled once, under the lock of its one-time initialisation,
// and published only when complete: concurrent first callers wait for it and
// all receive the same buffer with the whole text.
template <typename Text>
struct ConfigKeyPath {
    OneTimeInit once;
    typename Text::Char text[kPathChars];
};

ConfigKeyPath<NarrowRegistryText> g_narrowPath = {ONE_TIME_INIT_STATIC, {}};
ConfigKeyPath<WideRegistryText> g_widePath = {ONE_TIME_INIT_STATIC, {}};

// The path is formed from whatever identity was resolved, stored or not, and
// counts as filled in any case.
bool FillNarrowPath(void*) {
    char mfgName[SUITE_NAME_CHARS];
    char keyName[SUITE_NAME_CHARS];
    GetSuiteIdentity(mfgName, keyName);
    FormatConfigKeyPath<NarrowRegistryText>(g_narrowPath.text, mfgName, keyName);
    return true;
}

bool FillWidePath(void*) {
    wchar_t mfgName[SUITE_NAME_CHARS];
    wchar_t keyName[SUITE_NAME_CHARS];
    GetSuiteIdentityW(mfgName, keyName);
    FormatConfigKeyPath<WideRegistryText>(g_widePath.text, mfgName, keyName);
    return true;
}

}  // namespace

const char* GetSuiteConfigKeyPath(void) {
    RunOnce(g_narrowPath.once, FillNarrowPath, nullptr);
    return g_narrowPath.text;
}

const wchar_t* GetSuiteConfigKeyPathW(void) {
    RunOnce(g_widePath.once, FillWidePath, nullptr);
    return g_widePath.text;
}

const char* GetLegacyConfigKeyPath(void) {
    char mfgName[SUITE_NAME_CHARS];
    char keyName[SUITE_NAME_CHARS];
    GetSuiteIdentity(mfgName, keyName);
    // Under the legacy identity the suite already works in that key.
    if (bounded_text::EqualIgnoringAsciiCase(mfgName, NarrowRegistryText::kLegacyMfgName) ||
        bounded_text::EqualIgnoringAsciiCase(keyName, NarrowRegistryText::kLegacyKeyName)) {
        return nullptr;
    }
    RegistryKey legacyConfig;
    if (OpenKeyFull64(HKEY_LOCAL_MACHINE, kLegacyConfigKeyPath, legacyConfig.Receive()) != ERROR_SUCCESS) {
        return nullptr;
    }
    return kLegacyConfigKeyPath;
}
