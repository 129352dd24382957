// The path of the suite configuration key, fixed by the first request of a
// process (each test runs in a process of its own), the names on their own,
// and the path of the older installation's configuration key.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "config/registry_key.h"
#include "tests/config/suite_test_support.h"

namespace {

// Arranges an identity in the registry, asks for the configuration key path and compares the
// answer with a text that PathOf or a constant supplies. The arranging has to come first, because
// the first request settles the path for the rest of the process, separately for the narrow and
// the wide form. The path and length tables run once per form through ConfigKeyPath, which brings
// both forms to narrow text so that one expected string serves them. Later tests change the
// registry after the first request, let 32 threads compete for it and check when the legacy path
// is reported.
std::string PathOf(const std::string& mfg, const std::string& key) {
    return "SOFTWARE\\" + mfg + "\\" + key + "\\CurrentVersion";
}

// The path through the operation of `form`, as narrow text; checks that it
// is terminated within its 1024 characters.
std::string ConfigKeyPath(Form form) {
    if (form == Form::kNarrow) {
        const char* path = GetSuiteConfigKeyPath();
        EXPECT_NE(path, nullptr);
        // strnlen gives 1024 when it meets no zero in the first 1024 characters, so the strict
        // comparison is what proves the terminator; the longest path that passes has 1023. EXPECT
        // is used since the fatal ASSERT macros return without a value, which a function returning
        // a string cannot do.
        EXPECT_LT(strnlen(path, 1024), 1024u);
        return path;
    }
    const wchar_t* path = GetSuiteConfigKeyPathW();
    EXPECT_NE(path, nullptr);
    // The limit counts characters here too, not bytes: the same 1024 characters take 2048 bytes in
    // the wide form.
    EXPECT_LT(wcsnlen(path, 1024), 1024u);
    return testreg::Narrow(path);
}

// Gives the address instead of the text, so that two requests compare equal only when they return
// the same buffer. The casts give both branches of the conditional one common type.
const void* ConfigKeyPathPointer(Form form) {
    return form == Form::kNarrow ? static_cast<const void*>(GetSuiteConfigKeyPath())
                                 : static_cast<const void*>(GetSuiteConfigKeyPathW());
}

// --- The path for each situation ----------------------------------------------------

struct PathCase {
    // Becomes part of the generated test name, so it may hold only letters, digits and underscores
    // and must differ from the other rows.
    const char* name;
    Situation situation;
    // Expected from both forms; the wide path is narrowed before it is compared.
    const char* path;
    // What the identity key holds afterwards (kAbsent: no such value).
    const char* storedMfg;
    const char* storedKey;
};

// The test library finds this overload by argument-dependent lookup and prints the row's name on a
// failure instead of the raw bytes of the struct. It has to stay in the namespace of the type.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

// Write rights count as much as content: each NoRights row expects the default path, even where
// Maker and Tools are stored and stay stored. An identity is also taken as a pair. In the last row
// only the key name is empty, yet Maker is replaced as well and the registry ends up with Zantrel
// and Tessaline.
const PathCase kPathCases[] = {
    {"NothingStored", Nothing(), kDefaultConfigKey, "Zantrel", "Tessaline"},
    {"NothingStoredNoRights", NoRights(Nothing()), kDefaultConfigKey, kAbsent, kAbsent},
    {"LegacyKey", WithLegacy(Nothing()), kLegacyConfigKey, "Valcorien", "BEXL"},
    {"LegacyKeyNoRights", NoRights(WithLegacy(Nothing())), kDefaultConfigKey, kAbsent, kAbsent},
    {"Stored", Stored("Maker", "Tools"), "SOFTWARE\\Maker\\Tools\\CurrentVersion", "Maker", "Tools"},
    {"StoredNoRights", NoRights(Stored("Maker", "Tools")), kDefaultConfigKey, "Maker", "Tools"},
    {"StoredWithLegacyKeyNoRights", NoRights(WithLegacy(Stored("Maker", "Tools"))), kDefaultConfigKey, "Maker", "Tools"},
    {"StoredKeyNameEmpty", Stored("Maker", ""), kDefaultConfigKey, "Zantrel", "Tessaline"},
};

class ConfigKeyPathTest : public SuiteRegistryTest,
                          public testing::WithParamInterface<std::tuple<PathCase, Form>> {};

TEST_P(ConfigKeyPathTest, IsFormedFromTheIdentityInForce) {
    const PathCase& c = std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    // A fatal failure inside a helper leaves only the helper. The wrapper ends the test as well,
    // since a path formed from a half-arranged registry would stay fixed and make the later checks
    // meaningless.
    ASSERT_NO_FATAL_FAILURE(Arrange(c.situation));

    EXPECT_EQ(ConfigKeyPath(form), c.path);
    EXPECT_EQ(ConfigKeyPathPointer(form), ConfigKeyPathPointer(form));
    // The rights come back only after the first request; given back earlier, the NoRights rows
    // would run as ordinary ones.
    RestoreRights();
    EXPECT_EQ(StoredMfg(), c.storedMfg);
    EXPECT_EQ(StoredKey(), c.storedKey);
}

INSTANTIATE_TEST_SUITE_P(ConfigKey, ConfigKeyPathTest,
                         testing::Combine(testing::ValuesIn(kPathCases),
                                          testing::Values(Form::kNarrow, Form::kWide)),
                         [](const testing::TestParamInfo<std::tuple<PathCase, Form>>& info) {
                             // The form is appended because each row runs twice and two tests of
                             // one suite must not share a name.
                             return std::string(std::get<0>(info.param).name) + FormName(std::get<1>(info.param));
                         });

// --- Fixed for the life of the process ----------------------------------------------

class ConfigKeyLifetimeTest : public SuiteRegistryTest {};

TEST_F(ConfigKeyLifetimeTest, PathStaysWhileTheNamesFollowTheRegistry) {
    ASSERT_NO_FATAL_FAILURE(Arrange(Stored("Maker", "Tools")));
    const char* first = GetSuiteConfigKeyPath();
    ASSERT_STREQ(first, "SOFTWARE\\Maker\\Tools\\CurrentVersion");
    EXPECT_STREQ(GetSuiteMfgName(), "Maker");
    EXPECT_STREQ(GetSuiteKeyName(), "Tools");

    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "MfgName", "Other"));
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "KeyName", "Kit"));

    // Compares addresses, while the next check compares text: together they show that the buffer
    // has neither moved nor been rewritten, although the registry now says Other and Kit.
    EXPECT_EQ(GetSuiteConfigKeyPath(), first);
    EXPECT_STREQ(GetSuiteConfigKeyPath(), "SOFTWARE\\Maker\\Tools\\CurrentVersion");
    // The pointer is kept to be read again after the next change of the registry.
    const char* mfg = GetSuiteMfgName();
    EXPECT_STREQ(mfg, "Other");
    EXPECT_STREQ(GetSuiteKeyName(), "Kit");
    // The wide path has its own first request, which sees the new identity.
    EXPECT_EQ(testreg::Narrow(GetSuiteConfigKeyPathW()), "SOFTWARE\\Other\\Kit\\CurrentVersion");

    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "MfgName", "Third"));
    // This request is also what rewrites the buffer, so it has to come before the check below,
    // which reads Third through the old pointer. A caller who still needs the earlier name has to
    // copy it before asking again.
    EXPECT_EQ(GetSuiteMfgName(), mfg) << "one process-wide buffer, rewritten";
    EXPECT_STREQ(mfg, "Third");
    // Each form keeps what its own first request saw, so one process can hold two different paths:
    // Maker and Tools in the narrow one, Other and Kit in the wide one.
    EXPECT_EQ(testreg::Narrow(GetSuiteConfigKeyPathW()), "SOFTWARE\\Other\\Kit\\CurrentVersion");
    EXPECT_STREQ(GetSuiteConfigKeyPath(), "SOFTWARE\\Maker\\Tools\\CurrentVersion");
}

// The default path formed without write rights is as final as one formed from a stored identity;
// it is not tried again once the rights are back.
TEST_F(ConfigKeyLifetimeTest, FilledWhateverTheResolutionReported) {
    ASSERT_NO_FATAL_FAILURE(Arrange(NoRights(Nothing())));
    ASSERT_STREQ(GetSuiteConfigKeyPath(), kDefaultConfigKey);
    RestoreRights();
    // The identity could not be stored then; a later store changes nothing.
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "MfgName", "Maker"));
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kIdentityKey, "KeyName", "Tools"));
    EXPECT_STREQ(GetSuiteConfigKeyPath(), kDefaultConfigKey);
    // The name request reads the registry anew and finds Maker, while the path above still carries
    // the default names.
    EXPECT_STREQ(GetSuiteMfgName(), "Maker");
}

// The missing rights outweigh both sources at once: Maker and Tools are stored and the legacy key
// is there, yet neither pair is returned.
TEST_F(ConfigKeyLifetimeTest, NamesWithoutWriteRightsAreTheDefaults) {
    ASSERT_NO_FATAL_FAILURE(Arrange(NoRights(WithLegacy(Stored("Maker", "Tools")))));
    EXPECT_STREQ(GetSuiteMfgName(), "Zantrel");
    EXPECT_STREQ(GetSuiteKeyName(), "Tessaline");
}

// --- Narrow and wide agree ------------------------------------------------------------

class ConfigKeyFormsTest : public SuiteRegistryTest, public testing::WithParamInterface<const char*> {};

TEST_P(ConfigKeyFormsTest, AgreeCharacterForCharacterForAsciiNames) {
    const std::string mfg = GetParam();
    // Brings a space, a hyphen and a digit into each key name, so that even the one-letter case
    // "x" covers more than letters.
    const std::string key = mfg + " Kit-2";
    ASSERT_NO_FATAL_FAILURE(Arrange(Stored(mfg.c_str(), key.c_str())));
    const std::string narrow = GetSuiteConfigKeyPath();
    const std::wstring wide = GetSuiteConfigKeyPathW();
    EXPECT_EQ(narrow, PathOf(mfg, key));
    // Fatal, because the loop below indexes both strings by the length of the narrow one.
    ASSERT_EQ(wide.size(), narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i) {
        // The step through unsigned char keeps a byte from being sign-extended where char is
        // signed: 0xE9 would otherwise turn into 0xFFE9 instead of 0x00E9.
        EXPECT_EQ(wide[i], static_cast<wchar_t>(static_cast<unsigned char>(narrow[i]))) << "at " << i;
    }
}

// No name generator is given, so the tests are numbered; a value such as "A&B (Test) #1" would not
// be a valid test name.
INSTANTIATE_TEST_SUITE_P(ConfigKey, ConfigKeyFormsTest,
                         testing::Values("Zantrel", "Maker Inc.", "A&B (Test) #1", "x"));

// --- Names too long for the path -------------------------------------------------------

struct LengthCase {
    const char* name;
    size_t mfgLength;
    size_t keyLength;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixed parts take 25 characters: names of 998 together fill the path.
const LengthCase kLengthCases[] = {
    {"KeyNamesOfAKey", 255, 255},
    {"FillThePathExactly", 499, 499},
    {"OneTooMany", 499, 500},
    {"LongMfgName", 998, 1},
    {"LongMfgNameOneTooMany", 999, 1},
    {"LongKeyNameOneTooMany", 1, 998},
    {"BothAtTheirLimit", 1023, 1023},
};

class ConfigKeyLengthTest : public SuiteRegistryTest,
                            public testing::WithParamInterface<std::tuple<LengthCase, Form>> {};

// A path that does not fit is cut at the end of the buffer; it then names
// no key, since what is left of the longer name is too long for a key name.
TEST_P(ConfigKeyLengthTest, PathNeverOverflowsItsBuffer) {
    // Two traced rows: OneTooMany has 25 + 499 + 500 = 1024 characters and loses just the last
    // letter of CurrentVersion. BothAtTheirLimit is cut inside the first name: after the 9
    // characters of "SOFTWARE\" there is room for 1014 of its 1023 letters, and the key name does
    // not appear at all.
    const LengthCase& c = std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    const std::string mfg(c.mfgLength, 'm');
    const std::string key(c.keyLength, 'k');
    ASSERT_NO_FATAL_FAILURE(Arrange(Stored(mfg.c_str(), key.c_str())));

    const std::string full = PathOf(mfg, key);
    const std::string path = ConfigKeyPath(form);
    // substr leaves a shorter text whole, so one comparison serves the rows that fit and the rows
    // that are cut.
    EXPECT_EQ(path, full.substr(0, 1023));
    EXPECT_EQ(path == full, full.size() <= 1023);
}

INSTANTIATE_TEST_SUITE_P(ConfigKey, ConfigKeyLengthTest,
                         testing::Combine(testing::ValuesIn(kLengthCases),
                                          testing::Values(Form::kNarrow, Form::kWide)),
                         [](const testing::TestParamInfo<std::tuple<LengthCase, Form>>& info) {
                             return std::string(std::get<0>(info.param).name) + FormName(std::get<1>(info.param));
                         });

TEST_F(ConfigKeyLifetimeTest, CutPathNamesNoKey) {
    // Below the suite's own tree, so that nothing created by mistake outlives
    // the test.
    const std::string key(1000, 'k');
    // The full path would have 25 + 7 + 1000 = 1032 characters. The cut at 1023 leaves the 17
    // characters up to the key name, its 1000 letters and "\Curre". A registry key name may have
    // at most 255 characters, so the path cannot name a key.
    ASSERT_NO_FATAL_FAILURE(Arrange(Stored("Zantrel", key.c_str())));
    const std::wstring path = GetSuiteConfigKeyPathW();
    ASSERT_EQ(path.size(), 1023u);

    RegistryKey opened;
    EXPECT_NE(OpenKeyFull64W(HKEY_LOCAL_MACHINE, path.c_str(), opened.Receive()), ERROR_SUCCESS);
    // Creating says more than opening: an open also fails for a key that is merely absent, whereas
    // a create would have made it.
    EXPECT_NE(CreateKeyFull64W(HKEY_LOCAL_MACHINE, path.c_str(), opened.Receive()), ERROR_SUCCESS);
    EXPECT_FALSE(opened.IsOpen());
    EXPECT_NE(CreateKeyFull64(HKEY_LOCAL_MACHINE, GetSuiteConfigKeyPath(), opened.Receive()), ERROR_SUCCESS);
    EXPECT_FALSE(opened.IsOpen());
    HKEY zantrel = nullptr;
    // Asks for the 64-bit view, where the tests store their keys; a 32-bit process would otherwise
    // be redirected to another tree and count there.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zantrel", 0, KEY_READ | KEY_WOW64_64KEY, &zantrel),
              ERROR_SUCCESS);
    DWORD subkeys = 0;
    EXPECT_EQ(RegQueryInfoKeyW(zantrel, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(zantrel);
    // A create makes missing parent keys on its way, so a failed one could leave some behind. A
    // second subkey here would be such a remainder.
    EXPECT_EQ(subkeys, 1u) << "only the identity key";
}

// --- The first request from many threads at once --------------------------------------

struct RaceCase {
    const char* name;
    // Only whether it is null matters: the stored names are built from nameLength, so the "m" of
    // the second row just means that something is stored.
    const char* storedMfg;  // null: nothing stored
    size_t nameLength;      // of the stored names, made of 'm' and 'k'
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigKeyRaceTest : public SuiteRegistryTest, public testing::WithParamInterface<RaceCase> {};

// Every thread takes its copy of the text as soon as it has the pointer: a
// path published before it is complete shows up as a short or empty copy.
TEST_P(ConfigKeyRaceTest, EveryThreadGetsTheOneCompletePath) {
    std::string expected = kDefaultConfigKey;
    if (GetParam().storedMfg != nullptr) {
        // Two names of 490 make a path of 1005 characters, which still fits; the longer the text
        // takes to write, the likelier a thread is to catch it unfinished.
        const std::string mfg(GetParam().nameLength, 'm');
        const std::string key(GetParam().nameLength, 'k');
        ASSERT_NO_FATAL_FAILURE(Arrange(Stored(mfg.c_str(), key.c_str())));
        expected = PathOf(mfg, key);
    }

    const int kThreads = 32;
    // Manual reset, initially unset: a single SetEvent releases all waiting threads and those that
    // reach the wait later. An auto-reset event would let just one through.
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(start, nullptr);
    // The vectors get their full size before a thread starts, so each thread writes only its own
    // element and nothing is reallocated; no lock is needed.
    std::vector<const char*> narrowPointers(kThreads);
    std::vector<const wchar_t*> widePointers(kThreads);
    std::vector<std::string> narrowTexts(kThreads);
    std::vector<std::wstring> wideTexts(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            WaitForSingleObject(start, INFINITE);
            // Half the threads ask for the wide path first.
            if (i % 2 == 0) {
                narrowPointers[i] = GetSuiteConfigKeyPath();
                narrowTexts[i] = narrowPointers[i];
                widePointers[i] = GetSuiteConfigKeyPathW();
                wideTexts[i] = widePointers[i];
            } else {
                widePointers[i] = GetSuiteConfigKeyPathW();
                wideTexts[i] = widePointers[i];
                narrowPointers[i] = GetSuiteConfigKeyPath();
                narrowTexts[i] = narrowPointers[i];
            }
        });
    }
    SetEvent(start);
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Closed only after the joins, when no thread can still be waiting on it.
    CloseHandle(start);

    const std::wstring expectedWide = testreg::Widen(expected);
    for (int i = 0; i < kThreads; ++i) {
        // Compared with the pointer of thread 0: one differing address would mean that a form has
        // more than one buffer.
        EXPECT_EQ(narrowPointers[i], narrowPointers[0]) << "thread " << i;
        EXPECT_EQ(widePointers[i], widePointers[0]) << "thread " << i;
        EXPECT_EQ(narrowTexts[i], expected) << "thread " << i;
        EXPECT_EQ(wideTexts[i], expectedWide) << "thread " << i;
    }
    EXPECT_EQ(StoredMfg(), GetParam().storedMfg != nullptr ? std::string(GetParam().nameLength, 'm') : "Zantrel");
}

INSTANTIATE_TEST_SUITE_P(ConfigKey, ConfigKeyRaceTest,
                         testing::Values(RaceCase{"NothingStored", nullptr, 0},
                                         RaceCase{"LongStoredNames", "m", 490}),
                         [](const testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

// --- The older installation's configuration key --------------------------------------

struct LegacyCase {
    const char* name;
    const char* storedMfg;  // both null: nothing stored
    const char* storedKey;
    bool legacyConfigKey;   // SOFTWARE\Valcorien\BEXL\CurrentVersion exists
    bool legacyKeyOnly;     // SOFTWARE\Valcorien\BEXL exists without it
    // Set only together with legacyConfigKey, so the rights are taken from a key that exists.
    bool readOnly;          // the legacy configuration key grants only KEY_READ
    bool reported;
};

void PrintTo(const LegacyCase& c, std::ostream* os) {
    *os << c.name;
}

// The path is reported when neither name in force is a legacy one and the legacy configuration key
// exists and is writable. One matching name is enough to suppress it, in any letter case, but only
// as a whole: Valcorienne and BEXL2 do not match. With nothing stored, creating the configuration
// key also creates its parent, the legacy key, which then supplies the identity itself.
const LegacyCase kLegacyCases[] = {
    {"DefaultIdentityWithLegacyConfigKey", "Zantrel", "Tessaline", true, false, false, true},
    {"OtherIdentityWithLegacyConfigKey", "Maker", "Tools", true, false, false, true},
    {"NamesThatOnlyStartLikeTheLegacyOnes", "Valcorienne", "BEXL2", true, false, false, true},
    {"DefaultIdentityWithoutLegacyKeys", "Zantrel", "Tessaline", false, false, false, false},
    {"DefaultIdentityWithLegacyKeyOnly", "Zantrel", "Tessaline", false, true, false, false},
    {"LegacyMfgNameWithLegacyConfigKey", "Valcorien", "Other", true, false, false, false},
    {"LegacyMfgNameWithoutLegacyKeys", "Valcorien", "Other", false, false, false, false},
    {"LegacyKeyNameWithLegacyConfigKey", "Other", "BEXL", true, false, false, false},
    {"LegacyMfgNameOtherCase", "VALCORIEN", "Other", true, false, false, false},
    {"LegacyKeyNameOtherCase", "Maker", "bexl", true, false, false, false},
    {"NothingStoredWithLegacyConfigKey", nullptr, nullptr, true, false, false, false},
    {"LegacyConfigKeyWithoutWriteRights", "Zantrel", "Tessaline", true, false, true, false},
};

class LegacyConfigKeyTest : public SuiteRegistryTest, public testing::WithParamInterface<LegacyCase> {};

TEST_P(LegacyConfigKeyTest, IsReportedOnlyBesideAnotherIdentity) {
    const LegacyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Arrange(Stored(c.storedMfg, c.storedKey)));
    if (c.legacyConfigKey) {
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kLegacyConfigKey));
    }
    if (c.legacyKeyOnly) {
        ASSERT_TRUE(testreg::CreateKey(RegistryView::k64, kLegacyKey));
    }
    if (c.readOnly) {
        MakeReadOnly(kLegacyConfigKey);
    }

    const char* path = GetLegacyConfigKeyPath();
    if (c.reported) {
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, kLegacyConfigKey);
        EXPECT_EQ(GetLegacyConfigKeyPath(), path);
    } else {
        // The message is evaluated only when the check fails, and then path is not null and can be
        // printed.
        EXPECT_EQ(path, nullptr) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(ConfigKey, LegacyConfigKeyTest, testing::ValuesIn(kLegacyCases),
                         [](const testing::TestParamInfo<LegacyCase>& info) { return std::string(info.param.name); });

}  // namespace
