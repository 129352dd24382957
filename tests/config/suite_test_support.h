#pragma once
// What the identity and configuration key tests share: the keys of the suite
// identity, a fixture that lays out a chosen registry situation (stored
// names, the older installation's key, keys without write rights), and
// guarded name buffers that show a write beyond their 1024 characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config/suite_registry.h"
#include "tests/harness/registry_fixture.h"

constexpr char kIdentityKey[] = "SOFTWARE\\Zantrel\\Tessaline";
constexpr char kLegacyKey[] = "SOFTWARE\\Valcorien\\BEXL";
constexpr char kLegacyConfigKey[] = "SOFTWARE\\Valcorien\\BEXL\\CurrentVersion";
constexpr char kDefaultConfigKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
constexpr char kAbsent[] = "<absent>";

// A registry situation before the call under test. Names are stored as
// REG_SZ in the 64-bit view; null leaves the value out.
struct Situation {
    const char* storedMfg = nullptr;
    const char* storedKey = nullptr;
    bool legacyKey = false;
    // Without write rights the identity key exists (empty when nothing is
    // stored) and is read-only, as is the legacy key when present.
    bool identityWritable = true;
    bool legacyWritable = true;
};

// Builders of situations, to be combined: NoRights(WithLegacy(Stored(...))).
inline Situation Nothing() {
    return Situation{};
}

inline Situation Stored(const char* mfg, const char* key) {
    Situation situation;
    situation.storedMfg = mfg;
    situation.storedKey = key;
    return situation;
}

inline Situation WithLegacy(Situation situation) {
    situation.legacyKey = true;
    return situation;
}

// A caller without write rights on either key.
inline Situation NoRights(Situation situation) {
    situation.identityWritable = false;
    situation.legacyWritable = false;
    return situation;
}

inline Situation IdentityKeyReadOnly(Situation situation) {
    situation.identityWritable = false;
    return situation;
}

inline Situation LegacyKeyReadOnly(Situation situation) {
    situation.legacyWritable = false;
    return situation;
}

class SuiteRegistryTest : public CleanRegistryTest {
protected:
    void TearDown() override {
        readOnly_.clear();
        CleanRegistryTest::TearDown();
    }

    // Lays out `situation`; fails the test when it cannot.
    void Arrange(const Situation& situation) {
        if (situation.storedMfg != nullptr || situation.storedKey != nullptr || !situation.identityWritable) {
            ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kIdentityKey));
        }
        if (situation.storedMfg != nullptr) {
            ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "MfgName", situation.storedMfg));
        }
        if (situation.storedKey != nullptr) {
            ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "KeyName", situation.storedKey));
        }
        if (situation.legacyKey) {
            ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kLegacyKey));
        }
        if (!situation.identityWritable) {
            MakeReadOnly(kIdentityKey);
        }
        if (situation.legacyKey && !situation.legacyWritable) {
            MakeReadOnly(kLegacyKey);
        }
    }

    void MakeReadOnly(const std::string& path) {
        readOnly_.push_back(std::make_unique<ReadOnlyKey>(RegistryView::k64, path));
        ASSERT_TRUE(readOnly_.back()->applied());
    }

    // Gives the write rights back, so that the test can look at the result.
    void RestoreRights() { readOnly_.clear(); }

    static std::string StoredMfg() { return testreg::GetString(RegistryView::k64, kIdentityKey, "MfgName", kAbsent); }
    static std::string StoredKey() { return testreg::GetString(RegistryView::k64, kIdentityKey, "KeyName", kAbsent); }

private:
    std::vector<std::unique_ptr<ReadOnlyKey>> readOnly_;
};

// A caller's 1024-character name buffer with guard characters after it.
template <typename Char>
class NameBuffer {
public:
    static constexpr size_t kGuard = 16;
    static constexpr Char kGuardChar = static_cast<Char>(0x5A);

    NameBuffer() : storage_(SUITE_NAME_CHARS + kGuard, kGuardChar) { storage_[0] = 0; }
    explicit NameBuffer(const std::basic_string<Char>& text) : NameBuffer() { Set(text); }

    // Puts `text` (at most 1024 characters) at the start, terminated when it
    // leaves room for the terminator.
    void Set(const std::basic_string<Char>& text) {
        std::fill(storage_.begin(), storage_.begin() + SUITE_NAME_CHARS, static_cast<Char>('#'));
        std::copy(text.begin(), text.end(), storage_.begin());
        if (text.size() < SUITE_NAME_CHARS) {
            storage_[text.size()] = 0;
        }
    }

    Char* data() { return storage_.data(); }
    bool Terminated() const {
        for (size_t i = 0; i < SUITE_NAME_CHARS; ++i) {
            if (storage_[i] == 0) {
                return true;
            }
        }
        return false;
    }
    bool GuardIntact() const {
        for (size_t i = SUITE_NAME_CHARS; i < storage_.size(); ++i) {
            if (storage_[i] != kGuardChar) {
                return false;
            }
        }
        return true;
    }
    std::basic_string<Char> Text() const {
        return Terminated() ? std::basic_string<Char>(storage_.data()) : std::basic_string<Char>();
    }

private:
    std::vector<Char> storage_;
};

// The forms of the identity operations.
enum class Form { kNarrow, kWide };

inline const char* FormName(Form form) {
    return form == Form::kNarrow ? "Narrow" : "Wide";
}

inline void PrintTo(Form form, std::ostream* os) {
    *os << FormName(form);
}
