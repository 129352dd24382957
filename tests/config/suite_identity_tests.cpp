// Resolution of the suite identity: where the names come from, what is
// stored and what the caller is told, in the narrow and the wide form.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/config/suite_test_support.h"
#include "tests/harness/registry_call_recorder.h"

namespace {

// --- Calling either form ---------------------------------------------------

struct Names {
    // No row of the matrix expects -1, so a result that was never filled in cannot pass for an
    // answer.
    LONG result = -1;
    // Both names are kept in narrow form whichever form was called; the wide texts are converted
    // back, so one table of expected values serves both.
    std::string mfg;
    std::string key;
};

// Calls the identity operation of `form` with buffers holding the given
// preferred names (null: an empty buffer) and checks the buffers' bounds.
Names Resolve(Form form, const char* preferredMfg, const char* preferredKey) {
    Names names;
    if (form == Form::kNarrow) {
        // The same buffer carries the preferred name in and the resolved name out. A null
        // preferred name turns into an empty text here, not into a null pointer; calls without
        // buffers are left to IdentityBufferTest.
        NameBuffer<char> mfg(preferredMfg != nullptr ? preferredMfg : "");
        NameBuffer<char> key(preferredKey != nullptr ? preferredKey : "");
        names.result = ResolveSuiteIdentity(mfg.data(), key.data());
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void, and this one returns the names.
        EXPECT_TRUE(mfg.Terminated() && key.Terminated());
        EXPECT_TRUE(mfg.GuardIntact() && key.GuardIntact());
        // The text is copied out while the buffer is still in scope.
        names.mfg = mfg.Text();
        names.key = key.Text();
    } else {
        NameBuffer<wchar_t> mfg(testreg::Widen(preferredMfg != nullptr ? preferredMfg : ""));
        NameBuffer<wchar_t> key(testreg::Widen(preferredKey != nullptr ? preferredKey : ""));
        names.result = ResolveSuiteIdentityW(mfg.data(), key.data());
        EXPECT_TRUE(mfg.Terminated() && key.Terminated());
        EXPECT_TRUE(mfg.GuardIntact() && key.GuardIntact());
        names.mfg = testreg::Narrow(mfg.Text());
        names.key = testreg::Narrow(key.Text());
    }
    return names;
}

// GetSuiteIdentity(W) with buffers that hold texts on entry: they must be
// ignored, not taken as preferred names.
Names Get(Form form) {
    Names names;
    if (form == Form::kNarrow) {
        // These texts differ from every name the table expects. Taken as preferred names, they
        // would turn the result for a stored "Maker" and "Tools" from 0 into 1.
        NameBuffer<char> mfg("Leftover");
        NameBuffer<char> key("Text");
        names.result = GetSuiteIdentity(mfg.data(), key.data());
        EXPECT_TRUE(mfg.GuardIntact() && key.GuardIntact());
        names.mfg = mfg.Text();
        names.key = key.Text();
    } else {
        NameBuffer<wchar_t> mfg(L"Leftover");
        NameBuffer<wchar_t> key(L"Text");
        names.result = GetSuiteIdentityW(mfg.data(), key.data());
        EXPECT_TRUE(mfg.GuardIntact() && key.GuardIntact());
        names.mfg = testreg::Narrow(mfg.Text());
        names.key = testreg::Narrow(key.Text());
    }
    return names;
}

// A stored name as the registry holds it: REG_SZ, UTF-16, terminated once.
void ExpectStoredAsText(const char* value, const std::string& text) {
    testreg::StoredValue stored;
    // A fatal failure leaves only this helper, so `stored` is not looked at when the value could
    // not be read, while the calling test goes on to its next check.
    ASSERT_TRUE(testreg::GetValue(RegistryView::k64, kIdentityKey, value, &stored)) << value;
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ)) << value;
    // Comparing bytes and not text pins the length too: a missing or doubled terminator fails here
    // even where the readable characters agree.
    EXPECT_EQ(stored.bytes, testreg::WideBytes(testreg::Widen(text))) << value;
}

// --- The identity matrix -------------------------------------------------------

struct IdentityCase {
    // Becomes part of the test's name through CaseName, so it has to be unique in the table and
    // made of letters and digits only.
    const char* name;
    Situation situation;
    // Null means that no name is preferred. Resolve would treat "" alike, but
    // CasesWithoutPreferredNames looks for null, so a row written with "" would be left out of the
    // GetSuiteIdentity tests.
    const char* preferredMfg;
    const char* preferredKey;
    // 0: the names delivered are also the ones stored afterwards. 1: a preferred name disagrees
    // with the identity in force, which is delivered instead, and nothing is written. 5
    // (ERROR_ACCESS_DENIED): access was refused; names are still delivered, but the key keeps what
    // it held.
    LONG result;
    const char* mfg;
    const char* key;
    // What the identity key holds afterwards (kAbsent: no such value).
    const char* storedMfg;
    // Either both stored columns are kAbsent or neither is; the matrix test looks at storedMfg
    // alone to decide whether there are values to check.
    const char* storedKey;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

// Fills the preferred columns of rows in which the caller asks for no particular name.
const char* const kNone = nullptr;
// The cp1252 "ä" and "Ä": letters, but not ASCII ones.
#define A_UMLAUT_SMALL "\xE4"
// A macro, so that it joins with the neighbouring literals; as a literal of its own it also ends
// the hex escape before the letters that follow. The two codes differ by 0x20, just as ASCII
// capitals and small letters do, so a comparison that folds case by that bit alone would wrongly
// find them equal.
#define A_UMLAUT_CAPITAL "\xC4"

// Columns follow IdentityCase. A complete stored identity wins over the older key, which wins over
// the preferred names and the defaults. LegacyKeyReadOnly yields the defaults with 0: an older key
// that cannot be written counts as none. LegacyKeyIdentityKeyReadOnly yields the older names with
// 5: they were found but could not be stored. With no rights at all, preferred names come back as
// given and gaps are filled from the defaults, so "Other" alone gives "Other" and "Tessaline".
const IdentityCase kIdentityCases[] = {
    // Nothing stored.
    {"NothingStored", Nothing(), kNone, kNone, 0, "Zantrel", "Tessaline", "Zantrel", "Tessaline"},
    {"NothingStoredNoRights", NoRights(Nothing()), kNone, kNone, 5, "Zantrel", "Tessaline", kAbsent, kAbsent},
    {"PreferredMfgNothingStored", Nothing(), "Other", kNone, 0, "Other", "Tessaline", "Other", "Tessaline"},
    {"PreferredKeyNothingStored", Nothing(), kNone, "Kit", 0, "Zantrel", "Kit", "Zantrel", "Kit"},
    {"PreferredBothNothingStored", Nothing(), "Other", "Kit", 0, "Other", "Kit", "Other", "Kit"},
    {"PreferredNothingStoredNoRights", NoRights(Nothing()), "Other", "Kit", 5, "Other", "Kit", kAbsent, kAbsent},

    // The older installation's key, and no identity stored.
    {"LegacyKey", WithLegacy(Nothing()), kNone, kNone, 0, "Valcorien", "BEXL", "Valcorien", "BEXL"},
    {"LegacyKeyNoRights", NoRights(WithLegacy(Nothing())), kNone, kNone, 5, "Zantrel", "Tessaline", kAbsent,
     kAbsent},
    {"LegacyKeyIdentityKeyReadOnly",
     IdentityKeyReadOnly(WithLegacy(Nothing())), kNone, kNone, 5, "Valcorien", "BEXL", kAbsent, kAbsent},
    {"LegacyKeyReadOnly", LegacyKeyReadOnly(WithLegacy(Nothing())), kNone, kNone, 0, "Zantrel", "Tessaline",
     "Zantrel", "Tessaline"},
    {"PreferredMfgWithLegacyKey", WithLegacy(Nothing()), "Other", kNone, 1, "Valcorien", "BEXL", kAbsent, kAbsent},
    {"PreferredKeyWithLegacyKey", WithLegacy(Nothing()), kNone, "Kit", 1, "Valcorien", "BEXL", kAbsent, kAbsent},
    {"PreferredLegacyNamesWithLegacyKey", WithLegacy(Nothing()), "valcorien", "bexl", 0, "Valcorien", "BEXL",
     "Valcorien", "BEXL"},
    {"PreferredMfgWithLegacyKeyNoRights", NoRights(WithLegacy(Nothing())), "Other", kNone, 5, "Other", "Tessaline",
     kAbsent, kAbsent},

    // A stored identity.
    {"Stored", Stored("Maker", "Tools"), kNone, kNone, 0, "Maker", "Tools", "Maker", "Tools"},
    {"StoredNoRights", NoRights(Stored("Maker", "Tools")), kNone, kNone, 5, "Zantrel", "Tessaline", "Maker", "Tools"},
    {"StoredWithLegacyKey", WithLegacy(Stored("Maker", "Tools")), kNone, kNone, 0, "Maker", "Tools", "Maker",
     "Tools"},
    {"StoredWithLegacyKeyNoRights", NoRights(WithLegacy(Stored("Maker", "Tools"))), kNone, kNone, 5, "Zantrel",
     "Tessaline", "Maker", "Tools"},
    {"StoredDefaultIdentity", Stored("Zantrel", "Tessaline"), kNone, kNone, 0, "Zantrel", "Tessaline", "Zantrel",
     "Tessaline"},

    // Preferred names against a stored identity.
    {"PreferredAgreeIgnoringCase", Stored("Maker", "Tools"), "maker", "TOOLS", 0, "Maker", "Tools", "Maker", "Tools"},
    {"PreferredMfgAgrees", Stored("Maker", "Tools"), "MAKER", kNone, 0, "Maker", "Tools", "Maker", "Tools"},
    {"PreferredAgreeNoRights", NoRights(Stored("Maker", "Tools")), "maker", "TOOLS", 5, "maker", "TOOLS", "Maker",
     "Tools"},
    {"PreferredMfgDiffers", Stored("Maker", "Tools"), "Other", kNone, 1, "Maker", "Tools", "Maker", "Tools"},
    {"PreferredKeyDiffers", Stored("Maker", "Tools"), kNone, "Kit", 1, "Maker", "Tools", "Maker", "Tools"},
    {"PreferredKeyDiffersMfgAgrees", Stored("Maker", "Tools"), "Maker", "Kit", 1, "Maker", "Tools", "Maker",
     "Tools"},
    {"PreferredKeyIsAPrefix", Stored("Maker", "Tools"), kNone, "Tool", 1, "Maker", "Tools", "Maker", "Tools"},
    {"PreferredKeyIsLonger", Stored("Maker", "Tools"), kNone, "ToolsX", 1, "Maker", "Tools", "Maker", "Tools"},
    {"PreferredMfgDiffersNoRights", NoRights(Stored("Maker", "Tools")), "Other", kNone, 5, "Other", "Tessaline",
     "Maker", "Tools"},
    {"NonAsciiLettersKeepTheirCase", Stored("M" A_UMLAUT_SMALL "ker", "Tools"), "M" A_UMLAUT_CAPITAL "KER", kNone, 1,
     "M" A_UMLAUT_SMALL "ker", "Tools", "M" A_UMLAUT_SMALL "ker", "Tools"},
    {"NonAsciiLettersBesideAsciiCase", Stored("M" A_UMLAUT_SMALL "ker", "Tools"), "M" A_UMLAUT_SMALL "KER", kNone, 0,
     "M" A_UMLAUT_SMALL "ker", "Tools", "M" A_UMLAUT_SMALL "ker", "Tools"},

    // One stored name empty or missing: the identity is replaced as a whole.
    {"StoredKeyNameEmpty", Stored("Maker", ""), kNone, kNone, 0, "Zantrel", "Tessaline", "Zantrel", "Tessaline"},
    {"StoredMfgNameEmpty", Stored("", "Tools"), kNone, kNone, 0, "Zantrel", "Tessaline", "Zantrel", "Tessaline"},
    {"StoredKeyNameMissing", Stored("Maker", nullptr), kNone, kNone, 0, "Zantrel", "Tessaline", "Zantrel",
     "Tessaline"},
    {"StoredMfgNameMissing", Stored(nullptr, "Tools"), kNone, kNone, 0, "Zantrel", "Tessaline", "Zantrel",
     "Tessaline"},
    {"StoredKeyNameEmptyWithLegacyKey", WithLegacy(Stored("Maker", "")), kNone, kNone, 0, "Valcorien", "BEXL",
     "Valcorien", "BEXL"},
    {"StoredKeyNameEmptyNoRights", NoRights(Stored("Maker", "")), kNone, kNone, 5, "Zantrel", "Tessaline", "Maker",
     ""},
    {"StoredKeyNameEmptyPreferredMfg", Stored("Maker", ""), "Maker", kNone, 0, "Maker", "Tessaline", "Maker",
     "Tessaline"},
    {"StoredKeyNameEmptyPreferredOther", Stored("Maker", ""), "Other", kNone, 0, "Other", "Tessaline", "Other",
     "Tessaline"},
};

class IdentityMatrixTest : public SuiteRegistryTest,
                           public testing::WithParamInterface<std::tuple<IdentityCase, Form>> {};

TEST_P(IdentityMatrixTest, DeliversTheNamesInForceAndStoresOnlyWhenItMay) {
    const IdentityCase& c = std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    // A fatal failure inside Arrange ends only Arrange; the wrapper stops the test too, so that no
    // row is judged in a half-built situation.
    ASSERT_NO_FATAL_FAILURE(Arrange(c.situation));
    // Taken after Arrange, which may create the key itself. Only a key that was missing at this
    // point proves a write by being there later.
    const bool identityKeyBefore = testreg::KeyExists(RegistryView::k64, kIdentityKey);

    Names names = Resolve(form, c.preferredMfg, c.preferredKey);
    // Has to come before the checks below: they read the same keys whose rights a row may have
    // taken away.
    RestoreRights();

    EXPECT_EQ(names.result, c.result);
    EXPECT_EQ(names.mfg, c.mfg);
    EXPECT_EQ(names.key, c.key);
    EXPECT_EQ(StoredMfg(), c.storedMfg);
    EXPECT_EQ(StoredKey(), c.storedKey);
    // The std::string makes this a comparison of texts; two const char pointers would be compared
    // by address.
    if (c.storedMfg != std::string(kAbsent)) {
        ExpectStoredAsText("MfgName", c.storedMfg);
        ExpectStoredAsText("KeyName", c.storedKey);
    } else if (!identityKeyBefore) {
        EXPECT_FALSE(testreg::KeyExists(RegistryView::k64, kIdentityKey)) << "nothing may be written";
    }
    // Asks for the topmost key, so that anything created below it in the 32-bit view is noticed as
    // well.
    EXPECT_FALSE(testreg::KeyExists(RegistryView::k32, "SOFTWARE\\Zantrel")) << "the 32-bit view stays untouched";
}

// The form's name keeps the two runs of one row apart, since GoogleTest demands unique names.
std::string CaseName(const testing::TestParamInfo<std::tuple<IdentityCase, Form>>& info) {
    return std::string(std::get<0>(info.param).name) + FormName(std::get<1>(info.param));
}

// Combine pairs each row with both forms, so a new row is tested in the narrow and the wide form
// without further code.
INSTANTIATE_TEST_SUITE_P(Identity, IdentityMatrixTest,
                         testing::Combine(testing::ValuesIn(kIdentityCases),
                                          testing::Values(Form::kNarrow, Form::kWide)),
                         CaseName);

std::vector<IdentityCase> CasesWithoutPreferredNames() {
    std::vector<IdentityCase> cases;
    for (const IdentityCase& c : kIdentityCases) {
        // Both must be null: PreferredMfgAgrees prefers one name only and is still left out.
        if (c.preferredMfg == nullptr && c.preferredKey == nullptr) {
            cases.push_back(c);
        }
    }
    return cases;
}

// A suite of its own, so that it can have its own list of rows; the matrix test is not run again
// for it.
class GetIdentityTest : public IdentityMatrixTest {};

// GetSuiteIdentity is a resolution without preferred names, whatever its
// buffers held on entry.
TEST_P(GetIdentityTest, IgnoresWhatTheBuffersHeld) {
    const IdentityCase& c = std::get<0>(GetParam());
    ASSERT_NO_FATAL_FAILURE(Arrange(c.situation));

    Names names = Get(std::get<1>(GetParam()));
    RestoreRights();

    // The expected values are those of the matrix, which holds GetSuiteIdentity to the same
    // answers as a resolution with empty buffers.
    EXPECT_EQ(names.result, c.result);
    EXPECT_EQ(names.mfg, c.mfg);
    EXPECT_EQ(names.key, c.key);
    EXPECT_EQ(StoredMfg(), c.storedMfg);
    EXPECT_EQ(StoredKey(), c.storedKey);
}

INSTANTIATE_TEST_SUITE_P(Identity, GetIdentityTest,
                         testing::Combine(testing::ValuesIn(CasesWithoutPreferredNames()),
                                          testing::Values(Form::kNarrow, Form::kWide)),
                         CaseName);

// --- Absent buffers ------------------------------------------------------------

class IdentityBufferTest : public SuiteRegistryTest, public testing::WithParamInterface<Form> {};

// Nothing is arranged, so the defaults apply. They must be stored even though the caller has no
// buffer to receive them.
TEST_P(IdentityBufferTest, ResolvesAndStoresWithoutBuffers) {
    LONG result = GetParam() == Form::kNarrow ? ResolveSuiteIdentity(nullptr, nullptr)
                                              : ResolveSuiteIdentityW(nullptr, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(StoredMfg(), "Zantrel");
    EXPECT_EQ(StoredKey(), "Tessaline");
}

// Without a key buffer no key name can be preferred, so the default is stored beside "Other": the
// identity is written as a pair.
TEST_P(IdentityBufferTest, PreferredMfgNameWithoutKeyNameBuffer) {
    LONG result;
    std::string mfg;
    if (GetParam() == Form::kNarrow) {
        NameBuffer<char> buffer("Other");
        result = ResolveSuiteIdentity(buffer.data(), nullptr);
        mfg = buffer.Text();
    } else {
        NameBuffer<wchar_t> buffer(L"Other");
        result = ResolveSuiteIdentityW(buffer.data(), nullptr);
        mfg = testreg::Narrow(buffer.Text());
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mfg, "Other");
    EXPECT_EQ(StoredMfg(), "Other");
    EXPECT_EQ(StoredKey(), "Tessaline");
}

TEST_P(IdentityBufferTest, EitherNameAlone) {
    // Names other than the defaults, so that an answer that never looked at the stored identity
    // would show.
    ASSERT_NO_FATAL_FAILURE(Arrange(Stored("Maker", "Tools")));
    std::string mfg;
    std::string key;
    LONG mfgResult;
    LONG keyResult;
    if (GetParam() == Form::kNarrow) {
        // "Junk" still there after the call would mean that the buffer was not filled.
        NameBuffer<char> mfgBuffer("Junk");
        NameBuffer<char> keyBuffer("Junk");
        mfgResult = GetSuiteIdentity(mfgBuffer.data(), nullptr);
        keyResult = GetSuiteIdentity(nullptr, keyBuffer.data());
        mfg = mfgBuffer.Text();
        key = keyBuffer.Text();
    } else {
        NameBuffer<wchar_t> mfgBuffer(L"Junk");
        NameBuffer<wchar_t> keyBuffer(L"Junk");
        mfgResult = GetSuiteIdentityW(mfgBuffer.data(), nullptr);
        keyResult = GetSuiteIdentityW(nullptr, keyBuffer.data());
        mfg = testreg::Narrow(mfgBuffer.Text());
        key = testreg::Narrow(keyBuffer.Text());
    }
    EXPECT_EQ(mfgResult, 0);
    EXPECT_EQ(keyResult, 0);
    EXPECT_EQ(mfg, "Maker");
    EXPECT_EQ(key, "Tools");
}

INSTANTIATE_TEST_SUITE_P(Identity, IdentityBufferTest, testing::Values(Form::kNarrow, Form::kWide),
                         [](const testing::TestParamInfo<Form>& info) { return std::string(FormName(info.param)); });

// --- What reaches the registry ----------------------------------------------------

class IdentityCallsTest : public SuiteRegistryTest, public testing::WithParamInterface<Form> {
protected:
    static std::vector<RegistryCall> ValueCalls(const std::vector<RegistryCall>& calls, const char* kind) {
        std::vector<RegistryCall> selected;
        for (const RegistryCall& call : calls) {
            // Matching part of the function name lets "RegSetValueEx" select the calls of both the
            // A and the W function, in the order they were made.
            if (call.function.find(kind) != std::string::npos) {
                selected.push_back(call);
            }
        }
        return selected;
    }
    // Bytes of a text of `length` characters with its terminator.
    size_t TextBytes(size_t length) const {
        // The size follows the form under test: TextBytes(9) is 10 bytes in the narrow form and 20
        // in the wide one, where wchar_t has two bytes on Windows.
        return (length + 1) * (GetParam() == Form::kNarrow ? sizeof(char) : sizeof(wchar_t));
    }
};

// The registry stores what it is given: a name written without its
// terminator would be read back by others as an unterminated value.
TEST_P(IdentityCallsTest, WritesEachNameWithItsTerminator) {
    // With its terminator this makes 1024 characters, exactly the size that the reads offer in
    // OffersEachReadTheWholeNameBuffer.
    const std::string preferred(1023, 'p');
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    Names names = Resolve(GetParam(), preferred.c_str(), nullptr);
    std::vector<RegistryCall> sets = ValueCalls(recorder.calls(), "RegSetValueEx");

    EXPECT_EQ(names.result, 0);
    // Fatal, because the lines below index both elements.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].valueName, L"MfgName");
    EXPECT_EQ(sets[0].valueType, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(sets[0].dataSize, TextBytes(1023));
    EXPECT_EQ(sets[1].valueName, L"KeyName");
    EXPECT_EQ(sets[1].valueType, static_cast<DWORD>(REG_SZ));
    // The key name was not preferred, so the default "Tessaline" with its 9 characters is written.
    EXPECT_EQ(sets[1].dataSize, TextBytes(9));
}

TEST_P(IdentityCallsTest, OffersEachReadTheWholeNameBuffer) {
    ASSERT_NO_FATAL_FAILURE(Arrange(Stored("Maker", "Tools")));
    // Installed after Arrange, so that the calls which set up the stored identity are not among
    // those recorded.
    RegistryCallRecorder recorder;
    ASSERT_TRUE(recorder.installed());
    Names names = Resolve(GetParam(), nullptr, nullptr);
    std::vector<RegistryCall> queries = ValueCalls(recorder.calls(), "RegQueryValueEx");

    EXPECT_EQ(names.result, 0);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].valueName, L"MfgName");
    EXPECT_EQ(queries[1].valueName, L"KeyName");
    for (const RegistryCall& query : queries) {
        // Checked for both reads, because RegQueryValueEx overwrites the size with the length it
        // delivered. A size carried over from "Maker" would offer the second read only 6
        // characters.
        EXPECT_EQ(query.dataSize, TextBytes(1023));
    }
    // An identity that is already complete is not written again.
    EXPECT_TRUE(ValueCalls(recorder.calls(), "RegSetValueEx").empty());
}

INSTANTIATE_TEST_SUITE_P(Identity, IdentityCallsTest, testing::Values(Form::kNarrow, Form::kWide),
                         [](const testing::TestParamInfo<Form>& info) { return std::string(FormName(info.param)); });

}  // namespace
