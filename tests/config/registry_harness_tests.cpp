// The registry fixtures that every test of the store relies on: a clean
// registry in both views, keys without write rights and raw values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/registry_fixture.h"

namespace {

// Below the manufacturer's key, so that the clean-up of the product trees removes it too.
constexpr char kKey[] = "SOFTWARE\\Zantrel\\HarnessTest";

// Gives the access list as raw bytes, so that two of them can be compared directly. It is empty on
// failure; a caller has to check for that, as two failures would compare equal.
std::vector<BYTE> DaclOf(RegistryView view, const std::string& path) {
    HKEY key = nullptr;
    std::vector<BYTE> dacl;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, testreg::Widen(path).c_str(), 0, READ_CONTROL | static_cast<REGSAM>(view),
                      &key) != ERROR_SUCCESS) {
        return dacl;
    }
    DWORD size = 0;
    // With a size of 0 this call cannot succeed; it is made for the needed size that it writes
    // back.
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    dacl.resize(size);
    if (size == 0 || RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, dacl.data(), &size) != ERROR_SUCCESS) {
        dacl.clear();
    }
    RegCloseKey(key);
    return dacl;
}

// Tries one access mask and closes the key again at once. The view is combined with the mask, so
// its enumerators have to be access flags.
LONG OpenStatus(RegistryView view, const std::string& path, REGSAM access) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access | static_cast<REGSAM>(view), &key);
    if (status == ERROR_SUCCESS) {
        RegCloseKey(key);
    }
    return status;
}

class HarnessTest : public CleanRegistryTest, public testing::WithParamInterface<RegistryView> {};

TEST_P(HarnessTest, RemovesEveryProductTreeWithAllItHolds) {
    const RegistryView view = GetParam();
    for (size_t i = 0; i < kProductRegistryTreeCount; ++i) {
        const std::string tree = kProductRegistryTrees[i];
        // A nested key and a value in every tree, as the registry refuses to delete a key that
        // still has subkeys unless those go first.
        ASSERT_TRUE(testreg::SetString(view, tree + "\\A\\B", "Text", "x"));
        ASSERT_TRUE(testreg::SetDword(view, tree, "Number", 1));
    }
    // A key left read-only, as by a test that ended early, and a key with a
    // name of the greatest length go as well.
    ASSERT_TRUE(testreg::CreateKey(view, std::string(kKey) + "\\" + std::string(255, 'n')));
    // Applied after the long-named subkey is made, since a key without write rights would refuse
    // it.
    ReadOnlyKey readOnly(view, kKey);
    ASSERT_TRUE(readOnly.applied());

    // Shows that the search finds the trees while they exist; without it the empty answer after
    // the removal would prove nothing.
    EXPECT_FALSE(RemainingProductRegistryTrees().empty());
    std::vector<std::string> failures = RemoveProductRegistryTrees();
    // gtest evaluates the message just when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(RemainingProductRegistryTrees().empty());
    // The key is gone, so there is nothing to give the rights back to, and Restore has to report
    // that.
    EXPECT_EQ(readOnly.Restore(), ERROR_FILE_NOT_FOUND);
}

TEST_P(HarnessTest, SeesATreeLeftInEitherView) {
    ASSERT_TRUE(testreg::CreateKey(GetParam(), kProductRegistryTrees[0]));
    std::vector<std::string> remaining = RemainingProductRegistryTrees();
    // One tree in one view gives one entry: the same tree in the other view must not be listed.
    // The description compared below names the view as well as the path.
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining[0], testreg::Describe(GetParam(), kProductRegistryTrees[0]));
    EXPECT_TRUE(RemoveProductRegistryTrees().empty());
}

TEST_P(HarnessTest, ReadOnlyKeyWithholdsWriteRightsAndRestoresTheDacl) {
    const RegistryView view = GetParam();
    ASSERT_TRUE(testreg::SetString(view, kKey, "Text", "kept"));
    const std::vector<BYTE> original = DaclOf(view, kKey);
    // An empty list would make the comparison at the end pass if both reads failed.
    ASSERT_FALSE(original.empty());
    {
        // The inner block ends the object's life before the last two checks, and it is its
        // destructor that puts the rights back.
        ReadOnlyKey readOnly(view, kKey);
        ASSERT_TRUE(readOnly.applied());
        EXPECT_EQ(OpenStatus(view, kKey, KEY_ALL_ACCESS), ERROR_ACCESS_DENIED);
        EXPECT_EQ(OpenStatus(view, kKey, KEY_SET_VALUE), ERROR_ACCESS_DENIED);
        EXPECT_EQ(OpenStatus(view, kKey, KEY_QUERY_VALUE), ERROR_SUCCESS);
        EXPECT_EQ(OpenStatus(view, kKey, KEY_READ), ERROR_SUCCESS);
        EXPECT_EQ(testreg::GetString(view, kKey, "Text"), "kept");
        HKEY key = nullptr;
        // Creating a key that exists opens it, so the same rights are needed and the same refusal
        // comes back.
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | static_cast<REGSAM>(view),
                                  nullptr, &key, nullptr),
                  ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(OpenStatus(view, kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    EXPECT_EQ(DaclOf(view, kKey), original);
}

TEST_P(HarnessTest, ValuesKeepTheirTypeAndBytesInTheirOwnView) {
    const RegistryView view = GetParam();
    const RegistryView other = view == RegistryView::k64 ? RegistryView::k32 : RegistryView::k64;
    // Three bytes are no whole number of 16-bit characters and have no terminator, yet they have
    // to come back as stored, without being padded or cut.
    const std::vector<BYTE> odd = {'a', 'b', 'c'};
    const std::vector<BYTE> unterminated = testreg::WideBytes(L"abc", false);
    ASSERT_TRUE(testreg::SetValue(view, kKey, "Odd", REG_SZ, odd));
    ASSERT_TRUE(testreg::SetValue(view, kKey, "Unterminated", REG_SZ, unterminated));
    ASSERT_TRUE(testreg::SetValue(view, kKey, "Empty", REG_BINARY, {}));
    ASSERT_TRUE(testreg::SetString(view, kKey, "Text", "value"));

    testreg::StoredValue value;
    ASSERT_TRUE(testreg::GetValue(view, kKey, "Odd", &value));
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value.bytes, odd);
    ASSERT_TRUE(testreg::GetValue(view, kKey, "Unterminated", &value));
    EXPECT_EQ(value.bytes, unterminated);
    ASSERT_TRUE(testreg::GetValue(view, kKey, "Empty", &value));
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_TRUE(value.bytes.empty());
    ASSERT_TRUE(testreg::GetValue(view, kKey, "Text", &value));
    EXPECT_EQ(value.bytes, testreg::WideBytes(L"value"));
    // Four values were stored, so none has replaced another and none was added.
    EXPECT_EQ(testreg::ValueCount(view, kKey), 4);

    // SOFTWARE is kept apart for each view, so the same path in the other view must be missing.
    EXPECT_FALSE(testreg::KeyExists(other, kKey));
    EXPECT_EQ(testreg::GetString(other, kKey, "Text"), "<absent>");
    // A missing key gives -1, which tells it from a key without values.
    EXPECT_EQ(testreg::ValueCount(other, kKey), -1);
}

INSTANTIATE_TEST_SUITE_P(BothViews, HarnessTest, testing::ValuesIn(kBothRegistryViews),
                         [](const testing::TestParamInfo<RegistryView>& info) {
                             // Names the runs after their view; gtest would otherwise number them.
                             return std::string(info.param == RegistryView::k64 ? "View64" : "View32");
                         });

}  // namespace
