// The key helpers: the exact call each one makes, and what that call does in
// the two registry views.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "config/registry_key.h"
#include "config/suite_registry.h"
#include "platform/module_bitness.h"
#include "tests/harness/registry_call_recorder.h"
#include "tests/harness/registry_fixture.h"

namespace {

// Runs the registry key helpers against test keys under HKLM\SOFTWARE and checks three things: the
// access mask, the registry call a helper issues, and the effect in the 64-bit and 32-bit views.
// Most suites are table driven: a case struct holds a lambda that calls one helper, and a single
// test body runs it and compares the outcome with the case. Keys are prepared through testreg with
// the view named explicitly, so the setup does not depend on the helpers under test. Where a
// RegistryCallRecorder counts calls, the keys must exist before it is constructed, or the setup
// could show up among the recorded calls.
constexpr char kBase[] = "SOFTWARE\\Zantrel\\ViewTest";
// Must spell the same path as kBase. The recorded subkey is compared with this wide text even when
// the narrow helpers made the call, so changing one constant alone breaks the call tests.
constexpr wchar_t kBaseW[] = L"SOFTWARE\\Zantrel\\ViewTest";
// Lies directly below kBase, so a test that creates only kBase gets a path whose last component
// alone is absent. The delete test creates this key itself and then removes it.
constexpr char kMissing[] = "SOFTWARE\\Zantrel\\ViewTest\\Missing";
constexpr wchar_t kMissingW[] = L"SOFTWARE\\Zantrel\\ViewTest\\Missing";

// Cases print as their names in test listings.
template <typename Case>
void PrintCase(const Case& c, std::ostream* os) {
    *os << c.name;
}

// An arbitrary non-null value that no test opens. Because it is not null, a helper that clears the
// output on failure is caught as well as one that stores a handle.
HKEY const kUntouched = reinterpret_cast<HKEY>(static_cast<INT_PTR>(0x5A5A));

// One mask computation: the function is applied to the given rights and must return exactly the
// expected bits. It needs no registry access, so the suite runs without a registry fixture.
struct MaskCase {
    const char* name;
    REGSAM (*function)(REGSAM);
    REGSAM given;
    REGSAM expected;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing case would be printed as a dump of its bytes.
void PrintTo(const MaskCase& c, std::ostream* os) {
    PrintCase(c, os);
}

class MaskTest : public testing::TestWithParam<MaskCase> {};

// Comparing the whole mask shows both that the view bit was added and that no requested right was
// lost or gained.
TEST_P(MaskTest, AddsTheViewFlag) {
    EXPECT_EQ(GetParam().function(GetParam().given), GetParam().expected);
}

// The 64-bit function sets 0x100 and the 32-bit one 0x200 by OR: 0x20019 becomes 0x20219, and a
// mask that already has the bit stays as it is. The flag of the other view is not cleared, so
// 0x200 passed to View64Access gives 0x300. The names become part of the test names, so they must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    ViewAccess, MaskTest,
    testing::Values(MaskCase{"AllAccess64", View64Access, 0xF003F, 0xF013F},
                    MaskCase{"Read32", View32Access, 0x20019, 0x20219},
                    MaskCase{"AlreadyFlagged64", View64Access, 0x100, 0x100},
                    MaskCase{"AlreadyFlagged32", View32Access, 0x200, 0x200},
                    MaskCase{"QueryValue64", View64Access, 0x1, 0x101},
                    MaskCase{"Nothing64", View64Access, 0, 0x100},
                    MaskCase{"OtherView64", View64Access, 0x200, 0x300},
                    MaskCase{"OtherView32", View32Access, 0x100, 0x300}),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// --- The one registry call of each helper ---------------------------------

struct CallCase {
    const char* name;
    // Wraps one helper with its fixed arguments, leaving only the output handle open, so helpers
    // with different signatures share one test body.
    std::function<LONG(HKEY*)> call;
    // The exact API name including its A or W suffix, which pins whether the narrow or the wide
    // function was called.
    const char* function;
    // The complete mask that reaches the registry, view flag included, not just the rights passed
    // to the helper.
    REGSAM access;
    // Turns on the checks of class, options, security and disposition, arguments that an open call
    // does not have.
    bool create;
};
void PrintTo(const CallCase& c, std::ostream* os) {
    PrintCase(c, os);
}

// Calls of a key that exists and of a key that does not, through every helper.
std::vector<CallCase> CallCases() {
    // The expected access is the requested rights plus the view flag: KEY_QUERY_VALUE 0x1 becomes
    // 0x101, KEY_READ 0x20019 becomes 0x20119 and KEY_ALL_ACCESS 0xF003F becomes 0xF013F. The rows
    // with options 5 and 0xFFFFFFFF expect the same kind of call as the row with 0, since the test
    // requires a zero options word throughout.
    return {
        {"OpenKey64QueryValue", [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0, KEY_QUERY_VALUE, k); },
         "RegOpenKeyExA", 0x101, false},
        {"OpenKey64OptionsFive", [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kBase, 5, KEY_QUERY_VALUE, k); },
         "RegOpenKeyExA", 0x101, false},
        {"OpenKey64AllOptions", [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0xFFFFFFFF, KEY_READ, k); },
         "RegOpenKeyExA", 0x20119, false},
        {"OpenKey64Flagged",
         [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, k); },
         "RegOpenKeyExA", 0xF013F, false},
        {"OpenKeyFull64", [](HKEY* k) { return OpenKeyFull64(HKEY_LOCAL_MACHINE, kBase, k); }, "RegOpenKeyExA",
         0xF013F, false},
        {"OpenKeyRead32", [](HKEY* k) { return OpenKeyRead32(HKEY_LOCAL_MACHINE, kBase, k); }, "RegOpenKeyExA",
         0x20219, false},
        {"OpenKeyFull64W", [](HKEY* k) { return OpenKeyFull64W(HKEY_LOCAL_MACHINE, kBaseW, k); }, "RegOpenKeyExW",
         0xF013F, false},
        {"CreateKeyFull64", [](HKEY* k) { return CreateKeyFull64(HKEY_LOCAL_MACHINE, kBase, k); },
         "RegCreateKeyExA", 0xF013F, true},
        {"CreateKeyFull64W", [](HKEY* k) { return CreateKeyFull64W(HKEY_LOCAL_MACHINE, kBaseW, k); },
         "RegCreateKeyExW", 0xF013F, true},
    };
}

// The parameter comes in through WithParamInterface because CleanRegistryTest already brings in
// testing::Test. Deriving from TestWithParam as well would give the class two Test bases.
class HelperCallTest : public CleanRegistryTest, public testing::WithParamInterface<CallCase> {};

// Runs one helper on an existing key while the recorder listens, then compares each recorded
// argument. Both views get the key because the table mixes 64-bit and 32-bit helpers, and a create
// helper therefore opens an existing key here.
TEST_P(HelperCallTest, MakesExactlyOneCallWithTheFixedArguments) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kBase));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k32, kBase));
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    RegistryKey key;
    LONG status = GetParam().call(key.Receive());
    std::vector<RegistryCall> calls = recorder.calls();

    EXPECT_EQ(status, ERROR_SUCCESS);
    // Has to stop the test on a mismatch, since the next line indexes the first element.
    ASSERT_EQ(calls.size(), 1u);
    const RegistryCall& call = calls[0];
    EXPECT_EQ(call.function, GetParam().function);
    EXPECT_EQ(call.parent, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(call.subkey, kBaseW);
    EXPECT_EQ(call.access, GetParam().access);
    // Holds for the rows that pass 5 or 0xFFFFFFFF too, so it proves that the caller's options are
    // dropped and not forwarded.
    EXPECT_EQ(call.optionsOrReserved, 0u) << "options or reserved word";
    // Pins the create-only arguments: no class, a non-volatile key that survives a restart,
    // default security, and no request to learn whether the key was created or opened.
    if (GetParam().create) {
        EXPECT_FALSE(call.classGiven);
        EXPECT_EQ(call.createOptions, static_cast<DWORD>(REG_OPTION_NON_VOLATILE));
        EXPECT_FALSE(call.securityGiven);
        EXPECT_FALSE(call.dispositionGiven);
    }
}

INSTANTIATE_TEST_SUITE_P(KeyHelpers, HelperCallTest, testing::ValuesIn(CallCases()),
                         [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

// The plain delete where the module's own view is the 64-bit one; a 32-bit
// module names that view.
TEST_F(CleanRegistryTest, DeleteKey64MakesOneDeleteInThe64BitView) {
    // The key has no subkeys, which the delete needs in order to succeed.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kMissing));
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    EXPECT_EQ(DeleteKey64(HKEY_LOCAL_MACHINE, kMissing), ERROR_SUCCESS);
    std::vector<RegistryCall> calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The expectation follows the bitness of the test module. With a 64-bit own view it is
    // RegDeleteKeyA, which takes no access argument, so the recorded access is 0. Otherwise it is
    // RegDeleteKeyExA with KEY_WOW64_64KEY, as the plain call would act on the 32-bit view.
    EXPECT_EQ(calls[0].function, kOwnRegistryViewIs64Bit ? "RegDeleteKeyA" : "RegDeleteKeyExA");
    EXPECT_EQ(calls[0].parent, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(calls[0].subkey, kMissingW);
    EXPECT_EQ(calls[0].access, kOwnRegistryViewIs64Bit ? 0u : static_cast<REGSAM>(KEY_WOW64_64KEY));
    EXPECT_EQ(calls[0].optionsOrReserved, 0u);
}

// --- Missing keys and missing rights ----------------------------------------

struct FailureCase {
    const char* name;
    std::function<LONG(HKEY*)> call;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    PrintCase(c, os);
}

class HelperFailureTest : public CleanRegistryTest, public testing::WithParamInterface<FailureCase> {};

// A failed open leaves the caller's handle variable as it was.
TEST_P(HelperFailureTest, MissingKeyGivesFileNotFoundAndNoHandle) {
    // Only the parent is created, so the failure comes from the missing last component. The 32-bit
    // reader lacks the parent too and must still report the same status.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kBase));
    HKEY key = kUntouched;
    EXPECT_EQ(GetParam().call(&key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    OpenHelpers, HelperFailureTest,
    testing::Values(
        FailureCase{"OpenKey64", [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kMissing, 0, KEY_READ, k); }},
        FailureCase{"OpenKey64OptionsFive",
                    [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kMissing, 5, KEY_READ, k); }},
        FailureCase{"OpenKeyFull64", [](HKEY* k) { return OpenKeyFull64(HKEY_LOCAL_MACHINE, kMissing, k); }},
        FailureCase{"OpenKeyRead32", [](HKEY* k) { return OpenKeyRead32(HKEY_LOCAL_MACHINE, kMissing, k); }},
        FailureCase{"OpenKeyFull64W", [](HKEY* k) { return OpenKeyFull64W(HKEY_LOCAL_MACHINE, kMissingW, k); }}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct RightsCase {
    const char* name;
    std::function<LONG(HKEY*)> call;
    // ERROR_ACCESS_DENIED for requests that go beyond KEY_READ, ERROR_SUCCESS for those within it.
    LONG expected;
};
void PrintTo(const RightsCase& c, std::ostream* os) {
    PrintCase(c, os);
}

class HelperRightsTest : public CleanRegistryTest, public testing::WithParamInterface<RightsCase> {};

// On a key that grants only KEY_READ, the full-access helpers are refused
// with the registry's own status and hand out nothing, the reading ones work.
TEST_P(HelperRightsTest, ReadOnlyKeyGivesTheRegistryStatus) {
    // Both views are restricted because the table also contains OpenKeyRead32, which reaches the
    // 32-bit key while the others reach the 64-bit one.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kBase));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k32, kBase));
    ReadOnlyKey readOnly64(RegistryView::k64, kBase);
    ReadOnlyKey readOnly32(RegistryView::k32, kBase);
    // Without this check, a restriction that failed to apply would look like a helper granting too
    // much.
    ASSERT_TRUE(readOnly64.applied() && readOnly32.applied());

    HKEY key = kUntouched;
    LONG status = GetParam().call(&key);
    EXPECT_EQ(status, GetParam().expected);
    // Closes the handle only when one was delivered. On failure the variable still holds the
    // sentinel, which is not a handle and must not reach RegCloseKey.
    if (status == ERROR_SUCCESS) {
        EXPECT_NE(key, kUntouched);
        RegCloseKey(key);
    } else {
        EXPECT_EQ(key, kUntouched);
    }
}

// The OpenKey64 rows show that the rights asked for decide the result: the same key refuses
// KEY_ALL_ACCESS but grants KEY_QUERY_VALUE, which is part of KEY_READ. The create helpers are
// refused although the key exists, because opening it through create still asks for full access.
INSTANTIATE_TEST_SUITE_P(
    KeyHelpers, HelperRightsTest,
    testing::Values(
        RightsCase{"OpenKeyFull64", [](HKEY* k) { return OpenKeyFull64(HKEY_LOCAL_MACHINE, kBase, k); },
                   ERROR_ACCESS_DENIED},
        RightsCase{"OpenKeyFull64W", [](HKEY* k) { return OpenKeyFull64W(HKEY_LOCAL_MACHINE, kBaseW, k); },
                   ERROR_ACCESS_DENIED},
        RightsCase{"CreateKeyFull64", [](HKEY* k) { return CreateKeyFull64(HKEY_LOCAL_MACHINE, kBase, k); },
                   ERROR_ACCESS_DENIED},
        RightsCase{"CreateKeyFull64W", [](HKEY* k) { return CreateKeyFull64W(HKEY_LOCAL_MACHINE, kBaseW, k); },
                   ERROR_ACCESS_DENIED},
        RightsCase{"OpenKey64AllAccess",
                   [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0, KEY_ALL_ACCESS, k); },
                   ERROR_ACCESS_DENIED},
        RightsCase{"OpenKey64QueryValue",
                   [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0, KEY_QUERY_VALUE, k); },
                   ERROR_SUCCESS},
        RightsCase{"OpenKey64Read", [](HKEY* k) { return OpenKey64(HKEY_LOCAL_MACHINE, kBase, 5, KEY_READ, k); },
                   ERROR_SUCCESS},
        RightsCase{"OpenKeyRead32", [](HKEY* k) { return OpenKeyRead32(HKEY_LOCAL_MACHINE, kBase, k); },
                   ERROR_SUCCESS}),
    [](const testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

// Passes a key that exists on Windows, so the expected status can come only from the null output
// pointer and not from a failed lookup. Nothing is created, hence no fixture.
TEST(KeyHelpers, MissingHandleVariableIsRefused) {
    EXPECT_EQ(OpenKey64(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenKeyFull64(HKEY_LOCAL_MACHINE, "SOFTWARE", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenKeyRead32(HKEY_LOCAL_MACHINE, "SOFTWARE", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateKeyFull64(HKEY_LOCAL_MACHINE, "SOFTWARE", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenKeyFull64W(HKEY_LOCAL_MACHINE, L"SOFTWARE", nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateKeyFull64W(HKEY_LOCAL_MACHINE, L"SOFTWARE", nullptr), ERROR_INVALID_PARAMETER);
}

// --- The two views against each other -----------------------------------------

class RegistryViewTest : public CleanRegistryTest {
protected:
    // Returns the text of "Marker", or kAbsentMarker when the query fails for whatever reason,
    // including a value too long for the buffer. The value type is not checked.
    static std::string ReadMarker(HKEY key) {
        char text[32] = {};
        // Registry strings need not be stored with a terminator. Offering 31 of the 32 zeroed
        // bytes keeps the last one zero, so the returned text always ends inside the buffer.
        DWORD size = sizeof(text) - 1;
        if (RegQueryValueExA(key, "Marker", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) {
            return kAbsentMarker;
        }
        return text;
    }
    // Differs from the marker texts the tests store, so a missing value cannot pass for a stored
    // one.
    static constexpr const char* kAbsentMarker = "<absent>";
};

// HKLM\SOFTWARE is kept separately for each view, so a key made in one is absent from the other.
// The 64-bit helpers must report it missing and not fall back to the 32-bit key.
TEST_F(RegistryViewTest, KeyOnlyIn32BitViewIsSeenByTheReaderOf32BitKeysOnly) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k32, kBase));
    RegistryKey key;
    EXPECT_EQ(OpenKeyRead32(HKEY_LOCAL_MACHINE, kBase, key.Receive()), ERROR_SUCCESS);
    EXPECT_TRUE(key.IsOpen());
    EXPECT_EQ(OpenKeyFull64(HKEY_LOCAL_MACHINE, kBase, key.Receive()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenKeyFull64W(HKEY_LOCAL_MACHINE, kBaseW, key.Receive()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0, KEY_QUERY_VALUE, key.Receive()), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryViewTest, KeyOnlyIn64BitViewIsSeenByThe64BitHelpersOnly) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kBase));
    RegistryKey key;
    EXPECT_EQ(OpenKeyFull64(HKEY_LOCAL_MACHINE, kBase, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(OpenKeyFull64W(HKEY_LOCAL_MACHINE, kBaseW, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0, KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(OpenKeyRead32(HKEY_LOCAL_MACHINE, kBase, key.Receive()), ERROR_FILE_NOT_FOUND);
}

// Gives the two keys of one path different texts, so the text read back tells which view a handle
// belongs to.
TEST_F(RegistryViewTest, EachViewReadsItsOwnKeyOfTheSameName) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kBase, "Marker", "sixty-four"));
    ASSERT_TRUE(testreg::SetString(RegistryView::k32, kBase, "Marker", "thirty-two"));
    RegistryKey key;
    ASSERT_EQ(OpenKeyFull64(HKEY_LOCAL_MACHINE, kBase, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(ReadMarker(key.get()), "sixty-four");
    ASSERT_EQ(OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0, KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(ReadMarker(key.get()), "sixty-four");
    ASSERT_EQ(OpenKeyRead32(HKEY_LOCAL_MACHINE, kBase, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(ReadMarker(key.get()), "thirty-two");
}

// The handle carries the rights asked for: a full-access key takes writes,
// the reading ones do not.
TEST_F(RegistryViewTest, HandlesCarryTheirAccess) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kBase));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k32, kBase));
    // The array includes its terminator, so sizeof writes two bytes, as REG_SZ data should have.
    const BYTE data[] = "x";
    RegistryKey key;
    ASSERT_EQ(OpenKeyFull64(HKEY_LOCAL_MACHINE, kBase, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key.get(), "Marker", 0, REG_SZ, data, sizeof(data)), ERROR_SUCCESS);
    ASSERT_EQ(OpenKeyFull64W(HKEY_LOCAL_MACHINE, kBaseW, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key.get(), "Marker", 0, REG_SZ, data, sizeof(data)), ERROR_SUCCESS);
    ASSERT_EQ(OpenKeyRead32(HKEY_LOCAL_MACHINE, kBase, key.Receive()), ERROR_SUCCESS);
    // The refusal comes from the rights of the handle, not of the key: the same caller has just
    // written through full-access handles. KEY_READ and KEY_QUERY_VALUE both lack KEY_SET_VALUE.
    EXPECT_EQ(RegSetValueExA(key.get(), "Marker", 0, REG_SZ, data, sizeof(data)), ERROR_ACCESS_DENIED);
    ASSERT_EQ(OpenKey64(HKEY_LOCAL_MACHINE, kBase, 0, KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key.get(), "Marker", 0, REG_SZ, data, sizeof(data)), ERROR_ACCESS_DENIED);
    // The successful writes went through 64-bit handles and the only 32-bit attempt was denied, so
    // the 32-bit key must still be empty.
    EXPECT_EQ(testreg::ValueCount(RegistryView::k32, kBase), 0);
}

// Repeats a successful and a failing open for several option words. The results must not differ,
// and SCOPED_TRACE puts the current word into a failure message.
TEST_F(RegistryViewTest, OpenKey64IgnoresItsOptionsWord) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kBase, "Marker", "sixty-four"));
    for (DWORD options : {0u, 5u, 8u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(options);
        RegistryKey key;
        ASSERT_EQ(OpenKey64(HKEY_LOCAL_MACHINE, kBase, options, KEY_QUERY_VALUE, key.Receive()), ERROR_SUCCESS);
        EXPECT_EQ(ReadMarker(key.get()), "sixty-four");
        EXPECT_EQ(OpenKey64(HKEY_LOCAL_MACHINE, kMissing, options, KEY_QUERY_VALUE, key.Receive()),
                  ERROR_FILE_NOT_FOUND);
    }
}

// --- Create and delete ----------------------------------------------------------

struct CreateCase {
    const char* name;
    // Takes the parent as an argument because one test creates below an open handle and the other
    // below HKLM.
    std::function<LONG(HKEY parent, HKEY*)> create;
};
void PrintTo(const CreateCase& c, std::ostream* os) {
    PrintCase(c, os);
}

class CreateKeyTest : public RegistryViewTest, public testing::WithParamInterface<CreateCase> {};

// Creates A\B\C below an open 64-bit parent when neither A nor B exists. The base key is also made
// in the 32-bit view, so the absence of A there is not merely due to a missing base.
TEST_P(CreateKeyTest, CreatesMissingIntermediateKeysInThe64BitViewOnly) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kBase));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k32, kBase));
    RegistryKey parent;
    ASSERT_EQ(OpenKeyFull64(HKEY_LOCAL_MACHINE, kBase, parent.Receive()), ERROR_SUCCESS);

    RegistryKey created;
    ASSERT_EQ(GetParam().create(parent.get(), created.Receive()), ERROR_SUCCESS);
    EXPECT_TRUE(created.IsOpen());
    const BYTE data[] = "deep";
    EXPECT_EQ(RegSetValueExA(created.get(), "Marker", 0, REG_SZ, data, sizeof(data)), ERROR_SUCCESS);

    const std::string base = kBase;
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, base + "\\A"));
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, base + "\\A\\B"));
    EXPECT_EQ(testreg::GetString(RegistryView::k64, base + "\\A\\B\\C", "Marker"), "deep");
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k32, base + "\\A"));
}

// Fills the key before the create call and compares everything afterwards, so a helper that
// replaced or emptied the key would be noticed.
TEST_P(CreateKeyTest, OpensAnExistingKeyAndLeavesItsValues) {
    const std::string path = std::string(kBase) + "\\A\\B\\C";
    // Starts with a zero byte, so any handling of the data as text would cut it short and fail the
    // comparison.
    const std::vector<BYTE> binary = {0x00, 0xFF, 0x10};
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, path, "Text", "kept"));
    ASSERT_TRUE(testreg::SetDword(RegistryView::k64, path, "Number", 42));
    ASSERT_TRUE(testreg::SetValue(RegistryView::k64, path, "Bytes", REG_BINARY, binary));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, path + "\\Child"));

    RegistryKey created;
    ASSERT_EQ(GetParam().create(HKEY_LOCAL_MACHINE, created.Receive()), ERROR_SUCCESS);
    created.Close();

    // Counts Text, Number and Bytes. Child is a subkey, not a value, and is checked separately
    // below.
    EXPECT_EQ(testreg::ValueCount(RegistryView::k64, path), 3);
    EXPECT_EQ(testreg::GetString(RegistryView::k64, path, "Text"), "kept");
    testreg::StoredValue value;
    ASSERT_TRUE(testreg::GetValue(RegistryView::k64, path, "Number", &value));
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_DWORD));
    // A REG_DWORD is stored little-endian, so 42 is the bytes 42, 0, 0, 0.
    EXPECT_EQ(value.bytes, (std::vector<BYTE>{42, 0, 0, 0}));
    ASSERT_TRUE(testreg::GetValue(RegistryView::k64, path, "Bytes", &value));
    EXPECT_EQ(value.bytes, binary);
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, path + "\\Child"));
}

// The same relative path is created below the given parent; below HKLM it
// names kBase\A\B\C as well.
INSTANTIATE_TEST_SUITE_P(
    KeyHelpers, CreateKeyTest,
    testing::Values(CreateCase{"Narrow",
                               [](HKEY parent, HKEY* key) {
                                   // Picks the spelling by parent so that both tests end at the
                                   // same key: the full path below HKLM, or A\B\C below a handle
                                   // that already stands for kBase.
                                   return CreateKeyFull64(parent,
                                                          parent == HKEY_LOCAL_MACHINE
                                                              ? "SOFTWARE\\Zantrel\\ViewTest\\A\\B\\C"
                                                              : "A\\B\\C",
                                                          key);
                               }},
                    CreateCase{"Wide",
                               [](HKEY parent, HKEY* key) {
                                   return CreateKeyFull64W(parent,
                                                           parent == HKEY_LOCAL_MACHINE
                                                               ? L"SOFTWARE\\Zantrel\\ViewTest\\A\\B\\C"
                                                               : L"A\\B\\C",
                                                           key);
                               }}),
    [](const testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

// Only requires some failure status, and then proves that the refused delete removed neither the
// value nor the child.
TEST_F(RegistryViewTest, DeleteKey64RefusesAKeyWithASubkey) {
    const std::string child = std::string(kBase) + "\\Child";
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kBase, "Marker", "kept"));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, child));

    EXPECT_NE(DeleteKey64(HKEY_LOCAL_MACHINE, kBase), ERROR_SUCCESS);
    EXPECT_EQ(testreg::GetString(RegistryView::k64, kBase, "Marker"), "kept");
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, child));
}

TEST_F(RegistryViewTest, DeleteKey64DeletesALeafInThe64BitViewOnly) {
    const std::string child = std::string(kBase) + "\\Child";
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, child));
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k32, child));

    EXPECT_EQ(DeleteKey64(HKEY_LOCAL_MACHINE, child.c_str()), ERROR_SUCCESS);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, child));
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, kBase));
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k32, child));
    // The 32-bit child still exists here, so a second delete that reports the key missing proves
    // there is no fallback to that view.
    EXPECT_EQ(DeleteKey64(HKEY_LOCAL_MACHINE, child.c_str()), ERROR_FILE_NOT_FOUND);
}

// The name is resolved relative to the open handle, so "Child" is enough and the full path is used
// only for the check.
TEST_F(RegistryViewTest, DeleteKey64BelowAnOpenParent) {
    const std::string child = std::string(kBase) + "\\Child";
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, child));
    RegistryKey parent;
    ASSERT_EQ(OpenKeyFull64(HKEY_LOCAL_MACHINE, kBase, parent.Receive()), ERROR_SUCCESS);
    EXPECT_EQ(DeleteKey64(parent.get(), "Child"), ERROR_SUCCESS);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, child));
}

}  // namespace
