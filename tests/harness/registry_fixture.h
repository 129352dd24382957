#pragma once
// A clean registry for every test: the trees that the product reads and
// writes are removed, in the 64-bit and in the 32-bit view, before and after
// each test, so that every test starts from nothing and leaves nothing behind.
//
//   class MyTest : public CleanRegistryTest {};
//   TEST_F(MyTest, ...) { ... }
//
// Tests using it change machine state: register them with MACHINE_STATE so
// that they do not run at the same time as other such tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/read_only_key.h"
#include "tests/harness/test_registry.h"

// Every tree below HKEY_LOCAL_MACHINE that the product may read or write.
// Code that reads further keys adds them here, so that all tests clean them.
extern const char* const kProductRegistryTrees[];
extern const size_t kProductRegistryTreeCount;

// Removes all the trees in both views; returns a description of each one
// that could not be removed (empty when all are gone).
std::vector<std::string> RemoveProductRegistryTrees();
// The trees that exist, in either view.
std::vector<std::string> RemainingProductRegistryTrees();

class CleanRegistryTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
