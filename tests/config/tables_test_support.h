#pragma once
// What the table tests share: the suite configuration key as a clean
// registry leaves it, a fixture that forms its path first, and a caller's
// buffer of chosen capacity with guard characters after it, which show a
// write beyond the capacity.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/suite_registry.h"
#include "config/suite_tables.h"
#include "tests/harness/registry_fixture.h"

constexpr char kSuiteKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";

inline std::string SuiteSubkey(const std::string& subkey) {
    return std::string(kSuiteKey) + "\\" + subkey;
}

inline std::string InterfaceKey(int number) {
    return SuiteSubkey("INTF" + std::to_string(number));
}

class TablesTest : public CleanRegistryTest {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        ASSERT_STREQ(GetSuiteConfigKeyPath(), kSuiteKey);
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kSuiteKey));
    }
};

template <typename Char>
class GuardedBuffer {
public:
    static constexpr size_t kGuard = 8;
    static constexpr Char kFill = static_cast<Char>('#');

    explicit GuardedBuffer(size_t capacity) : capacity_(capacity), storage_(capacity + kGuard, kFill) {}

    Char* data() { return storage_.data(); }
    size_t capacity() const { return capacity_; }
    // Nothing written beyond the capacity.
    bool GuardIntact() const {
        for (size_t i = capacity_; i < storage_.size(); ++i) {
            if (storage_[i] != kFill) {
                return false;
            }
        }
        return true;
    }
    bool Untouched() const {
        for (Char c : storage_) {
            if (c != kFill) {
                return false;
            }
        }
        return true;
    }
    // The text up to its terminator; "<unterminated>" when there is none
    // within the capacity.
    std::basic_string<Char> Text() const {
        for (size_t i = 0; i < capacity_; ++i) {
            if (storage_[i] == 0) {
                return std::basic_string<Char>(storage_.data(), i);
            }
        }
        const char kUnterminated[] = "<unterminated>";
        return std::basic_string<Char>(kUnterminated, kUnterminated + sizeof kUnterminated - 1);
    }

private:
    size_t capacity_;
    std::vector<Char> storage_;
};
