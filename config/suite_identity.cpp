// The suite identity: the manufacturer and product names that the path of
// the suite configuration key is made of, read from the identity key, taken
// from the older BEXL installation or from the defaults, and stored on first
// use by a caller that may write.

#include "config/bounded_text.h"
#include "config/registry_key.h"
#include "config/suite_keys.h"
#include "config/suite_registry.h"

namespace {

const size_t kNameChars = SUITE_NAME_CHARS;

// Reads one stored name. A read that fails, even one that wrote part of the
// value into the buffer, and a name too long for the buffer with its
// terminator, leave the name empty, as an absent value does.
template <typename Text>
void ReadStoredName(HKEY key, const typename Text::Char* valueName, typename Text::Char* name) {
    DWORD bytes = static_cast<DWORD>(kNameChars * sizeof(typename Text::Char));
    LONG status = Text::Query(key, valueName, name, &bytes);
    if (status != ERROR_SUCCESS || !bounded_text::TerminateRead(name, kNameChars, bytes)) {
        name[0] = 0;
    }
}

// Takes the caller's preferred name from its 1024-character buffer. A text
// without a terminator in that buffer is treated like a stored name that
// does not fit: as no preference at all.
template <typename Char>
void TakePreferredName(const Char* given, Char* preferred) {
    preferred[0] = 0;
    if (given != nullptr && bounded_text::Length(given, kNameChars) < kNameChars) {
        bounded_text::Copy(preferred, kNameChars, given);
    }
}

template <typename Char>
bool Differs(const Char* preferred, const Char* inForce) {
    return preferred[0] != 0 && !bounded_text::EqualIgnoringAsciiCase(preferred, inForce);
}

template <typename Text>
LONG Resolve(typename Text::Char* mfgName, typename Text::Char* keyName) {
    using Char = typename Text::Char;

    Char preferredMfg[kNameChars];
    Char preferredKey[kNameChars];
    TakePreferredName(mfgName, preferredMfg);
    TakePreferredName(keyName, preferredKey);

    // Only whether the older installation's key opens matters.
    bool legacyPresent = false;
    {
        RegistryKey legacy;
        legacyPresent = Text::OpenFull(HKEY_LOCAL_MACHINE, Text::kLegacyKey, legacy.Receive()) == ERROR_SUCCESS;
    }

    Char mfg[kNameChars] = {};
    Char key[kNameChars] = {};
    bool found = false;
    {
        RegistryKey identity;
        if (Text::OpenFull(HKEY_LOCAL_MACHINE, Text::kIdentityKey, identity.Receive()) == ERROR_SUCCESS) {
            ReadStoredName<Text>(identity.get(), Text::kMfgNameValue, mfg);
            ReadStoredName<Text>(identity.get(), Text::kKeyNameValue, key);
            found = mfg[0] != 0 && key[0] != 0;
        }
    }

    // An incomplete identity is replaced as a whole, never name by name.
    if (!found) {
        if (legacyPresent) {
            bounded_text::Copy(mfg, kNameChars, Text::kLegacyMfgName);
            bounded_text::Copy(key, kNameChars, Text::kLegacyKeyName);
        } else {
            bounded_text::Copy(mfg, kNameChars, preferredMfg[0] != 0 ? preferredMfg : Text::kDefaultMfgName);
            bounded_text::Copy(key, kNameChars, preferredKey[0] != 0 ? preferredKey : Text::kDefaultKeyName);
        }
    }

    LONG result = ERROR_SUCCESS;
    if (Differs(preferredMfg, mfg) || Differs(preferredKey, key)) {
        result = 1;
    } else if (!found) {
        RegistryKey identity;
        result = Text::CreateFull(HKEY_LOCAL_MACHINE, Text::kIdentityKey, identity.Receive());
        if (result == ERROR_SUCCESS) {
            // Both writes are attempted; a failed one shows up as an
            // incomplete identity at the next resolution, which stores again.
            Text::SetText(identity.get(), Text::kMfgNameValue, mfg, bounded_text::Length(mfg, kNameChars));
            Text::SetText(identity.get(), Text::kKeyNameValue, key, bounded_text::Length(key, kNameChars));
        }
    }

    if (mfgName != nullptr) {
        bounded_text::Copy(mfgName, kNameChars, mfg);
    }
    if (keyName != nullptr) {
        bounded_text::Copy(keyName, kNameChars, key);
    }
    return result;
}

template <typename Char>
void Empty(Char* name) {
    if (name != nullptr) {
        name[0] = 0;
    }
}

// Results of GetSuiteMfgName and GetSuiteKeyName, shared by all callers.
char g_mfgNameResult[SUITE_NAME_CHARS];
char g_keyNameResult[SUITE_NAME_CHARS];

}  // namespace

LONG ResolveSuiteIdentity(char* mfgName, char* keyName) {
    return Resolve<NarrowRegistryText>(mfgName, keyName);
}

LONG ResolveSuiteIdentityW(wchar_t* mfgName, wchar_t* keyName) {
    return Resolve<WideRegistryText>(mfgName, keyName);
}

LONG GetSuiteIdentity(char* mfgName, char* keyName) {
    Empty(mfgName);
    Empty(keyName);
    return ResolveSuiteIdentity(mfgName, keyName);
}

LONG GetSuiteIdentityW(wchar_t* mfgName, wchar_t* keyName) {
    Empty(mfgName);
    Empty(keyName);
    return ResolveSuiteIdentityW(mfgName, keyName);
}

const char* GetSuiteMfgName(void) {
    GetSuiteIdentity(g_mfgNameResult, nullptr);
    return g_mfgNameResult;
}

const char* GetSuiteKeyName(void) {
    GetSuiteIdentity(nullptr, g_keyNameResult);
    return g_keyNameResult;
}
