// The interface keys (free numbers, board numbers in use) and the removal of
// key trees below the suite configuration key.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/registry_key.h"
#include "tests/config/tables_test_support.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

// --- Free interface numbers ------------------------------------------------------------

struct FreeKeyCase {
    const char* name;
    // Interface keys created in the 64-bit view and left with their normal rights.
    std::vector<int> present;
    // Interface keys that exist but may only be read.
    std::vector<int> readOnly;
    // Interface keys that exist in the 32-bit view only.
    std::vector<int> in32BitView;
    // 1 when a free number was found, 0 when there is none left.
    int result;
    // Text expected in the buffer; empty when the result is 0.
    const char* freeName;
};

void PrintTo(const FreeKeyCase& c, std::ostream* os) {
    *os << c.name;
}

// Both ends are included: Range(0, 3) gives 0, 1, 2, 3. A last number below the first gives an
// empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

// The first list is taken by value, so appending changes a copy and the lists of the case table
// stay as they are.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Creates the interface keys `in32BitView` in the 32-bit view, and takes the
// write rights from the existing keys `readOnly` while `guards` holds them.
void PrepareInterfaceKeys(const std::vector<int>& in32BitView, const std::vector<int>& readOnly,
                          std::vector<std::unique_ptr<ReadOnlyKey>>* guards) {
    for (int n : in32BitView) {
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k32, InterfaceKey(n)));
    }
    for (int n : readOnly) {
        // The guard is handed to the caller's vector at once, so the rights stay reduced until
        // that vector is destroyed. Each guard sits behind a pointer, so the vector can grow
        // without moving the guard itself.
        guards->push_back(std::make_unique<ReadOnlyKey>(RegistryView::k64, InterfaceKey(n)));
        ASSERT_TRUE(guards->back()->applied());
    }
}

// The lowest free number wins, in the order 0 to 296 and then 300. The numbers 297 to 299 are
// skipped whether their keys exist or not: AllTaken leaves them absent and still expects 0. That
// makes 298 numbers that can be handed out. A key counts as used only when it gives full access,
// which is why the read-only INTF1 is returned as free.
const FreeKeyCase kFreeKeyCases[] = {
    {"NoneUsed", {}, {}, {}, 1, "INTF0"},
    {"FirstFourUsed", Range(0, 3), {}, {}, 1, "INTF4"},
    {"AGapIsFilled", {0, 1, 3, 4}, {}, {}, 1, "INTF2"},
    {"ThreeDigitNumbers", Range(0, 122), {}, {}, 1, "INTF123"},
    {"AfterTheLastBeforeTheGapComes300", Range(0, 296), {}, {}, 1, "INTF300"},
    {"TheGapIsNeverHandedOut", Join(Range(0, 296), {297, 298, 299}), {}, {}, 1, "INTF300"},
    {"AllTaken", Join(Range(0, 296), {300}), {}, {}, 0, ""},
    {"AKeyThatMayOnlyBeReadIsFree", {0, 2}, {1}, {}, 1, "INTF1"},
    {"TheThirtyTwoBitViewDoesNotCount", {}, {}, {0, 1}, 1, "INTF0"},
};

class FreeInterfaceKeyTest : public TablesTest, public testing::WithParamInterface<FreeKeyCase> {};

TEST_P(FreeInterfaceKeyTest, NamesTheFirstFreeNumber) {
    const FreeKeyCase& c = GetParam();
    // The read-only keys are created here too, before PrepareInterfaceKeys takes their write
    // rights, since it expects them to exist.
    for (int n : Join(c.present, c.readOnly)) {
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, InterfaceKey(n)));
    }
    std::vector<std::unique_ptr<ReadOnlyKey>> readOnly;
    ASSERT_NO_FATAL_FAILURE(PrepareInterfaceKeys(c.in32BitView, c.readOnly, &readOnly));

    // The buffer has exactly the promised size; the guard checked below would show a write past
    // its end.
    GuardedBuffer<char> name(SUITE_INTERFACE_NAME_CHARS);
    EXPECT_EQ(FindFreeInterfaceKey(name.data()), c.result);
    EXPECT_EQ(name.Text(), c.freeName);
    EXPECT_TRUE(name.GuardIntact());

    // Nothing is created or reserved: the free key exists only when it was
    // there already, without full access.
    if (c.result == 1) {
        // Among these cases a returned key can exist only if it is one of the read-only ones. For
        // NoneUsed, INTF0 must still be absent after the call.
        EXPECT_EQ(testreg::KeyExists(RegistryView::k64, SuiteSubkey(c.freeName)), !c.readOnly.empty());
    }
    // The same answer twice shows that the first call took nothing: a caller has to create the key
    // before it asks for another number.
    EXPECT_EQ(FindFreeInterfaceKey(name.data()), c.result);
    EXPECT_EQ(name.Text(), c.freeName);
}

// Puts the case names into the test names in place of running indexes. GoogleTest requires them to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Interfaces, FreeInterfaceKeyTest, testing::ValuesIn(kFreeKeyCases),
                         [](const testing::TestParamInfo<FreeKeyCase>& info) { return std::string(info.param.name); });

TEST_F(TablesTest, FindFreeInterfaceKeyRefusesAMissingBuffer) {
    EXPECT_EQ(FindFreeInterfaceKey(nullptr), 0);
}

// --- Present interface keys ------------------------------------------------------------

struct PresenceCase {
    const char* name;
    // Keys below the suite configuration key, created empty.
    std::vector<std::string> created;
    // Interface keys holding a board number.
    std::vector<int> withBoardNumber;
    // Interface keys that exist but may only be read.
    std::vector<int> readOnly;
    // Interface keys that exist in the 32-bit view only.
    std::vector<int> in32BitView;
    // Passed as it is, including negative numbers.
    int number;
    int result;
};

void PrintTo(const PresenceCase& c, std::ostream* os) {
    *os << c.name;
}

// Each zero has its own reason. INTF20 and INTF02 must not be taken for number 2, so the name has
// to match as a whole and without leading zeros. For the two negative numbers the matching key
// really exists, so the 0 comes from the sign and not from an absent key. The smallest int is
// written as -2147483647 - 1 because the literal 2147483648 does not fit an int and the minus is
// applied only afterwards.
const PresenceCase kPresenceCases[] = {
    {"Absent", {}, {}, {}, {}, 0, 0},
    {"PresentWithoutValues", {"INTF3"}, {}, {}, {}, 3, 1},
    {"PresentWithABoardNumber", {}, {4}, {}, {}, 4, 1},
    {"PresentWithoutWriteRights", {}, {5}, {5}, {}, 5, 1},
    {"Interface300", {"INTF300"}, {}, {}, {}, 300, 1},
    {"OnlyTheNamedKeyCounts", {"INTF20", "INTF02"}, {}, {}, {}, 2, 0},
    {"TheThirtyTwoBitViewDoesNotCount", {}, {}, {}, {6}, 6, 0},
    {"LargestNumber", {"INTF2147483647"}, {}, {}, {}, 2147483647, 1},
    // Such a key is not an interface key, whatever is stored.
    {"NegativeNumber", {"INTF-1"}, {}, {}, {}, -1, 0},
    {"SmallestNumber", {"INTF-2147483648"}, {}, {}, {}, -2147483647 - 1, 0},
};

class InterfaceKeyPresentTest : public TablesTest, public testing::WithParamInterface<PresenceCase> {};

TEST_P(InterfaceKeyPresentTest, SeesKeysThatCanBeRead) {
    const PresenceCase& c = GetParam();
    for (const std::string& key : c.created) {
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, SuiteSubkey(key)));
    }
    for (int n : c.withBoardNumber) {
        // Writing the value also creates the key, so this has to come before the write rights are
        // taken: PresentWithoutWriteRights lists 5 in both places.
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, InterfaceKey(n), "Zantrel488BoardNumber", "1"));
    }
    std::vector<std::unique_ptr<ReadOnlyKey>> readOnly;
    ASSERT_NO_FATAL_FAILURE(PrepareInterfaceKeys(c.in32BitView, c.readOnly, &readOnly));

    EXPECT_EQ(IsInterfaceKeyPresent(c.number), c.result);
    // Nothing is created.
    if (c.result == 0 && c.number >= 0) {
        EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, InterfaceKey(c.number)));
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, InterfaceKeyPresentTest, testing::ValuesIn(kPresenceCases),
                         [](const testing::TestParamInfo<PresenceCase>& info) { return std::string(info.param.name); });

TEST_F(TablesTest, InterfaceKeyPresenceOpensForReadingOnlyInTheSixtyFourBitView) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, InterfaceKey(7)));
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());

    EXPECT_EQ(IsInterfaceKeyPresent(7), 1);
    // Must be answered without touching the registry: the single call expected below belongs to
    // number 7.
    EXPECT_EQ(IsInterfaceKeyPresent(-7), 0);

    const std::vector<RegistryCall> calls = recorder.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "RegOpenKeyExA");
    EXPECT_EQ(calls[0].subkey, testreg::Widen(InterfaceKey(7)));
    // The mask macros are signed constants and REGSAM is unsigned; the cast keeps the comparison
    // between equal types.
    EXPECT_EQ(calls[0].access, static_cast<REGSAM>(KEY_READ | KEY_WOW64_64KEY));
}

// Ties the two functions together on one key. Presence asks only for reading, the search for a
// free number asks for full access, so a key with reduced rights satisfies both. "Free" therefore
// does not mean "not present".
TEST_F(TablesTest, AKeyWithoutWriteRightsIsPresentAndStillFree) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, InterfaceKey(0)));
    ReadOnlyKey readOnly(RegistryView::k64, InterfaceKey(0));
    ASSERT_TRUE(readOnly.applied());

    EXPECT_EQ(IsInterfaceKeyPresent(0), 1);
    GuardedBuffer<char> name(SUITE_INTERFACE_NAME_CHARS);
    EXPECT_EQ(FindFreeInterfaceKey(name.data()), 1);
    EXPECT_EQ(name.Text(), "INTF0");
}

// --- Board numbers in use --------------------------------------------------------------

struct BoardValue {
    int interfaceNumber;
    DWORD type;  // REG_SZ: `text`; REG_DWORD: `number`
    // Null for a number, so it may be used only when the type is REG_SZ.
    const char* text;
    DWORD number;
};

BoardValue Text(int interfaceNumber, const char* text) {
    return {interfaceNumber, REG_SZ, text, 0};
}

BoardValue Number(int interfaceNumber, DWORD number) {
    return {interfaceNumber, REG_DWORD, nullptr, number};
}

struct BoardCase {
    const char* name;
    std::vector<BoardValue> stored;
    // Indexed by board number: 1 when some interface holds that board, otherwise 0.
    std::vector<int> used;  // its size is the count
};

void PrintTo(const BoardCase& c, std::ostream* os) {
    *os << c.name;
}

// The result is indexed by board, not by interface: Text(2, "1") marks entry 1. With a count of 4,
// board 7 has no entry and is skipped. In the case with negative numbers, -1 and 0xFFFFFFFE (-2 as
// signed) mark nothing, while "abc" reads as 0 and accounts for the 1 at board 0. The scan covers
// interfaces 297 to 299, which are never handed out as free, but not 300.
const BoardCase kBoardCases[] = {
    {"NoInterfaces", {}, {0, 0, 0, 0}},
    {"OutOfRangeIsPassedOver", {Text(2, "1"), Text(5, "7")}, {0, 1, 0, 0}},
    {"EveryStoredFormCounts", {Text(0, "0"), Number(1, 2), Text(4, " 3")}, {1, 0, 1, 1}},
    {"SameBoardTwiceMarksItOnce", {Text(0, "1"), Text(9, "1")}, {0, 1}},
    {"NegativeAndUnreadableArePassedOver", {Text(0, "-1"), Number(1, 0xFFFFFFFE), Text(2, "abc")}, {1, 0}},
    {"TheLastInterfaceKeysCount", {Text(297, "0"), Text(299, "2")}, {1, 0, 1}},
    {"Interface300DoesNotCount", {Text(300, "1")}, {0, 0}},
    {"CountOfOne", {Text(3, "0"), Text(4, "1")}, {1}},
};

class BoardNumberTest : public TablesTest, public testing::WithParamInterface<BoardCase> {};

TEST_P(BoardNumberTest, MarksTheBoardsThatInterfacesHold) {
    const BoardCase& c = GetParam();
    for (const BoardValue& value : c.stored) {
        const std::string key = InterfaceKey(value.interfaceNumber);
        // Creates the interface key along with its value; a number must not take the string
        // branch, as its text is null.
        ASSERT_TRUE(value.type == REG_SZ ? testreg::SetString(RegistryView::k64, key, "Zantrel488BoardNumber", value.text)
                                         : testreg::SetDword(RegistryView::k64, key, "Zantrel488BoardNumber",
                                                             value.number));
    }
    // An array longer than the count, filled with a mark, shows what is written.
    std::vector<int> used(c.used.size() + 2, 7);

    // The count limits the writing. Entries below it are overwritten even for boards nobody holds,
    // so the 7 there has to turn into 0.
    GetUsedBoardNumbers(used.data(), static_cast<int>(c.used.size()));

    std::vector<int> expected = c.used;
    // For a count of 2 and board 1 in use, the whole array must read 0, 1, 7, 7.
    expected.push_back(7);
    expected.push_back(7);
    EXPECT_EQ(used, expected);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardNumberTest, testing::ValuesIn(kBoardCases),
                         [](const testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

TEST_F(TablesTest, BoardNumbersWithACountOfZeroOrLessWriteNothing) {
    // Board 0 is in use, so a count that was not checked first would show up as a changed entry 0.
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, InterfaceKey(0), "Zantrel488BoardNumber", "0"));
    for (int count : {0, -1, -300}) {
        std::vector<int> used(4, 7);
        GetUsedBoardNumbers(used.data(), count);
        EXPECT_EQ(used, std::vector<int>(4, 7)) << "count " << count;
    }
    // Nothing to compare: the test passes when the call returns without writing through the null
    // pointer.
    GetUsedBoardNumbers(nullptr, 4);
}

// No interface key is created here. The attempts to open them are recorded all the same, and those
// are what is counted.
TEST_F(TablesTest, BoardNumbersReadEveryInterfaceKeyOnce) {
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    std::vector<int> used(4, 7);
    GetUsedBoardNumbers(used.data(), 4);

    std::set<std::wstring> opened;
    for (const RegistryCall& call : recorder.calls()) {
        if (call.function == "RegOpenKeyExA") {
            // insert reports false for a path already in the set, so opening the same key a second
            // time fails here and names the key.
            EXPECT_TRUE(opened.insert(call.subkey).second) << testreg::Narrow(call.subkey);
        }
    }
    // Interfaces 0 to 299 make 300 different paths; the next two checks fix the upper end, with
    // 299 included and 300 left out.
    EXPECT_EQ(opened.size(), 300u);
    EXPECT_EQ(opened.count(testreg::Widen(InterfaceKey(299))), 1u);
    EXPECT_EQ(opened.count(testreg::Widen(InterfaceKey(300))), 0u);
}

// --- Tree removal ------------------------------------------------------------------------

// Runs `removal` and fails the test at once, without waiting for the
// time-out of the test runner, when it does not end within half a minute.
template <typename Removal>
void RunBounded(Removal removal) {
    // Manual reset and not signalled at first, so the event stays set once the removal is done,
    // even if that happens before the wait begins.
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Capturing by reference is sound only because this function does not return while the worker
    // runs: it either joins the thread or ends the process.
    std::thread worker([&] {
        removal();
        SetEvent(finished);
    });
    if (WaitForSingleObject(finished, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the removal did not end";
        // A running thread cannot be abandoned here, as destroying a std::thread that was not
        // joined ends the program anyway. TerminateProcess does not flush the C streams, so
        // without this line the failure message could be lost. The tests after this one do not
        // run.
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
    }
    worker.join();
    CloseHandle(finished);
}

class KeyTreeTest : public TablesTest {
protected:
    // A tree four levels deep with values at every level.
    void ArrangeTree(const std::string& root) {
        // The empty entry puts a value on the root itself. "B" and "B2" share their beginning, so
        // that removing one can show that the other is left alone.
        for (const char* key : {"", "\\A", "\\A\\B", "\\A\\B\\C", "\\A\\B2", "\\Z"}) {
            ASSERT_TRUE(testreg::SetString(RegistryView::k64, root + key, "Value", "text"));
        }
        ASSERT_TRUE(testreg::SetDword(RegistryView::k64, root + "\\A\\B\\C", "Number", 5));
    }

    // The open result is returned for the test to assert. The handle stays with the caller's
    // RegistryKey, which has to outlive every removal that starts from it.
    LONG OpenSuiteKey(RegistryKey* key) {
        return OpenKeyFull64(HKEY_LOCAL_MACHINE, kSuiteKey, key->Receive());
    }
};

TEST_F(KeyTreeTest, RemovesNestedKeysWithTheirValues) {
    ASSERT_NO_FATAL_FAILURE(ArrangeTree(SuiteSubkey("Tree")));
    // A neighbour of the removed key, to show that the removal does not spread beyond the name it
    // was given.
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, SuiteSubkey("Sibling"), "Value", "kept"));
    RegistryKey suiteKey;
    ASSERT_EQ(OpenSuiteKey(&suiteKey), ERROR_SUCCESS);

    EXPECT_EQ(DeleteKeyTree(suiteKey.get(), "Tree"), 1);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, SuiteSubkey("Tree")));
    EXPECT_EQ(testreg::GetString(RegistryView::k64, SuiteSubkey("Sibling"), "Value"), "kept");
}

TEST_F(KeyTreeTest, RemovesAKeyGivenAsAPath) {
    ASSERT_NO_FATAL_FAILURE(ArrangeTree(SuiteSubkey("Tree")));
    RegistryKey suiteKey;
    ASSERT_EQ(OpenSuiteKey(&suiteKey), ERROR_SUCCESS);

    // Only the last key of the path goes, with C below it; its parents and B2 stay.
    EXPECT_EQ(DeleteKeyTree(suiteKey.get(), "Tree\\A\\B"), 1);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, SuiteSubkey("Tree\\A\\B")));
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, SuiteSubkey("Tree\\A\\B2")));
}

TEST_F(KeyTreeTest, ASubkeyThatCannotBeRemovedIsPassedOverAndEverythingElseGoes) {
    // "A" comes first in the enumeration and may only be read: asking for
    // the first subkey again and again would never end.
    const std::string root = SuiteSubkey("Tree");
    ASSERT_NO_FATAL_FAILURE(ArrangeTree(root));
    // Adds a branch after A that can be removed and has a subkey of its own, so the walk must both
    // move past A and go down again.
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, root + "\\M\\N"));
    // Placed only after the whole tree exists, because nothing could be created directly below A
    // afterwards.
    ReadOnlyKey readOnly(RegistryView::k64, root + "\\A");
    ASSERT_TRUE(readOnly.applied());
    RegistryKey suiteKey;
    ASSERT_EQ(OpenSuiteKey(&suiteKey), ERROR_SUCCESS);

    RegistryCallRecorder recorder;
    // Neither of the two possible results, so a value never assigned would be noticed.
    int result = -1;
    RunBounded([&] { result = DeleteKeyTree(suiteKey.get(), "Tree"); });

    // 1 although the root and A are still there: the result says that the named key could be
    // opened, not that it is gone.
    EXPECT_EQ(result, 1);
    // Nothing below A is touched either, since the walk cannot enter a key that does not open for
    // it.
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, root + "\\A\\B\\C"));
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, root + "\\M"));
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, root + "\\Z"));
    // The key itself stays, as it still has a subkey.
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, root));
    // Each subkey of the root asked for once, and the end once more.
    size_t enumerations = 0;
    // A has no enumeration of its own because it is not opened, so the sum is 4 for the root, 2
    // for M, 1 for N and 1 for Z. Starting again from the first subkey after each removal would
    // raise it.
    for (const RegistryCall& call : recorder.calls()) {
        enumerations += call.function == "RegEnumKeyExA" ? 1 : 0;
    }
    // Tree: A, M, Z, end; M: N, end; N: end; Z: end.
    EXPECT_EQ(enumerations, 8u);
}

TEST_F(KeyTreeTest, ReportsOnlyWhetherTheKeyCouldBeOpened) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, SuiteSubkey("ReadOnly\\Inner")));
    ReadOnlyKey readOnly(RegistryView::k64, SuiteSubkey("ReadOnly"));
    ASSERT_TRUE(readOnly.applied());
    RegistryKey suiteKey;
    ASSERT_EQ(OpenSuiteKey(&suiteKey), ERROR_SUCCESS);

    EXPECT_EQ(DeleteKeyTree(suiteKey.get(), "Missing"), 0);
    // The key exists but does not open for removal, which gives the same 0 as a missing one.
    // Callers cannot tell the two apart by the result.
    EXPECT_EQ(DeleteKeyTree(suiteKey.get(), "ReadOnly"), 0);
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, SuiteSubkey("ReadOnly\\Inner")));
}

TEST_F(KeyTreeTest, AnEmptyOrMissingNameRemovesNothing) {
    ASSERT_NO_FATAL_FAILURE(ArrangeTree(SuiteSubkey("Tree")));
    RegistryKey suiteKey;
    ASSERT_EQ(OpenSuiteKey(&suiteKey), ERROR_SUCCESS);

    // Opening an empty subkey name yields the parent key itself in the Windows registry, so
    // without this refusal the whole suite key would be emptied.
    EXPECT_EQ(DeleteKeyTree(suiteKey.get(), ""), 0);
    EXPECT_EQ(DeleteKeyTree(suiteKey.get(), nullptr), 0);
    EXPECT_EQ(DeleteKeyTree(nullptr, "Tree"), 0);
    // Here 1 only means that the suite key could be opened; the check below shows that nothing was
    // removed.
    EXPECT_EQ(DeleteSuiteSubkey(""), 1);
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, SuiteSubkey("Tree\\A\\B\\C")));
}

TEST_F(KeyTreeTest, DeleteSuiteSubkeyRemovesBelowTheSuiteKey) {
    ASSERT_NO_FATAL_FAILURE(ArrangeTree(SuiteSubkey("INTF3")));

    EXPECT_EQ(DeleteSuiteSubkey("INTF3"), 1);
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, SuiteSubkey("INTF3")));
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, kSuiteKey));
    // Removing a key that is already gone still gives 1, so the call can be repeated.
    // DeleteKeyTree gives 0 for a missing key.
    EXPECT_EQ(DeleteSuiteSubkey("INTF3"), 1);
}

TEST_F(KeyTreeTest, DeleteSuiteSubkeyWithoutFullAccessToTheSuiteKeyRemovesNothing) {
    ASSERT_NO_FATAL_FAILURE(ArrangeTree(SuiteSubkey("INTF3")));
    // Applied after the tree is built, as creating INTF3 needs write rights on the suite key.
    ReadOnlyKey readOnly(RegistryView::k64, kSuiteKey);
    ASSERT_TRUE(readOnly.applied());

    // The only case here in which this function gives 0: the suite key itself does not open with
    // full access, although INTF3 keeps its own rights.
    EXPECT_EQ(DeleteSuiteSubkey("INTF3"), 0);
    EXPECT_TRUE(testreg::KeyExists(RegistryView::k64, SuiteSubkey("INTF3\\A\\B\\C")));
}

// --- A suite configuration key whose path leaves no room ---------------------------------

// Names of 60 characters each make the key path 145 characters long: no
// subkey path fits in 128 characters.
class LongSuiteKeyTest : public CleanRegistryTest {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        const std::string mfg(60, 'm');
        const std::string key(60, 'k');
        // The suite key path is composed from these two stored names, so they must be in place
        // before the path is asked for below.
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, "SOFTWARE\\Zantrel\\Tessaline", "MfgName", mfg));
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, "SOFTWARE\\Zantrel\\Tessaline", "KeyName", key));
        // 9 characters for "SOFTWARE\", 60 + 1 + 60 for the names and 15 for "\CurrentVersion"
        // make 145.
        path_ = "SOFTWARE\\" + mfg + "\\" + key + "\\CurrentVersion";
        // Confirms that the code under test uses the long path; otherwise the tests would pass or
        // fail for a different key.
        ASSERT_EQ(std::string(GetSuiteConfigKeyPath()), path_);
    }
    void TearDown() override {
        // Deletes from the manufacturer level down, which takes the suite key and the interface
        // keys of the test with it, and does so before the base class cleans up.
        EXPECT_EQ(testreg::DeleteTree(RegistryView::k64, "SOFTWARE\\" + std::string(60, 'm')), ERROR_SUCCESS);
        CleanRegistryTest::TearDown();
    }

    std::string path_;
};

TEST_F(LongSuiteKeyTest, InterfaceKeysFailAsKeysThatCannotBeOpened) {
    for (int n = 0; n < 3; ++n) {
        // These keys really exist and hold board 1, but "\INTF0" adds 6 characters, and the
        // resulting 151 are beyond the limit.
        ASSERT_TRUE(testreg::SetString(RegistryView::k64, path_ + "\\INTF" + std::to_string(n),
                                       "Zantrel488BoardNumber", "1"));
    }
    GuardedBuffer<char> name(SUITE_INTERFACE_NAME_CHARS);
    // A path that cannot be composed counts like a key that does not open, so INTF0 is reported
    // free although it exists.
    EXPECT_EQ(FindFreeInterfaceKey(name.data()), 1);
    EXPECT_EQ(name.Text(), "INTF0");

    std::vector<int> used(3, 7);
    GetUsedBoardNumbers(used.data(), 3);
    // Board 1 stays unmarked because no interface could be read, yet the array is still cleared
    // from 7 to 0.
    EXPECT_EQ(used, std::vector<int>(3, 0));
}

TEST_F(LongSuiteKeyTest, InterfaceKeysAreNotSeenAsPresent) {
    ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, path_ + "\\INTF0"));
    // The key was created just above, so this 0 comes from the path length alone.
    EXPECT_EQ(IsInterfaceKeyPresent(0), 0);
}

}  // namespace
