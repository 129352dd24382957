// Event-log reporting, observed at the Windows API: what the three event-log
// calls receive, what the front ends return, and the caller's last-error
// value on every path.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "diag/event_log.h"
#include "tests/diag/event_log_recorder.h"
#include "tests/harness/allocation_watch.h"
#include "tests/harness/import_patch.h"

namespace {

constexpr char kSource[] = "MacroExtTest";
// Differs from the three values that the recorder leaves behind (ERROR_INVALID_NAME,
// ERROR_LOG_FILE_FULL and ERROR_INVALID_HANDLE), so a value that leaks through to the caller is
// noticed.
constexpr DWORD kCallersError = ERROR_ACCESS_DENIED;  // 5

class EventLogTest : public testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against calls
    // that were not patched.
    void SetUp() override { ASSERT_TRUE(log_.installed()); }

    // The one entry written, checked for what every entry carries.
    EventLogEntry OnlyEntry() const {
        std::vector<EventLogEntry> entries = log_.entries();
        // ASSERT macros return without a value and cannot be used in a function that returns an
        // entry. EXPECT notes the failure, and the early return below keeps an empty list from
        // being indexed.
        EXPECT_EQ(entries.size(), 1u);
        if (entries.empty()) {
            return EventLogEntry();
        }
        const EventLogEntry& entry = entries[0];
        EXPECT_EQ(entry.source, kSource);
        EXPECT_EQ(entry.category, 0);
        EXPECT_EQ(entry.eventId, 0x40000002u);
        EXPECT_FALSE(entry.userSidGiven);
        EXPECT_EQ(entry.dataSize, 0u);
        EXPECT_FALSE(entry.dataGiven);
        EXPECT_EQ(entry.strings.size(), 1u);
        EXPECT_FALSE(log_.serverNameGiven());
        EXPECT_EQ(log_.openHandles(), 0u) << "the source was not closed";
        EXPECT_EQ(log_.misusedHandles(), 0u);
        return entry;
    }

    static std::string Message(const EventLogEntry& entry) {
        // An entry without strings gives a marker text, so the comparison fails instead of reading
        // past the end.
        return entry.strings.empty() ? std::string("<none>") : entry.strings[0];
    }

    EventLogRecorder log_;
};

struct SeverityRow {
    EventSeverity severity;
    WORD type;
};

// Only 1 and 2 have types of their own; everything else is logged as information. 0x0101 has the
// low byte 1 and still gives information, so the severity must not be narrowed to a byte before it
// is compared.
const SeverityRow kSeverityRows[] = {
    {0, EVENTLOG_INFORMATION_TYPE},     {1, EVENTLOG_ERROR_TYPE},           {2, EVENTLOG_WARNING_TYPE},
    {3, EVENTLOG_INFORMATION_TYPE},     {4, EVENTLOG_INFORMATION_TYPE},     {5, EVENTLOG_INFORMATION_TYPE},
    {8, EVENTLOG_INFORMATION_TYPE},     {16, EVENTLOG_INFORMATION_TYPE},    {0x0101, EVENTLOG_INFORMATION_TYPE},
    {0xFFFF, EVENTLOG_INFORMATION_TYPE},
};

// `log` holds one entry, of `type`, with the identifier and category every
// entry carries and `text` as its one string, and its source was closed.
void ExpectOneEntry(const EventLogRecorder& log, WORD type, const std::string& text) {
    std::vector<EventLogEntry> entries = log.entries();
    // The ASSERT leaves only this helper; the calling test goes on with its next step.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, type);
    EXPECT_EQ(entries[0].eventId, 0x40000002u);
    EXPECT_EQ(entries[0].category, 0);
    EXPECT_EQ(entries[0].strings, std::vector<std::string>{text});
    EXPECT_EQ(log.openHandles(), 0u);
}

TEST_F(EventLogTest, SeverityGivesTheEventTypeAndEveryEntryTheSameIdentifierCategoryAndOneString) {
    for (const SeverityRow& row : kSeverityRows) {
        SCOPED_TRACE("severity " + std::to_string(row.severity));
        {
            // A recorder for each call starts with an empty list, which ExpectOneEntry relies on
            // when it demands exactly one entry.
            EventLogRecorder log;
            ReportEventLog(kSource, row.severity, "plain message");
            ExpectOneEntry(log, row.type, "plain message");
        }
        {
            EventLogRecorder log;
            // 16 is the length of "value 7 of eight", the text that is logged.
            EXPECT_EQ(ReportEventLogF(kSource, row.severity, "value %d of %s", 7, "eight"), 16);
            ExpectOneEntry(log, row.type, "value 7 of eight");
        }
    }
}

TEST_F(EventLogTest, CoreCallWritesTheMessageUnderTheNamedSource) {
    // The core call takes a finished message and not a format, so the percent signs have to arrive
    // unchanged.
    ReportEventLog(kSource, EVENT_SEVERITY_WARNING, "100% sure: %s is not a format here");
    EventLogEntry entry = OnlyEntry();
    EXPECT_EQ(entry.type, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(Message(entry), "100% sure: %s is not a format here");
}

TEST_F(EventLogTest, InformationFrontEndAlwaysWritesInformation) {
    EXPECT_EQ(ReportEventLogInfoF(kSource, "%d", 240000), 6);
    EventLogEntry entry = OnlyEntry();
    EXPECT_EQ(entry.type, EVENTLOG_INFORMATION_TYPE);
    EXPECT_EQ(Message(entry), "240000");
}

TEST_F(EventLogTest, EachCallOpensAndClosesItsOwnSource) {
    ReportEventLog("First", EVENT_SEVERITY_ERROR, "one");
    ReportEventLogF("Second", EVENT_SEVERITY_ERROR, "two");
    ReportEventLogInfoF("Third", "three");
    // Three separate opens in call order show that no handle is kept from one call to the next,
    // even when calls follow each other directly.
    EXPECT_EQ(log_.openedSources(), (std::vector<std::string>{"First", "Second", "Third"}));
    std::vector<EventLogEntry> entries = log_.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].source, "First");
    EXPECT_EQ(entries[2].source, "Third");
    EXPECT_EQ(log_.openHandles(), 0u);
    EXPECT_EQ(log_.misusedHandles(), 0u);
}

// The three operations, each logging "x" at severity 1 (the information
// front end at its own severity).
using LogCall = void (*)();
// The lambdas in the table capture nothing and so convert to plain function pointers.
struct LogCallRow {
    const char* name;
    LogCall call;
};
const LogCallRow kLogCalls[] = {
    {"ReportEventLog", [] { ReportEventLog(kSource, EVENT_SEVERITY_ERROR, "x"); }},
    {"ReportEventLogF", [] { ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, "%s", "x"); }},
    {"ReportEventLogInfoF", [] { ReportEventLogInfoF(kSource, "%s", "x"); }},
};

// Runs every operation through each of three outcomes. The recorder changes the last-error value
// in all of them, so the caller's value survives only if the reporting code saves and restores it.
TEST_F(EventLogTest, LastErrorIsKeptWhetherTheEntryIsWrittenTheWriteFailsOrTheSourceCannotBeOpened) {
    enum Outcome { kWritten, kWriteFails, kOpenFails };
    for (Outcome outcome : {kWritten, kWriteFails, kOpenFails}) {
        for (const LogCallRow& row : kLogCalls) {
            SCOPED_TRACE(std::string(row.name) + ", outcome " + std::to_string(outcome));
            EventLogRecorder log;
            log.SetWriteFails(outcome == kWriteFails);
            log.SetOpenFails(outcome == kOpenFails);
            // Set after the recorder has been prepared and directly before the call, so that
            // nothing else can change the value in between.
            SetLastError(kCallersError);
            row.call();
            EXPECT_EQ(GetLastError(), kCallersError);
            EXPECT_EQ(log.openedSources().size(), 1u);
            // The recorder also keeps an entry whose write fails, so only the refused open leaves
            // none.
            EXPECT_EQ(log.entries().size(), outcome == kOpenFails ? 0u : 1u);
            EXPECT_EQ(log.openHandles(), 0u) << "a source opened was not closed";
            EXPECT_EQ(log.misusedHandles(), 0u);
        }
    }
}

TEST_F(EventLogTest, SourceThatCannotBeOpenedDropsTheMessageAndTheFrontEndStillReturnsItsLength) {
    log_.SetOpenFails(true);
    // The result is the length of the formatted text, 6 for "240000", and says nothing about
    // whether the message was logged.
    EXPECT_EQ(ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, "%d", 240000), 6);
    EXPECT_EQ(ReportEventLogInfoF(kSource, "abc"), 3);
    EXPECT_TRUE(log_.entries().empty());
    EXPECT_EQ(log_.misusedHandles(), 0u);
}

// A missing source drops the message as a source that cannot be opened
// does, and the front ends still return the formatter's result; without a
// format there is nothing to format.
struct NullArgumentRow {
    const char* name;
    int (*call)();
    int result;
};
// The core call returns nothing, so its lambdas return 0 to fit the common signature. A missing
// source still gives the formatted length, 6 or 3, while a missing format gives -1.
const NullArgumentRow kNullArgumentRows[] = {
    {"ReportEventLog without source", [] { ReportEventLog(nullptr, EVENT_SEVERITY_ERROR, "message"); return 0; }, 0},
    {"ReportEventLog without message", [] { ReportEventLog(kSource, EVENT_SEVERITY_ERROR, nullptr); return 0; }, 0},
    {"ReportEventLogF without source", [] { return ReportEventLogF(nullptr, EVENT_SEVERITY_ERROR, "%d", 240000); }, 6},
    {"ReportEventLogF without format", [] { return ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, nullptr); }, -1},
    {"ReportEventLogInfoF without source", [] { return ReportEventLogInfoF(nullptr, "%s", "abc"); }, 3},
    {"ReportEventLogInfoF without format", [] { return ReportEventLogInfoF(kSource, nullptr); }, -1},
};

TEST_F(EventLogTest, NullSourceMessageOrFormatLogsNothingAndKeepsLastError) {
    for (const NullArgumentRow& row : kNullArgumentRows) {
        SCOPED_TRACE(row.name);
        EventLogRecorder log;
        SetLastError(kCallersError);
        EXPECT_EQ(row.call(), row.result);
        EXPECT_EQ(GetLastError(), kCallersError);
        // No source may even be asked for: the missing argument has to be noticed before the open
        // and not through its failure.
        EXPECT_TRUE(log.openedSources().empty());
        EXPECT_TRUE(log.entries().empty());
    }
}

TEST_F(EventLogTest, EmptyMessageIsWrittenAsOneEmptyString) {
    // The result 0 is a valid length and not a failure, so the entry is still written.
    EXPECT_EQ(ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, "%s", ""), 0);
    EXPECT_EQ(Message(OnlyEntry()), "");
}

struct LengthRow {
    size_t characters;  // of the formatted message
    int result;
    size_t logged;      // characters that reach the log
};

// The limit lies between 5119 and 5120: up to 5119 characters the result is the length and the
// message is whole, from 5120 on the result is -1 and the first 5119 characters are logged.
const LengthRow kLengthRows[] = {
    {5118, 5118, 5118},
    {5119, 5119, 5119},
    {5120, -1, 5119},
    {5121, -1, 5119},
    {100000, -1, 5119},
};

// A message of `characters` characters whose every position is recognisable,
// so that a cut shows where it was made.
std::string PatternText(size_t characters) {
    std::string text(characters, ' ');
    for (size_t i = 0; i < characters; ++i) {
        // The letters run from a to z and start again every 26 positions. The last character kept
        // of a cut message, at index 5118, is 'w', since 5118 is 196 times 26 plus 22.
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

TEST_F(EventLogTest, LongMessagesAreLoggedWholeUpTo5119CharactersAndCutWithTheirStartKeptBeyond) {
    for (const LengthRow& row : kLengthRows) {
        SCOPED_TRACE(std::to_string(row.characters) + " characters");
        const std::string text = PatternText(row.characters);
        // Both formatting front ends go through every length, so they have to share the same limit
        // and the same result for a cut message.
        for (bool information : {false, true}) {
            EventLogRecorder log;
            SetLastError(kCallersError);
            const int result = information ? ReportEventLogInfoF(kSource, "%s", text.c_str())
                                           : ReportEventLogF(kSource, EVENT_SEVERITY_WARNING, "%s", text.c_str());
            EXPECT_EQ(result, row.result);
            EXPECT_EQ(GetLastError(), kCallersError);
            std::vector<EventLogEntry> entries = log.entries();
            ASSERT_EQ(entries.size(), 1u);
            ASSERT_EQ(entries[0].strings.size(), 1u);
            EXPECT_EQ(entries[0].strings[0], text.substr(0, row.logged));
        }
    }
}

TEST_F(EventLogTest, LengthProducedByTheFormatItselfCountsTheSame) {
    // Field widths make long messages from short arguments.
    EXPECT_EQ(ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, "%5119d", 42), 5119);
    // The number is padded to 5118 blanks and "42"; the cut removes the "2", so the logged text
    // ends in "4".
    EXPECT_EQ(ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, "%5120d", 42), -1);
    // 5000 characters, the bar and 200 more make 5201, so the cut falls inside the second field
    // although each field alone would fit.
    EXPECT_EQ(ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, "%-5000s|%200d", "left", 7), -1);
    std::vector<EventLogEntry> entries = log_.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].strings[0], std::string(5117, ' ') + "42");
    EXPECT_EQ(entries[1].strings[0], std::string(5117, ' ') + " 4") << "the first 5119 characters are kept";
    EXPECT_EQ(entries[2].strings[0].size(), 5119u);
    EXPECT_EQ(entries[2].strings[0].substr(0, 4), "left");
}

// Each message carries its thread, its number and a tail whose length depends on the thread, 0 to
// 700 characters. Text mixed between threads would therefore show up as a wrong tail, and a lost
// or doubled message as a wrong count.
TEST_F(EventLogTest, CallsFromManyThreadsAtOnceEachWriteTheirOwnMessage) {
    constexpr int kThreads = 8;
    constexpr int kMessages = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int m = 0; m < kMessages; ++m) {
                // The temporary string lives until the end of the whole call, so the pointer from
                // c_str() stays valid while the message is formatted.
                ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, "thread %d message %d %s", t, m,
                                std::string(static_cast<size_t>(100 * t), 'x').c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<EventLogEntry> entries = log_.entries();
    ASSERT_EQ(entries.size(), static_cast<size_t>(kThreads * kMessages));
    std::vector<int> seen(kThreads * kMessages, 0);
    for (const EventLogEntry& entry : entries) {
        ASSERT_EQ(entry.strings.size(), 1u);
        int t = -1;
        int m = -1;
        // One byte more than the 1023 characters that sscanf may store, for the terminator.
        char tail[1024] = {};
        // Thread 0 has an empty tail, so sscanf fills only two fields there; the others give
        // three.
        ASSERT_EQ(std::sscanf(entry.strings[0].c_str(), "thread %d message %d %1023s", &t, &m, tail) >= 2, true)
            << entry.strings[0];
        // Has to come before the counting below, which uses both numbers as an index.
        ASSERT_TRUE(t >= 0 && t < kThreads && m >= 0 && m < kMessages) << entry.strings[0];
        EXPECT_EQ(std::string(tail), std::string(static_cast<size_t>(100 * t), 'x'));
        // Every pair has a slot of its own: thread 3, message 7 counts at 3 * 50 + 7 = 157.
        ++seen[t * kMessages + m];
    }
    for (int count : seen) {
        EXPECT_EQ(count, 1);
    }
    EXPECT_EQ(log_.openHandles(), 0u);
    EXPECT_EQ(log_.misusedHandles(), 0u);
}

// Stand-ins for the event-log calls that take no memory themselves, so that
// whatever the watch counts was asked for by the reporting code.
HANDLE WINAPI SilentRegisterEventSource(LPCSTR, LPCSTR) {
    // Has to be other than null, or the reporting code would take the open as failed and skip the
    // write that is to be measured.
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x4E104));
}
BOOL WINAPI SilentReportEvent(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCSTR*, LPVOID) {
    return TRUE;
}
BOOL WINAPI SilentDeregisterEventSource(HANDLE) {
    return TRUE;
}

// Covers short, exactly fitting and cut messages, a missing source and a missing format. The
// patches and both long texts are made before the watch starts, because building them may
// allocate.
TEST(EventLogMemoryTest, ReportsOfEveryLengthAllocateNoHeapMemory) {
    HMODULE program = GetModuleHandleA(nullptr);
    ImportPatch registerSource(program, "advapi32.dll", "RegisterEventSourceA",
                               reinterpret_cast<void*>(SilentRegisterEventSource));
    ImportPatch report(program, "advapi32.dll", "ReportEventA", reinterpret_cast<void*>(SilentReportEvent));
    ImportPatch deregister(program, "advapi32.dll", "DeregisterEventSource",
                           reinterpret_cast<void*>(SilentDeregisterEventSource));
    ASSERT_TRUE(registerSource.installed() && report.installed() && deregister.installed());
    const std::string exact = PatternText(5119);
    const std::string tooLong = PatternText(20000);
    int results[6] = {};
    // Starts at -1, so that the check for 0 cannot pass unless the count was really read.
    long allocations = -1;
    {
        AllocationWatch watch(program);
        ASSERT_TRUE(watch.watching());
        // "text -7 7 abc  3.25" has 19 characters, as the field width of 5 puts a blank before
        // 3.25.
        results[0] = ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, "%s %d %u %x %5.2f", "text", -7, 7u, 0xABCu, 3.25);
        results[1] = ReportEventLogF(kSource, EVENT_SEVERITY_WARNING, "%s", exact.c_str());
        results[2] = ReportEventLogF(kSource, EVENT_SEVERITY_WARNING, "%s", tooLong.c_str());
        results[3] = ReportEventLogInfoF(kSource, "%5120d", 42);
        results[4] = ReportEventLogInfoF(nullptr, "%d", 240000);
        ReportEventLog(kSource, EVENT_SEVERITY_ERROR, exact.c_str());
        results[5] = ReportEventLogF(kSource, EVENT_SEVERITY_ERROR, nullptr);
        // Read inside the block and before the checks, whose vectors allocate memory themselves.
        allocations = watch.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(std::vector<int>(results, results + 6), (std::vector<int>{19, 5119, -1, -1, 6, -1}));
}

// The counterpart to the test above: a watch that missed allocations would report 0 there as well,
// so here it has to count a known one.
TEST(EventLogMemoryTest, TheWatchSeesAnAllocationOfThisProgram) {
    AllocationWatch watch(GetModuleHandleA(nullptr));
    ASSERT_TRUE(watch.watching());
    // The volatile pointer keeps the compiler from removing the unused malloc and free pair, which
    // would leave nothing to count.
    void* volatile memory = std::malloc(5120);
    const long allocations = watch.count();
    std::free(memory);
    EXPECT_EQ(allocations, 1);
}

// C linkage keeps the name unmangled, so that it links with a function compiled as C.
extern "C" int ReportFromC(const char* source, const char* text);

TEST_F(EventLogTest, FrontEndCalledFromCWritesTheSameEntry) {
    // 6 is the length of "from C"; the entry is expected to be a warning, unlike those of the
    // information front end.
    EXPECT_EQ(ReportFromC(kSource, "from C"), 6);
    EventLogEntry entry = OnlyEntry();
    EXPECT_EQ(entry.type, EVENTLOG_WARNING_TYPE);
    EXPECT_EQ(Message(entry), "from C");
}

// Without the recorder the calls reach Wine's own event log.
TEST(EventLogSystemTest, RealEventLogCallsReturnAndKeepLastError) {
    // Set once for both calls: the check at the end fails if either of them changes the value.
    // With no recorder in place, the entries themselves are not examined.
    SetLastError(kCallersError);
    ReportEventLog("MacroExtTest", EVENT_SEVERITY_ERROR, "message from the tests");
    EXPECT_EQ(ReportEventLogInfoF("MacroExtTest", "%d", 240000), 6);
    EXPECT_EQ(GetLastError(), kCallersError);
}

}  // namespace
