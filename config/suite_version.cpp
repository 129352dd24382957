// The suite version text, read from the suite version key by the first call
// that can open it and held for the life of the process.

#include "common/one_time_init.h"
#include "config/bounded_text.h"
#include "config/registry_key.h"
#include "config/suite_registry.h"
#include "config/suite_settings.h"

namespace {

// The same for every suite identity.
const char kSuiteVersionKey[] = "SOFTWARE\\Zantrel\\Tessaline Suite\\CurrentVersion";
const size_t kVersionChars = 1024;

struct SuiteVersion {
    OneTimeInit once;
    char text[kVersionChars];
};

SuiteVersion g_version = {ONE_TIME_INIT_STATIC, {}};

// A part that cannot be read, or does not fit its buffer with a terminator,
// is empty; data of any type is taken as text.
void ReadPart(HKEY key, const char* valueName, char (&part)[kVersionChars]) {
    DWORD bytes = sizeof(part);
    if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(part), &bytes) !=
            ERROR_SUCCESS ||
        !bounded_text::TerminateRead(part, kVersionChars, bytes)) {
        part[0] = 0;
    }
}

// Fills the text under the lock of its one-time initialisation and publishes
// it only when complete. Without the key nothing is filled, and the next call
// tries again.
bool FillVersion(void*) {
    RegistryKey key;
    if (OpenKey64(HKEY_LOCAL_MACHINE, kSuiteVersionKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
        return false;
    }
    char currentVersion[kVersionChars];
    char customBuild[kVersionChars];
    ReadPart(key.get(), "CurrentVersion", currentVersion);
    ReadPart(key.get(), "CustomBuild", customBuild);
    // Two parts too long together are cut at the end of the text.
    size_t length = 0;
    g_version.text[0] = 0;
    bounded_text::Append(g_version.text, kVersionChars, &length, currentVersion);
    bounded_text::Append(g_version.text, kVersionChars, &length, " ");
    bounded_text::Append(g_version.text, kVersionChars, &length, customBuild);
    return true;
}

}  // namespace

const char* GetSuiteVersionText(void) {
    if (!RunOnce(g_version.once, FillVersion, nullptr)) {
        return "";
    }
    return g_version.text;
}
