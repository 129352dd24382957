#pragma once
// What the setting tests share: the suite configuration key under the
// default identity, a fixture that starts from a clean registry with that key
// in place, stores values of any type with chosen bytes, and takes the write
// rights away from keys; and guarded text buffers that show a write beyond
// their capacity.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/suite_registry.h"
#include "config/suite_settings.h"
#include "tests/harness/registry_fixture.h"

constexpr char kSuiteKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
constexpr char kSettingsAbsent[] = "<absent>";

// A value as a test stores it: a registry type and its raw bytes.
struct RawValue {
    DWORD type;
    std::vector<BYTE> bytes;
};

// REG_SZ of a text, with or without its terminator (stored as UTF-16).
inline RawValue Text(const std::string& text, bool terminated = true) {
    return {REG_SZ, testreg::WideBytes(testreg::Widen(text), terminated)};
}

inline RawValue Dword(DWORD value) {
    std::vector<BYTE> bytes(sizeof(value));
    memcpy(bytes.data(), &value, sizeof(value));
    return {REG_DWORD, bytes};
}

inline RawValue Raw(DWORD type, std::vector<BYTE> bytes) {
    return {type, std::move(bytes)};
}

// Cases print as their names in test listings.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

class SettingsTest : public CleanRegistryTest {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kSuiteKey));
        // The path is formed now, so that what a test records or counts is
        // the operation under test alone.
        ASSERT_STREQ(GetSuiteConfigKeyPath(), kSuiteKey);
        ASSERT_STREQ(testreg::Narrow(GetSuiteConfigKeyPathW()).c_str(), kSuiteKey);
    }

    void TearDown() override {
        readOnly_.clear();
        CleanRegistryTest::TearDown();
    }

    // `subkey` below the suite key, or the suite key itself for "".
    static std::string PathOf(const std::string& subkey) {
        return subkey.empty() ? std::string(kSuiteKey) : std::string(kSuiteKey) + "\\" + subkey;
    }

    static void Store(const std::string& subkey, const std::string& name, const RawValue& value) {
        ASSERT_TRUE(testreg::SetValue(RegistryView::k64, PathOf(subkey), name, value.type, value.bytes));
    }

    static bool Stored(const std::string& subkey, const std::string& name, RawValue* value) {
        testreg::StoredValue stored;
        if (!testreg::GetValue(RegistryView::k64, PathOf(subkey), name, &stored)) {
            return false;
        }
        *value = {stored.type, stored.bytes};
        return true;
    }

    // The stored text of a REG_SZ up to its first zero, or kSettingsAbsent.
    static std::string StoredText(const std::string& subkey, const std::string& name) {
        return testreg::GetString(RegistryView::k64, PathOf(subkey), name, kSettingsAbsent);
    }

    // Takes the write rights away from the key (created when missing).
    void MakeReadOnly(const std::string& subkey) {
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, PathOf(subkey)));
        readOnly_.push_back(std::make_unique<ReadOnlyKey>(RegistryView::k64, PathOf(subkey)));
        ASSERT_TRUE(readOnly_.back()->applied());
    }

    void RestoreRights() { readOnly_.clear(); }

private:
    std::vector<std::unique_ptr<ReadOnlyKey>> readOnly_;
};

// A caller's text buffer of `capacity` characters, filled with '#', with
// guard characters after it.
template <typename Char>
class GuardedText {
public:
    static constexpr size_t kGuard = 8;
    static constexpr Char kFill = static_cast<Char>('#');
    static constexpr Char kGuardChar = static_cast<Char>('Z');

    explicit GuardedText(size_t capacity) : capacity_(capacity), storage_(capacity + kGuard, kGuardChar) {
        std::fill(storage_.begin(), storage_.begin() + capacity, kFill);
    }

    Char* data() { return storage_.data(); }
    DWORD capacity() const { return static_cast<DWORD>(capacity_); }

    bool Untouched() const {
        for (size_t i = 0; i < capacity_; ++i) {
            if (storage_[i] != kFill) {
                return false;
            }
        }
        return GuardIntact();
    }
    bool Terminated() const {
        for (size_t i = 0; i < capacity_; ++i) {
            if (storage_[i] == 0) {
                return true;
            }
        }
        return false;
    }
    bool GuardIntact() const {
        for (size_t i = capacity_; i < storage_.size(); ++i) {
            if (storage_[i] != kGuardChar) {
                return false;
            }
        }
        return true;
    }
    // The text up to its terminator (as narrow text), or "<unterminated>".
    std::string Text() const {
        if (!Terminated()) {
            return "<unterminated>";
        }
        std::basic_string<Char> text(storage_.data());
        return testreg::Narrow(std::wstring(text.begin(), text.end()));
    }

private:
    size_t capacity_;
    std::vector<Char> storage_;
};
