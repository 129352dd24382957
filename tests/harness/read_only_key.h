#pragma once
// Takes the write rights away from one existing key for the lifetime of the
// object, to model a caller without write rights: the key's DACL is replaced
// by one that grants Everyone KEY_READ and nothing else, so that opening it
// for full access (and creating it again) fails with ERROR_ACCESS_DENIED while
// KEY_QUERY_VALUE and KEY_READ opens succeed. The original DACL is put back
// on destruction; the owner keeps WRITE_DAC throughout.
//
//   ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, "SOFTWARE\\Zantrel\\Tessaline"));
//   ReadOnlyKey readOnly(RegistryView::k64, "SOFTWARE\\Zantrel\\Tessaline");
//   ASSERT_TRUE(readOnly.applied());
//
// Under Wine a read-only parent does not stop a create below it: make the key
// itself read-only (create it empty first to model "nothing stored").

#include <windows.h>

#include <string>
#include <vector>

#include "tests/harness/test_registry.h"

class ReadOnlyKey {
public:
    ReadOnlyKey(RegistryView view, const std::string& path);
    ~ReadOnlyKey();
    ReadOnlyKey(const ReadOnlyKey&) = delete;
    ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;

    // False when the key could not be made read-only (a test failure has
    // been recorded then).
    bool applied() const { return applied_; }
    // Puts the original DACL back now; the destructor then does nothing.
    // Returns the registry status (a key deleted meanwhile gives 2).
    LONG Restore();

private:
    RegistryView view_;
    std::string path_;
    std::vector<BYTE> original_;
    bool applied_ = false;
};
