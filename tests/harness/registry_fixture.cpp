/*
 * Empties a fixed list of registry trees around each test. SetUp and TearDown both delete the
 * trees first and then look for any that still exist, so a delete that reports success but leaves
 * a key is noticed. Both helpers walk the same table in the same views and return descriptions,
 * which Join turns into the failure message.
 */
#include "tests/harness/registry_fixture.h"

const char* const kProductRegistryTrees[] = {
    // The suite identity, the suite configuration key and the suite version.
    "SOFTWARE\\Zantrel",
    // The older BEXL installation and its configuration key.
    "SOFTWARE\\Valcorien",
    // Frameworks and other vendors' software looked up for installation
    // paths and presence.
    "SOFTWARE\\VXIPNP_Alliance",
    "SOFTWARE\\IVI",
    "SOFTWARE\\National Instruments",
};
// Computed here, where the array's size is known; the header declares it without a bound.
const size_t kProductRegistryTreeCount = sizeof(kProductRegistryTrees) / sizeof(kProductRegistryTrees[0]);

std::vector<std::string> RemoveProductRegistryTrees() {
    std::vector<std::string> failures;
    for (size_t i = 0; i < kProductRegistryTreeCount; ++i) {
        for (RegistryView view : kBothRegistryViews) {
            LONG status = testreg::DeleteTree(view, kProductRegistryTrees[i]);
            // A failure does not stop the loops, so the message names each tree that could not be
            // removed.
            if (status != ERROR_SUCCESS) {
                failures.push_back(testreg::Describe(view, kProductRegistryTrees[i]) + ": " + std::to_string(status));
            }
        }
    }
    return failures;
}

std::vector<std::string> RemainingProductRegistryTrees() {
    std::vector<std::string> remaining;
    for (size_t i = 0; i < kProductRegistryTreeCount; ++i) {
        for (RegistryView view : kBothRegistryViews) {
            if (testreg::KeyExists(view, kProductRegistryTrees[i])) {
                remaining.push_back(testreg::Describe(view, kProductRegistryTrees[i]));
            }
        }
    }
    return remaining;
}

namespace {

std::string Join(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) {
        joined += (joined.empty() ? "" : ", ") + item;
    }
    return joined;
}

}  // namespace

void CleanRegistryTest::SetUp() {
    std::vector<std::string> failures = RemoveProductRegistryTrees();
    // A fatal failure in SetUp keeps the test body from running on leftover keys; TearDown still
    // runs.
    ASSERT_TRUE(failures.empty()) << "cannot clean the registry: " << Join(failures);
    std::vector<std::string> remaining = RemainingProductRegistryTrees();
    ASSERT_TRUE(remaining.empty()) << "left in the registry: " << Join(remaining);
}

void CleanRegistryTest::TearDown() {
    std::vector<std::string> failures = RemoveProductRegistryTrees();
    // Not fatal, so the search for leftovers below runs as well.
    EXPECT_TRUE(failures.empty()) << "cannot clean the registry: " << Join(failures);
    std::vector<std::string> remaining = RemainingProductRegistryTrees();
    EXPECT_TRUE(remaining.empty()) << "left in the registry: " << Join(remaining);
}
