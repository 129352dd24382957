// The GPIB-32 library probe against the GPIB-32 double: the file chosen by
// "Gpib32Status", missing and incomplete libraries, the copyright text and
// its copy, the board test's calls, and that no query leaves the library
// loaded.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gpib/gpib32_probe.h"
#include "tests/doubles/gpib/gpib32_double_client.h"
#include "tests/gpib/library_load_recorder.h"
#include "tests/harness/registry_fixture.h"

namespace {

constexpr char kConfigKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
// Compared in full, including the leading line break.
constexpr char kNotInstalled[] = "\r\n<A non-Zantrel 488 library is not installed.>";

// The double's text names its variant and file, so comparing it also proves which library gave the
// answer.
std::string CopyrightOf(const char* variant, const char* file) {
    return std::string("Copyright (C) GPIB-32 double ") + variant + "/" + file;
}

// Looks the module up by name without adding a reference, so the check itself does not keep a
// library loaded.
bool IsLoaded(const char* file) {
    return GetModuleHandleA(file) != nullptr;
}

// A failed assertion here leaves only this helper; the calling test goes on with the failure
// recorded.
void SetStatus(const std::string& text) {
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, kConfigKey, "Gpib32Status", text));
}

class Gpib32ProbeTest : public CleanRegistryTest {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        ASSERT_TRUE(loads_.installed());
        UseVariant("complete");
    }
    void TearDown() override {
        // The DLL directory belongs to the whole process, so it is put back before the next test.
        SetDllDirectoryA(nullptr);
        // Locals of the test body are destroyed before TearDown, so a load found here has outlived
        // the test.
        EXPECT_FALSE(IsLoaded(kGpib32File));
        EXPECT_FALSE(IsLoaded(kGpib32OrigFile));
        CleanRegistryTest::TearDown();
    }

    // The probe finds the library files of this variant's folder.
    void UseVariant(const char* variant) { ASSERT_TRUE(SetDllDirectoryA(Gpib32DoubleFolder(variant).c_str())); }

    // Every query made one load, and freed whatever it loaded.
    void ExpectEachQueryLoadedAndFreed(size_t queries, const char* file) const {
        std::vector<LibraryCall> calls = loads_.calls();
        size_t loads = 0;
        for (const LibraryCall& call : calls) {
            EXPECT_EQ(call.file, file);
            if (call.function == "LoadLibraryExW") {
                ++loads;
                EXPECT_TRUE(call.fullPath) << "a file of a folder the probe chose";
                EXPECT_EQ(call.searchFlags, static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH))
                    << "its own imports found from its folder";
            }
        }
        EXPECT_EQ(loads, queries);
        EXPECT_EQ(loads_.heldLoads(), 0u) << "a query left the library loaded";
    }

    LibraryLoadRecorder loads_;
};

struct StatusRow {
    const char* stored;  // null: not stored
    const char* file;
};

// Only exactly 1 and 4 choose gpib-32.orig.dll. The near misses matter: -4 would match if the sign
// were dropped, 14 if only its first digit were read, and 65537 (0x10001) if the number were cut
// to 16 bits.
const StatusRow kStatusRows[] = {
    {nullptr, "gpib-32.dll"},  {"0", "gpib-32.dll"},  {"1", "gpib-32.orig.dll"}, {"2", "gpib-32.dll"},
    {"3", "gpib-32.dll"},      {"4", "gpib-32.orig.dll"}, {"5", "gpib-32.dll"},  {"99", "gpib-32.dll"},
    {"-1", "gpib-32.dll"},     {"-4", "gpib-32.dll"},  {"14", "gpib-32.dll"},      {"65537", "gpib-32.dll"},
};

TEST_F(Gpib32ProbeTest, StatusChoosesTheFileForEveryQuery) {
    for (const StatusRow& row : kStatusRows) {
        SCOPED_TRACE(std::string("Gpib32Status ") + (row.stored ? row.stored : "absent"));
        // The absent row must stay first in the table, since nothing removes the value once a row
        // has stored it; later rows overwrite it.
        if (row.stored != nullptr) {
            SetStatus(row.stored);
        }
        loads_.Clear();
        EXPECT_EQ(GetGpib32CopyrightText(), CopyrightOf("complete", row.file));
        EXPECT_EQ(IsGpib32BoardPresent(0), 1);
        ExpectEachQueryLoadedAndFreed(2, row.file);
        std::vector<LibraryCall> calls = loads_.calls();
        // Two queries give load, free, load, free, so the frees are at 1 and 3. This order shows
        // that the first query let go of the library before the second one loaded it.
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[1].function, "FreeLibrary");
        EXPECT_EQ(calls[3].function, "FreeLibrary");
    }
}

// The status is read anew at each query, so a value remembered from the first one would fail here.
TEST_F(Gpib32ProbeTest, ChangedStatusTakesEffectAtTheNextQuery) {
    EXPECT_EQ(GetGpib32CopyrightText(), CopyrightOf("complete", kGpib32File));
    SetStatus("4");
    EXPECT_EQ(GetGpib32CopyrightText(), CopyrightOf("complete", kGpib32OrigFile));
    SetStatus("3");
    EXPECT_EQ(GetGpib32CopyrightText(), CopyrightOf("complete", kGpib32File));
}

TEST_F(Gpib32ProbeTest, BoardQueryAsksTheChosenFile) {
    // Both files are held loaded by the test, so their call logs survive the probe's own load and
    // free.
    Gpib32DoubleClient plain = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    Gpib32DoubleClient orig = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32OrigFile);
    ASSERT_TRUE(plain.valid() && orig.valid());
    SetStatus("1");
    EXPECT_EQ(IsGpib32BoardPresent(2), 1);
    EXPECT_TRUE(plain.Calls().empty());
    // One board query makes three calls: ibfind, ibask and ibonl. Board 2 becomes the unit name
    // GPIB2.
    ASSERT_EQ(orig.Calls().size(), 3u);
    EXPECT_STREQ(orig.Calls()[0].name, "GPIB2");
}

TEST_F(Gpib32ProbeTest, WithoutALibraryFileEveryBoardIsAbsentAndTheCopyrightIsTheNotInstalledMessage) {
    UseVariant("none");
    for (const char* status : {"99", "1"}) {
        SCOPED_TRACE(std::string("Gpib32Status ") + status);
        SetStatus(status);
        for (int board : {0, 1, 3, -1, INT_MIN, INT_MAX}) {
            // A marker value: the failed load inside the query sets an error of its own, and the
            // probe must put the caller's back.
            SetLastError(ERROR_ACCESS_DENIED);
            EXPECT_EQ(IsGpib32BoardPresent(board), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        SetLastError(ERROR_ACCESS_DENIED);
        EXPECT_STREQ(GetGpib32CopyrightText(), kNotInstalled);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // Makes sure the absent answers came from loads that failed, not from a library found
    // somewhere else.
    for (const LibraryCall& call : loads_.calls()) {
        EXPECT_FALSE(call.succeeded);
    }
}

TEST_F(Gpib32ProbeTest, LibraryLackingAnEntryPointIsUnloadedAtOnceAndTreatedAsAbsent) {
    for (const char* variant : {"no_ibonl", "no_ibfind", "no_ibask"}) {
        for (const char* status : {"99", "4"}) {
            SCOPED_TRACE(std::string(variant) + ", Gpib32Status " + status);
            UseVariant(variant);
            SetStatus(status);
            // Follows the status table: 4 selects the .orig file and 99 the plain one.
            const char* file = std::strcmp(status, "4") == 0 ? kGpib32OrigFile : kGpib32File;
            loads_.Clear();
            SetLastError(ERROR_ACCESS_DENIED);
            EXPECT_STREQ(GetGpib32CopyrightText(), kNotInstalled);
            EXPECT_EQ(IsGpib32BoardPresent(0), 0);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            EXPECT_FALSE(IsLoaded(file));
            std::vector<LibraryCall> calls = loads_.calls();
            // Both queries load the file and free it again. The successful first load tells this
            // case apart from a missing file, which gives the same answers.
            ASSERT_EQ(calls.size(), 4u);
            EXPECT_TRUE(calls[0].succeeded);
            EXPECT_EQ(calls[1].function, "FreeLibrary");
            EXPECT_EQ(loads_.heldLoads(), 0u);
        }
    }
}

TEST_F(Gpib32ProbeTest, LibraryLackingIbonlIsNeverAskedAboutABoard) {
    UseVariant("no_ibonl");
    // Holding the library keeps its log readable after the query. An empty log means the missing
    // ibonl was noticed before ibfind was called, so no unit was opened that could not be taken
    // off line.
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("no_ibonl"), kGpib32File);
    ASSERT_TRUE(library.valid());
    EXPECT_EQ(IsGpib32BoardPresent(0), 0);
    EXPECT_TRUE(library.Calls().empty());
}

TEST_F(Gpib32ProbeTest, LibraryWithoutCopyrightStringGivesAnEmptyTextAndStillAnswersTheBoardTest) {
    UseVariant("no_copyright");
    // Looking up the missing name fails inside: the caller's value stays.
    SetLastError(ERROR_ACCESS_DENIED);
    const char* text = GetGpib32CopyrightText();
    // Read directly after the query, before another call can change the thread's last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(IsGpib32BoardPresent(0), 1);
    ExpectEachQueryLoadedAndFreed(2, kGpib32File);
}

TEST_F(Gpib32ProbeTest, CopyrightTextIsStillReadableAfterTheLibraryIsUnloaded) {
    const char* text = GetGpib32CopyrightText();
    // With the library gone, a pointer into its data would be invalid, so the text has to be the
    // probe's own copy.
    ASSERT_FALSE(IsLoaded(kGpib32File));
    EXPECT_STREQ(text, CopyrightOf("complete", kGpib32File).c_str());
    // A board query does not touch the copy.
    EXPECT_EQ(IsGpib32BoardPresent(0), 1);
    EXPECT_STREQ(text, CopyrightOf("complete", kGpib32File).c_str());
}

TEST_F(Gpib32ProbeTest, CopyrightQueryOfAMissingOrIncompleteLibraryDoesNotTouchThePreviousCopy) {
    // This pointer is kept across the two queries below. Neither the not-installed message nor the
    // empty text may be written into the buffer it points to.
    const char* text = GetGpib32CopyrightText();
    UseVariant("no_ibask");
    EXPECT_STREQ(GetGpib32CopyrightText(), kNotInstalled);
    UseVariant("no_copyright");
    EXPECT_STREQ(GetGpib32CopyrightText(), "");
    EXPECT_STREQ(text, CopyrightOf("complete", kGpib32File).c_str());
}

// One text length given to the library, and the length the probe's copy must have.
struct CopyrightLengthRow {
    size_t characters;
    bool terminated;  // false: no zero within the library's whole data item
    size_t kept;
};

TEST_F(Gpib32ProbeTest, LongCopyrightTextIsCutTo1023CharactersAndTerminated) {
    // The rows sit around the limit: 1023 characters are kept whole and 1024 lose one. The last
    // row fills the whole data item without a zero, so the copy must stop by count and not by
    // looking for the end.
    const CopyrightLengthRow rows[] = {
        {0, true, 0},       {1, true, 1},       {1022, true, 1022}, {1023, true, 1023},
        {1024, true, 1023}, {5000, true, 1023}, {kGpib32DoubleCopyrightBytes, false, 1023},
    };
    // The probe's load reaches this same module, so it sees the text set through the client.
    // Without the held load the text would go away with each free.
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    ASSERT_TRUE(library.valid());
    for (const CopyrightLengthRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.characters) + " characters");
        std::string text(row.characters, ' ');
        for (size_t i = 0; i < text.size(); ++i) {
            // The letters run from A to Z and start again at index 26, so a shifted copy would
            // differ from the expected text.
            text[i] = static_cast<char>('A' + i % 26);
        }
        library.SetCopyright(text);
        const char* copy = GetGpib32CopyrightText();
        EXPECT_EQ(std::strlen(copy), row.kept);
        EXPECT_EQ(std::string(copy), text.substr(0, row.kept));
    }
}

TEST_F(Gpib32ProbeTest, UnitNameIsGpibWithTheBoardAsASignedDecimal) {
    // INT_MIN gives the longest name, 15 characters before the terminator.
    const std::pair<int, const char*> rows[] = {
        {0, "GPIB0"},   {3, "GPIB3"},   {-1, "GPIB-1"}, {15, "GPIB15"}, {INT_MAX, "GPIB2147483647"},
        {INT_MIN, "GPIB-2147483648"},
    };
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    ASSERT_TRUE(library.valid());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        // Clears the log, so that calls[0] is the ibfind of this row.
        library.Reset();
        EXPECT_EQ(IsGpib32BoardPresent(row.first), 1);
        std::vector<Gpib32DoubleCall> calls = library.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].op, GPIBDBL_IBFIND);
        EXPECT_STREQ(calls[0].name, row.second);
    }
}

TEST_F(Gpib32ProbeTest, DescriptorMinusOneMeansNoUnitAndNothingElseIsCalled) {
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    ASSERT_TRUE(library.valid());
    // A null name sets the answer for every unit name that has none of its own.
    library.SetFindAnswer(nullptr, -1);
    EXPECT_EQ(IsGpib32BoardPresent(0), 0);
    std::vector<Gpib32DoubleCall> calls = library.Calls();
    // With no unit found there is no descriptor to ask or to take off line.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, GPIBDBL_IBFIND);
}

TEST_F(Gpib32ProbeTest, EveryOtherDescriptorIsAskedAndTakenOffLine) {
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    ASSERT_TRUE(library.valid());
    // Only -1 means failure. The other negative values are here because a test for less than zero
    // would wrongly reject them, and 0 because it is a valid descriptor too.
    for (int descriptor : {-2, 0, 1, 32, INT_MIN, INT_MAX}) {
        SCOPED_TRACE("descriptor " + std::to_string(descriptor));
        library.Reset();
        library.SetFindAnswer(nullptr, descriptor);
        EXPECT_EQ(IsGpib32BoardPresent(0), 1);
        std::vector<Gpib32DoubleCall> calls = library.Calls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[1].op, GPIBDBL_IBASK);
        EXPECT_EQ(calls[1].descriptor, descriptor);
        EXPECT_EQ(calls[1].option, 0x80A1);
        EXPECT_EQ(calls[2].op, GPIBDBL_IBONL);
        EXPECT_EQ(calls[2].descriptor, descriptor);
        EXPECT_EQ(calls[2].option, 0) << "ibonl's value";
    }
}

TEST_F(Gpib32ProbeTest, BoardIsFoundByItsOwnUnitName) {
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    ASSERT_TRUE(library.valid());
    library.SetFindAnswer(nullptr, -1);
    // Only GPIB1 gets a descriptor, so boards 0 and 2 fall back to -1 and are absent.
    library.SetFindAnswer("GPIB1", 17);
    EXPECT_EQ(IsGpib32BoardPresent(0), 0);
    EXPECT_EQ(IsGpib32BoardPresent(1), 1);
    EXPECT_EQ(IsGpib32BoardPresent(2), 0);
}

// What the double's ibask does (whether it writes, which value, which status) and the answer
// expected from the probe.
struct AskRow {
    bool writes;
    int value;
    int status;
    int present;
};

TEST_F(Gpib32ProbeTest, AskAnswer4095MeansAbsentAndEveryOtherAnswerPresent) {
    // 4095 is compared as a full signed int: 0x10FFF has the same low 16 bits (0x0FFF) but counts
    // as present, and so does -4095.
    const AskRow rows[] = {
        {true, 4095, 0, 0},      {true, 4094, 0, 1},   {true, 0, 0, 1},      {true, 4096, 0, 1},
        {true, -4095, 0, 1},     {true, 0x10FFF, 0, 1}, {true, -1, 0, 1},
        {true, 4095, 0x8000, 0},  // the status is not looked at
        {false, 0, 0x8000, 1},    // ibask fails without writing: the value stays 0
    };
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    ASSERT_TRUE(library.valid());
    for (const AskRow& row : rows) {
        SCOPED_TRACE("ibask " + std::string(row.writes ? "writes " + std::to_string(row.value) : "writes nothing") +
                     ", status " + std::to_string(row.status));
        library.Reset();
        library.SetAskAnswer(row.writes, row.value, row.status);
        EXPECT_EQ(IsGpib32BoardPresent(4), row.present);
        std::vector<Gpib32DoubleCall> calls = library.Calls();
        // The absent answer also takes all three calls, so a unit that ibfind opened is released
        // whatever ibask says.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[2].op, GPIBDBL_IBONL) << "the unit is taken off line in every case";
    }
}

TEST_F(Gpib32ProbeTest, LibraryLoadedByTheProcessItselfStaysLoaded) {
    Gpib32DoubleClient library = Gpib32DoubleClient::Load(Gpib32DoubleFolder("complete"), kGpib32File);
    ASSERT_TRUE(library.valid());
    EXPECT_EQ(IsGpib32BoardPresent(0), 1);
    EXPECT_EQ(GetGpib32CopyrightText(), CopyrightOf("complete", kGpib32File));
    EXPECT_TRUE(IsLoaded(kGpib32File));
    EXPECT_EQ(library.Variant(), "complete/gpib-32.dll");
    EXPECT_EQ(library.Calls().size(), 3u);
    size_t references = 0;
    for (const LibraryCall& call : loads_.calls()) {
        references += call.function == "GetModuleHandleExW" ? 1 : 0;
        EXPECT_NE(call.function, "LoadLibraryExW") << "the loaded library is used, not looked for";
    }
    EXPECT_EQ(references, 2u) << "each query takes a reference on the program's load";
    EXPECT_EQ(loads_.heldLoads(), 0u) << "and gives it back";
    // The probe's own loads were all released: once the process drops its
    // load, the library is gone.
    library.Unload();
    EXPECT_FALSE(IsLoaded(kGpib32File));
}

TEST_F(Gpib32ProbeTest, EveryQueryLoadsTheLibraryAgainAndLeavesNothingLoaded) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(IsGpib32BoardPresent(i), 1);
        EXPECT_FALSE(IsLoaded(kGpib32File));
        EXPECT_EQ(GetGpib32CopyrightText(), CopyrightOf("complete", kGpib32File));
        EXPECT_FALSE(IsLoaded(kGpib32File));
    }
    // Three rounds of two queries each.
    ExpectEachQueryLoadedAndFreed(6, kGpib32File);
}

// The library takes its time in every call, so that queries that overlapped
// would meet a library freed, or a binding emptied, by another one.
TEST_F(Gpib32ProbeTest, ManyThreadsQueryingAtOnceGetTheirAnswersAndLeaveNothingLoaded) {
    constexpr int kThreads = 12;
    constexpr int kQueries = 15;
    UseVariant("slow");
    const std::string expected = CopyrightOf("slow", kGpib32File);
    // One counter for each thread, so the threads share no element and need no lock.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop changes it while earlier
        // threads are running.
        threads.emplace_back([&, t] {
            for (int q = 0; q < kQueries; ++q) {
                if (IsGpib32BoardPresent(q) != 1) {
                    ++wrong[static_cast<size_t>(t)];
                }
                if (expected != GetGpib32CopyrightText()) {
                    ++wrong[static_cast<size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // All threads must have ended before their counters and the recorded calls are read.
        thread.join();
    }
    for (int count : wrong) {
        EXPECT_EQ(count, 0);
    }
    // 2 * 12 * 15 gives 360 loads, all of which must have been freed again.
    ExpectEachQueryLoadedAndFreed(2 * kThreads * kQueries, kGpib32File);
}

}  // namespace
