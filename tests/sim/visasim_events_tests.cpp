// Events through the simulator DLL's VISA functions, as a lab's program uses
// them: rules that raise interrupts and signals, the queue and its waits,
// handlers on the simulator's thread, and what viClose does to them. Each
// case is its own process, so the file is read anew in each.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/harness/text_lines.h"
#include "tests/sim/sim_library.h"

namespace {

// CTRL written with one bit raises what that bit's rule says.
const char kInstruments[] = R"({"visasim": 1, "instruments": [
  {"resource": "VXI0::24::INSTR",
   "registers": [
     {"name": "CTRL", "address": "0x04", "width": 16},
     {"name": "STATUS", "address": "0x06", "width": 16}],
   "rules": [
     {"when": {"write": "CTRL", "mask": "0x0001", "equals": "0x0001"},
      "then": {"event": "interrupt", "level": 3, "statusId": "0x80004C18"}},
     {"when": {"write": "CTRL", "mask": "0x0002", "equals": "0x0002"},
      "then": {"event": "signal", "statusId": "0xFD18"}},
     {"when": {"write": "CTRL", "mask": "0x0004", "equals": "0x0004"},
      "then": {"event": "interrupt", "level": 5, "statusId": "0x55", "afterUs": 200000}},
     {"when": {"write": "CTRL", "mask": "0x0008", "equals": "0x0008"},
      "then": [{"register": "STATUS", "set": "0x8000"},
               {"event": "signal", "statusId": "0x0001", "afterUs": 1000}]}]},
  {"resource": "VXI0::25::INSTR",
   "registers": [{"name": "CTRL", "address": "0x04", "width": 16}],
   "rules": [{"when": {"write": "CTRL", "mask": "0x0001", "equals": "0x0001"},
              "then": {"event": "interrupt", "level": 1, "statusId": "0x25"}}]}
]})";

// Each constant sets a single bit, and each rule on this instrument masks a single bit of CTRL, so
// one write matches one rule. Writing 0x0002 matches the signal rule, because under the first
// rule's mask 0x0001 it gives 0, not 0x0001. Two bits in one write would meet the conditions of
// two rules.
constexpr uint16_t kRaiseInterrupt = 0x0001;
constexpr uint16_t kRaiseSignal = 0x0002;
constexpr uint16_t kRaiseLaterInterrupt = 0x0004;
constexpr uint16_t kSetStatusThenSignal = 0x0008;

// The types come from the header's own declarations through decltype, which names the functions
// without calling or linking to them. The entries stay null until SetUp resolves them from the
// loaded library.
struct EventFunctions {
    decltype(&viEnableEvent) enable = nullptr;
    decltype(&viDisableEvent) disable = nullptr;
    decltype(&viDiscardEvents) discard = nullptr;
    decltype(&viWaitOnEvent) wait = nullptr;
    decltype(&viInstallHandler) install = nullptr;
    decltype(&viUninstallHandler) uninstall = nullptr;
};

// Function is deduced from the entry passed in, so the pointer takes that member's exact signature
// and calling convention. The cast goes through void* because compilers can warn about a direct
// cast between unrelated function pointer types. A name the module does not export leaves the
// entry null.
template <typename Function>
void Resolve(HMODULE module, const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// What a handler saw, for the test thread to check.
struct HandlerRecord {
    // The results are atomics because the handler writes them on the simulator's thread while the
    // test thread reads them. A test first waits for `called` or polls `calls`, and only then
    // reads the other results.
    std::atomic<int> calls{0};
    std::atomic<ViSession> session{0};
    std::atomic<ViEventType> type{0};
    std::atomic<ViUInt32> statusId{0};
    std::atomic<ViInt16> level{0};
    std::atomic<ViEventType> contextType{0};
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> returned{false};
    // Auto-reset: one successful wait consumes the signal, so the same event serves for a later
    // call. Two calls made before anyone waits leave just one signal, which is why tests that
    // expect several calls look at `calls` instead.
    HANDLE called = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Manual-reset and set from the start, so a handler passes straight through. After ResetEvent
    // a handler blocks at its end, and one SetEvent then lets through the blocked call and those
    // after it.
    HANDLE release = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // set: the handler returns at once
    // RecordingHandler dereferences this without a check, so it must be set before the handler can
    // be called. SetUp does that for the fixture's record.
    SimLibrary* sim = nullptr;
    bool closeOwnSession = false;
    ViSession closeManager = 0;  // closed by the handler when set
    std::atomic<ViStatus> closeStatus{0};
    // The record is a member of the fixture, so its handles are closed after TearDown has run. By
    // then the manager has been closed and no handler should still be using them.
    ~HandlerRecord() {
        CloseHandle(called);
        CloseHandle(release);
    }
};

// The user value must be the HandlerRecord given at installation. The order inside matters: the
// context is read first, then the requested closes are made, then the call is counted and
// announced, and last the handler blocks on `release`. Reading the context after the close would
// fail, since closing a session also closes its event contexts.
ViStatus _VI_FUNCH RecordingHandler(ViSession vi, ViEventType type, ViEvent context, ViAddr user) {
    HandlerRecord& record = *static_cast<HandlerRecord*>(user);
    record.session = vi;
    record.type = type;
    record.threadId = GetCurrentThreadId();
    // viGetAttribute writes raw bytes through the pointer it is given, so the value lands in a
    // plain local of the right width and is then stored in the atomic.
    ViEventType contextType = 0;
    record.sim->getAttribute(context, VI_ATTR_EVENT_TYPE, &contextType);
    record.contextType = contextType;
    ViUInt32 statusId = 0;
    ViInt16 level = 0;
    // The two event types carry different attributes, and asking for the wrong one is answered
    // with VI_ERROR_NSUP_ATTR. A signal's status is 16 bits wide, so it is read into a ViUInt16
    // and then widened: 0xFD18 is recorded as 0x0000FD18. A signal has no level, so `level` stays
    // 0.
    if (type == VI_EVENT_VXI_VME_INTR) {
        record.sim->getAttribute(context, VI_ATTR_INTR_STATUS_ID, &statusId);
        record.sim->getAttribute(context, VI_ATTR_RECV_INTR_LEVEL, &level);
    } else {
        ViUInt16 signal = 0;
        record.sim->getAttribute(context, VI_ATTR_SIGP_STATUS_ID, &signal);
        statusId = signal;
    }
    record.statusId = statusId;
    record.level = level;
    // This close runs on the thread that is making the handler call. viClose normally waits for a
    // running handler, so here it has to recognise its own thread, or it would wait for itself.
    if (record.closeOwnSession) {
        record.closeStatus = record.sim->close(vi);
    }
    if (record.closeManager != 0) {
        record.closeStatus = record.sim->close(record.closeManager);
    }
    // Counting comes before SetEvent so that a test woken by `called` already sees this call in
    // `calls`. The handler is still running at that point: `returned` turns true only after
    // `release` lets it go on.
    ++record.calls;
    SetEvent(record.called);
    WaitForSingleObject(record.release, INFINITE);
    record.returned = true;
    return VI_SUCCESS;
}

// Each handler in the chain stores the next value of g_chainOrder, so 1 means called first and 2
// called second. A 0 left in g_firstCalled or g_secondCalled means that handler was not called
// since the last reset.
std::atomic<int> g_chainOrder{0};
std::atomic<int> g_firstCalled{0};
std::atomic<int> g_secondCalled{0};

ViStatus _VI_FUNCH FirstInstalled(ViSession, ViEventType, ViEvent, ViAddr) {
    g_firstCalled = ++g_chainOrder;
    return VI_SUCCESS;
}

std::atomic<int> g_counted{0};

// Here the user value is the event handle itself, not a HandlerRecord. DrainHandlers installs this
// on its marker session to learn when the handler thread has got that far.
ViStatus _VI_FUNCH SetsItsEvent(ViSession, ViEventType, ViEvent, ViAddr user) {
    SetEvent(static_cast<HANDLE>(user));
    return VI_SUCCESS;
}

ViStatus _VI_FUNCH CountingHandler(ViSession, ViEventType, ViEvent, ViAddr) {
    ++g_counted;
    return VI_SUCCESS;
}

// The user value is used only as a switch and is not dereferenced. Null answers VI_SUCCESS and
// lets the chain go on to FirstInstalled; any other value answers VI_SUCCESS_NCHAIN and ends the
// chain here.
ViStatus _VI_FUNCH SecondInstalled(ViSession, ViEventType, ViEvent, ViAddr user) {
    g_secondCalled = ++g_chainOrder;
    return user != nullptr ? VI_SUCCESS_NCHAIN : VI_SUCCESS;
}

// "0x1001", quoted, as the trace writes a session's number.
std::string HexText(ViSession session) {
    // The longest text is a quoted 0xFFFFFFFF: 12 characters and the terminator, which fits in 16.
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%X\"", static_cast<unsigned>(session));
    return text;
}

// Has the signature CreateThread needs. The 100 ms give the calling thread time to enter viClose,
// so that the close meets a handler that is still blocked.
DWORD WINAPI SetAfterAWhile(void* event) {
    Sleep(100);
    SetEvent(static_cast<HANDLE>(event));
    return 0;
}

// Passed to the thread by address, so it must live until the thread has ended. The test that uses
// it keeps it on its stack and waits for the thread before leaving.
struct Closer {
    SimLibrary* sim;
    ViSession session;
};

DWORD WINAPI CloseAfterAWhile(void* parameter) {
    Sleep(100);
    const Closer& closer = *static_cast<Closer*>(parameter);
    closer.sim->close(closer.session);
    return 0;
}

class VisasimEvents : public ::testing::Test {
protected:
    // The old trace is deleted first so that TraceCount sees just this case's lines. The
    // instrument text and trace path are set up before the library is loaded and the first manager
    // opened. The handler's record gets its library pointer here too, before any test can install
    // RecordingHandler.
    void SetUp() override {
        tracePath_ = TestFilePath("trace.jsonl");
        DeleteFileA(tracePath_.c_str());
        UseInstrumentText(kInstruments, tracePath_);
        sim_ = LoadSimLibrary("visa32.dll");
        ASSERT_NE(sim_.module, nullptr);
        Resolve(sim_.module, "viEnableEvent", events_.enable);
        Resolve(sim_.module, "viDisableEvent", events_.disable);
        Resolve(sim_.module, "viDiscardEvents", events_.discard);
        Resolve(sim_.module, "viWaitOnEvent", events_.wait);
        Resolve(sim_.module, "viInstallHandler", events_.install);
        Resolve(sim_.module, "viUninstallHandler", events_.uninstall);
        ASSERT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
        session_ = Open("VXI0::24::INSTR");
        record_.sim = &sim_;
    }
    // The order prevents a hang. A test that failed early may have left a handler blocked on
    // `release`, and closing the manager would wait for that handler, so the release comes first.
    // The manager is closed before the library is freed, because that ends the simulator's
    // threads. The marker's event handle goes after both, since SetsItsEvent may use it until
    // then. Tests that close the manager or free the library themselves zero the member so that
    // the step is skipped.
    void TearDown() override {
        SetEvent(record_.release);
        if (manager_ != 0) {
            sim_.close(manager_);
        }
        if (sim_.module != nullptr) {
            FreeLibrary(sim_.module);
        }
        if (markerCalled_ != nullptr) {
            CloseHandle(markerCalled_);
        }
        DeleteFileA(tracePath_.c_str());
        DeleteFileA(TestFilePath("instruments.json").c_str());
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one. A failed open is therefore reported while the test goes on.
    ViSession Open(const char* resource) {
        ViSession session = 0;
        EXPECT_EQ(sim_.open(manager_, resource, 0, 0, &session), VI_SUCCESS);
        return session;
    }
    // Session 0 stands for the fixture's own session_. The rules answer each write, not a change
    // of value: writing the same bits three times raises three events, and several tests rely on
    // that. The ASSERT leaves this helper only, not the calling test.
    void Raise(uint16_t bits, ViSession session = 0) {
        ASSERT_EQ(sim_.out16(session != 0 ? session : session_, VI_A16_SPACE, 0x04, bits), VI_SUCCESS);
    }
    // Waits for one event of `type` at once; its status, type and context.
    ViStatus WaitNow(ViEventType type, ViEventType& outType, ViEvent& context, ViSession session = 0) {
        // A context handed back on success belongs to the caller, who closes it with viClose;
        // otherwise it lives until its session is closed.
        return events_.wait(session != 0 ? session : session_, type, VI_TMO_IMMEDIATE, &outType, &context);
    }
    // Returns once every handler call posted before it has been made (or
    // skipped): the handlers' calls are made one after another, in order,
    // and this posts one more, on another instrument, and waits for it.
    void DrainHandlers() {
        // The marker session is opened once, at the first call, and reused. It sits on
        // VXI0::25::INSTR so that its event does not reach the sessions under test on
        // VXI0::24::INSTR.
        if (marker_ == 0) {
            marker_ = Open("VXI0::25::INSTR");
            markerCalled_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
            ASSERT_EQ(events_.install(marker_, VI_EVENT_VXI_VME_INTR, SetsItsEvent, markerCalled_), VI_SUCCESS);
            ASSERT_EQ(events_.enable(marker_, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL), VI_SUCCESS);
        }
        // The marker's call comes after those already posted, so its signal shows that they have
        // been made or skipped. The event is auto-reset, so a later drain waits for its own signal
        // and not for an old one.
        Raise(0x0001, marker_);
        ASSERT_EQ(WaitForSingleObject(markerCalled_, 10000), WAIT_OBJECT_0);
    }
    std::vector<std::string> TraceLines() { return Lines(ReadTextFile(tracePath_)); }
    // Counts the lines that contain the text, not its occurrences, and reads the file again at
    // each call, so the result is the state of the trace at that moment.
    size_t TraceCount(const std::string& part) {
        size_t count = 0;
        for (const std::string& line : TraceLines()) {
            count += line.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    SimLibrary sim_;
    EventFunctions events_;
    // Zero means there is no manager for TearDown to close. A test that closes the manager itself
    // must set this to 0.
    ViSession manager_ = 0;
    ViSession session_ = 0;
    ViSession marker_ = 0;
    HANDLE markerCalled_ = nullptr;
    std::string tracePath_;
    // Its address is handed to the simulator as the handlers' user value, so it has to stay put
    // and outlive every call. As a fixture member it does.
    HandlerRecord record_;
};

TEST_F(VisasimEvents, AnInterruptReachesTheQueueWithItsStatusAndLevelInTheirWidths) {
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_QUEUE, VI_NULL), VI_SUCCESS);
    Raise(kRaiseInterrupt);
    ViEventType type = 0;
    ViEvent context = 0;
    ASSERT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context), VI_SUCCESS);
    EXPECT_EQ(type, VI_EVENT_VXI_VME_INTR);
    ASSERT_NE(context, VI_NULL);

    // The buffer is filled with 0xAA so that a write beyond the attribute's width shows. A 32-bit
    // attribute may change bytes 0 to 3 and must leave byte 4 at 0xAA. The value is then taken out
    // with memcpy, which needs no particular alignment of the buffer.
    unsigned char buffer[8];
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(sim_.getAttribute(context, VI_ATTR_EVENT_TYPE, buffer), VI_SUCCESS);
    ViEventType contextType = 0;
    std::memcpy(&contextType, buffer, sizeof contextType);
    EXPECT_EQ(contextType, VI_EVENT_VXI_VME_INTR);
    EXPECT_EQ(buffer[4], 0xAA);

    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(sim_.getAttribute(context, VI_ATTR_INTR_STATUS_ID, buffer), VI_SUCCESS);
    ViUInt32 statusId = 0;
    std::memcpy(&statusId, buffer, sizeof statusId);
    EXPECT_EQ(statusId, 0x80004C18u);
    EXPECT_EQ(buffer[4], 0xAA);

    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(sim_.getAttribute(context, VI_ATTR_RECV_INTR_LEVEL, buffer), VI_SUCCESS);
    ViInt16 level = 0;
    std::memcpy(&level, buffer, sizeof level);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(buffer[2], 0xAA);  // two bytes and no more

    EXPECT_EQ(sim_.getAttribute(context, VI_ATTR_SIGP_STATUS_ID, buffer), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(sim_.setAttribute(context, VI_ATTR_INTR_STATUS_ID, 1), VI_ERROR_ATTR_READONLY);
    EXPECT_EQ(sim_.close(context), VI_SUCCESS);
    // A context is an object with its own number. Once closed, the number is refused by a second
    // close and by an attribute read alike.
    EXPECT_EQ(sim_.close(context), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(sim_.getAttribute(context, VI_ATTR_EVENT_TYPE, buffer), VI_ERROR_INV_OBJECT);
}

TEST_F(VisasimEvents, ASignalCarriesItsSixteenBitStatus) {
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    ViEventType type = 0;
    ViEvent context = 0;
    // Waiting for any enabled event makes the returned type meaningful: it must name the signal
    // and not repeat the constant passed in.
    ASSERT_EQ(WaitNow(VI_ALL_ENABLED_EVENTS, type, context), VI_SUCCESS);
    EXPECT_EQ(type, VI_EVENT_VXI_SIGP);
    unsigned char buffer[4];
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_EQ(sim_.getAttribute(context, VI_ATTR_SIGP_STATUS_ID, buffer), VI_SUCCESS);
    ViUInt16 statusId = 0;
    std::memcpy(&statusId, buffer, sizeof statusId);
    EXPECT_EQ(statusId, 0xFD18);
    EXPECT_EQ(buffer[2], 0xAA);
    EXPECT_EQ(sim_.getAttribute(context, VI_ATTR_RECV_INTR_LEVEL, buffer), VI_ERROR_NSUP_ATTR);
    sim_.close(context);
}

// Nothing touches the instrument after the write: only the simulator's timer
// can raise the event and wake the wait.
TEST_F(VisasimEvents, ADelayedEventWakesAWaitThatIsAlreadyWaiting) {
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_QUEUE, VI_NULL), VI_SUCCESS);
    Raise(kRaiseLaterInterrupt);
    ViEventType type = 0;
    ViEvent context = 0;
    // The rule has an afterUs of 200000, so an immediate wait finds nothing. This shows that the
    // event was not raised by the write itself, and that a wait that times out sets the context to
    // VI_NULL.
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context), VI_ERROR_TMO);  // 200 ms ahead
    EXPECT_EQ(context, VI_NULL);
    ASSERT_EQ(events_.wait(session_, VI_EVENT_VXI_VME_INTR, 10000, &type, &context), VI_SUCCESS);
    ViUInt32 statusId = 0;
    sim_.getAttribute(context, VI_ATTR_INTR_STATUS_ID, &statusId);
    EXPECT_EQ(statusId, 0x55u);
    sim_.close(context);
}

TEST_F(VisasimEvents, AListOfActionsChangesTheRegisterAndRaisesTheEvent) {
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    // The register action has no delay, so the read that follows must already show 0x8000. The
    // signal comes 1000 us later, which is why this test waits with a timeout and does not use
    // WaitNow.
    Raise(kSetStatusThenSignal);
    uint16_t status = 0;
    ASSERT_EQ(sim_.in16(session_, VI_A16_SPACE, 0x06, &status), VI_SUCCESS);
    EXPECT_EQ(status, 0x8000);
    ViEventType type = 0;
    ViEvent context = 0;
    ASSERT_EQ(events_.wait(session_, VI_EVENT_VXI_SIGP, 10000, &type, &context), VI_SUCCESS);
    sim_.close(context);
}

TEST_F(VisasimEvents, WaitsRefuseWhatIsNotEnabledAndTimeOutWhenNothingComes) {
    // Both start at 1 so that the later check for VI_NULL shows the waits wrote to the context,
    // and not that it kept its first value.
    ViEventType type = 1;
    ViEvent context = 1;
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context), VI_ERROR_NENABLED);
    EXPECT_EQ(WaitNow(VI_ALL_ENABLED_EVENTS, type, context), VI_ERROR_NENABLED);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context), VI_ERROR_NENABLED);
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_SIGP, type, context), VI_ERROR_TMO);
    EXPECT_EQ(events_.wait(session_, VI_EVENT_VXI_SIGP, 30, &type, &context), VI_ERROR_TMO);
    EXPECT_EQ(context, VI_NULL);
    EXPECT_EQ(WaitNow(VI_EVENT_TRIG, type, context), VI_ERROR_INV_EVENT);
    // The interrupt is raised while only signals are enabled. Enabling interrupts afterwards must
    // not bring it back, so the last wait times out.
    Raise(kRaiseInterrupt);  // not enabled for the queue: not kept
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_QUEUE, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context), VI_ERROR_TMO);
}

// A resource manager and an event context have no events; a closed number is no object.
TEST_F(VisasimEvents, ObjectsWithoutEventsAndClosedSessionsAreRefused) {
    ViEventType type = 0;
    ViEvent context = 0;
    EXPECT_EQ(events_.wait(manager_, VI_EVENT_VXI_SIGP, 0, &type, &context), VI_ERROR_INV_EVENT);
    EXPECT_EQ(events_.enable(manager_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_ERROR_INV_EVENT);
    EXPECT_EQ(events_.install(manager_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_ERROR_INV_EVENT);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    ASSERT_EQ(WaitNow(VI_EVENT_VXI_SIGP, type, context), VI_SUCCESS);
    EXPECT_EQ(events_.enable(context, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_ERROR_INV_EVENT);
    // Closing the session closes its context.
    ASSERT_EQ(sim_.close(session_), VI_SUCCESS);
    EXPECT_EQ(sim_.close(context), VI_ERROR_INV_OBJECT);
    // The calls in a braced list are made from left to right, all of them after the session was
    // closed. The loop then compares the six answers with the one status expected for a number
    // that is no longer an object.
    for (const ViStatus status :
         {events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), events_.disable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE),
          events_.discard(session_, VI_EVENT_VXI_SIGP, VI_QUEUE), events_.wait(session_, VI_EVENT_VXI_SIGP, 0, &type, &context),
          events_.install(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_),
          events_.uninstall(session_, VI_EVENT_VXI_SIGP, nullptr, nullptr)}) {
        EXPECT_EQ(status, VI_ERROR_INV_OBJECT);
    }
}

TEST_F(VisasimEvents, AWaitWithoutAContextTakesTheEventAndLeavesNoObject) {
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    Raise(kRaiseSignal);
    ViEventType type = 0;
    // Two events are queued. Taking the first leaves one, hence VI_SUCCESS_QUEUE_NEMPTY; taking
    // the second empties the queue, hence VI_SUCCESS; the third wait finds nothing. Null pointers
    // for the type and context are accepted, and the event is still removed.
    EXPECT_EQ(events_.wait(session_, VI_EVENT_VXI_SIGP, 0, &type, nullptr), VI_SUCCESS_QUEUE_NEMPTY);
    EXPECT_EQ(events_.wait(session_, VI_EVENT_VXI_SIGP, 0, nullptr, nullptr), VI_SUCCESS);
    EXPECT_EQ(events_.wait(session_, VI_EVENT_VXI_SIGP, 0, nullptr, nullptr), VI_ERROR_TMO);
}

TEST_F(VisasimEvents, AnEventGoesToEverySessionOfItsInstrumentEnabledForIt) {
    const ViSession second = Open("VXI0::24::INSTR");
    const ViSession notEnabled = Open("VXI0::24::INSTR");
    const ViSession otherInstrument = Open("VXI0::25::INSTR");
    for (const ViSession session : {session_, second, otherInstrument}) {
        ASSERT_EQ(events_.enable(session, VI_EVENT_VXI_VME_INTR, VI_QUEUE, VI_NULL), VI_SUCCESS);
    }
    // This session is enabled for signals so that the wait on it below answers a timeout. With
    // nothing enabled the answer would be VI_ERROR_NENABLED, which would say nothing about the
    // interrupt.
    ASSERT_EQ(events_.enable(notEnabled, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    // The write goes through a session that is not enabled for interrupts. The event belongs to
    // the instrument and not to the session that wrote, so the other two sessions on it must still
    // receive it.
    Raise(kRaiseInterrupt, notEnabled);
    ViEventType type = 0;
    ViEvent context = 0;
    for (const ViSession session : {session_, second}) {
        ASSERT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context, session), VI_SUCCESS);
        sim_.close(context);
    }
    EXPECT_EQ(WaitNow(VI_ALL_ENABLED_EVENTS, type, context, notEnabled), VI_ERROR_TMO);
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context, otherInstrument), VI_ERROR_TMO);
}

TEST_F(VisasimEvents, AFullQueueDropsTheEventAndTheNextWaitSaysSo) {
    ViUInt32 length = 0;
    ASSERT_EQ(sim_.getAttribute(session_, VI_ATTR_MAX_QUEUE_LENGTH, &length), VI_SUCCESS);
    EXPECT_EQ(length, 50u);
    EXPECT_EQ(sim_.setAttribute(session_, VI_ATTR_MAX_QUEUE_LENGTH, 0), VI_ERROR_NSUP_ATTR_STATE);
    // The length can be set only before the session first enables an event. After the enable
    // below, the same attribute is read-only and keeps the value 2.
    ASSERT_EQ(sim_.setAttribute(session_, VI_ATTR_MAX_QUEUE_LENGTH, 2), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_QUEUE, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(sim_.setAttribute(session_, VI_ATTR_MAX_QUEUE_LENGTH, 10), VI_ERROR_ATTR_READONLY);
    ASSERT_EQ(sim_.getAttribute(session_, VI_ATTR_MAX_QUEUE_LENGTH, &length), VI_SUCCESS);
    EXPECT_EQ(length, 2u);
    // Three events for two places: the first two are kept and the third is dropped.
    Raise(kRaiseInterrupt);
    Raise(kRaiseInterrupt);
    Raise(kRaiseInterrupt);
    ViEventType type = 0;
    ViEvent context = 0;
    // The overflow warning is still a successful wait and brings the oldest event with it. It is
    // reported once: the second wait answers plain VI_SUCCESS and the third times out, so two
    // events came out of three raised.
    ASSERT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context), VI_WARN_QUEUE_OVERFLOW);
    ViUInt32 statusId = 0;
    EXPECT_EQ(sim_.getAttribute(context, VI_ATTR_INTR_STATUS_ID, &statusId), VI_SUCCESS);  // a valid event
    EXPECT_EQ(statusId, 0x80004C18u);
    sim_.close(context);
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context), VI_SUCCESS);
    sim_.close(context);
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_VME_INTR, type, context), VI_ERROR_TMO);
    EXPECT_EQ(TraceCount("\"op\": \"drop\""), 1u);
    EXPECT_EQ(TraceCount("\"reason\": \"queue full\""), 1u);
}

TEST_F(VisasimEvents, EnableDisableAndDiscardAnswerAsTheStandardSays) {
    EXPECT_EQ(events_.enable(session_, VI_EVENT_TRIG, VI_QUEUE, VI_NULL), VI_ERROR_INV_EVENT);
    EXPECT_EQ(events_.enable(session_, VI_ALL_ENABLED_EVENTS, VI_QUEUE, VI_NULL), VI_ERROR_INV_EVENT);
    EXPECT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR | VI_SUSPEND_HNDLR, VI_NULL), VI_ERROR_INV_MECH);
    EXPECT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, 0, VI_NULL), VI_ERROR_INV_MECH);
    EXPECT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, 1), VI_ERROR_INV_CONTEXT);
    EXPECT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_ERROR_HNDLR_NINSTALLED);
    EXPECT_EQ(events_.disable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE), VI_SUCCESS_EVENT_DIS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS_EVENT_EN);
    EXPECT_EQ(events_.discard(session_, VI_EVENT_VXI_SIGP, VI_QUEUE), VI_SUCCESS_QUEUE_EMPTY);
    // Discarding works on queues, so VI_HNDLR alone is refused, while the VI_ALL_MECH used below
    // is accepted.
    EXPECT_EQ(events_.discard(session_, VI_EVENT_VXI_SIGP, VI_HNDLR), VI_ERROR_INV_MECH);
    Raise(kRaiseSignal);
    EXPECT_EQ(events_.discard(session_, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS);
    ViEventType type = 0;
    ViEvent context = 0;
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_SIGP, type, context), VI_ERROR_TMO);
    // This event is queued before the disable. A wait while disabled is refused with
    // VI_ERROR_NENABLED, yet the event stays in the queue until the session is enabled again.
    Raise(kRaiseSignal);
    EXPECT_EQ(events_.disable(session_, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS);
    EXPECT_EQ(events_.disable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE), VI_SUCCESS_EVENT_DIS);
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_SIGP, type, context), VI_ERROR_NENABLED);
    // Disabled, not discarded: the event queued before is still there.
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_SIGP, type, context), VI_SUCCESS);
    sim_.close(context);
    EXPECT_EQ(events_.disable(session_, VI_EVENT_TRIG, VI_QUEUE), VI_ERROR_INV_EVENT);
}

TEST_F(VisasimEvents, AHandlerIsCalledOnTheSimulatorsThreadWithTheSessionTypeContextAndUserValue) {
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_VME_INTR, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseInterrupt);
    // This wait also orders the threads: the handler fills in the record before it signals, so the
    // values read below belong to the finished recording.
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(record_.session.load(), session_);
    EXPECT_EQ(record_.type.load(), VI_EVENT_VXI_VME_INTR);
    EXPECT_EQ(record_.contextType.load(), VI_EVENT_VXI_VME_INTR);
    EXPECT_EQ(record_.statusId.load(), 0x80004C18u);
    EXPECT_EQ(record_.level.load(), 3);
    EXPECT_NE(record_.threadId.load(), GetCurrentThreadId());
    EXPECT_EQ(record_.calls.load(), 1);
}

TEST_F(VisasimEvents, AQueueAndAHandlerBothReceiveTheEvent) {
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE | VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(record_.statusId.load(), 0xFD18u);
    ViEventType type = 0;
    ViEvent context = 0;
    // The handler having run does not use up the queue's event. The queue must hold its own, ready
    // without any waiting.
    EXPECT_EQ(WaitNow(VI_EVENT_VXI_SIGP, type, context), VI_SUCCESS);
    sim_.close(context);
}

// Handlers run one call after another on one thread: when the interrupt's
// handler runs, the signal's handlers raised before it have all returned.
TEST_F(VisasimEvents, HandlersAreCalledMostRecentFirstUntilOneEndsTheChain) {
    // The interrupt serves as the end mark for the signal's chain. It is raised second, so once
    // RecordingHandler has signalled, both chain counters are final and need no polling.
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_VME_INTR, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL), VI_SUCCESS);
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, FirstInstalled, nullptr), VI_SUCCESS);
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, SecondInstalled, nullptr), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_SUCCESS);
    g_chainOrder = 0;
    Raise(kRaiseSignal);
    Raise(kRaiseInterrupt);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(g_secondCalled.load(), 1);
    EXPECT_EQ(g_firstCalled.load(), 2);

    // Installed again with a value that makes it answer VI_SUCCESS_NCHAIN.
    ASSERT_EQ(events_.uninstall(session_, VI_EVENT_VXI_SIGP, SecondInstalled, nullptr), VI_SUCCESS);
    // The address of record_ serves here only as a non-null value; SecondInstalled does not look
    // at what it points to.
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, SecondInstalled, &record_), VI_SUCCESS);
    // All three counters are cleared because g_firstCalled still holds 2 from the first round.
    // Without that, a handler that was skipped could not be told from one that ran.
    g_chainOrder = 0;
    g_firstCalled = 0;
    g_secondCalled = 0;
    Raise(kRaiseSignal);
    Raise(kRaiseInterrupt);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(g_secondCalled.load(), 1);
    EXPECT_EQ(g_firstCalled.load(), 0);
}

TEST_F(VisasimEvents, UninstallingAnUnknownPairIsRefusedAndANullHandlerUninstallsAll) {
    EXPECT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, nullptr, nullptr), VI_ERROR_INV_HNDLR_REF);
    EXPECT_EQ(events_.install(session_, VI_EVENT_TRIG, RecordingHandler, nullptr), VI_ERROR_INV_EVENT);
    // An installation is identified by its event type, handler and user value together. The
    // refusals around here change one of them at a time: nothing installed yet, then another user
    // value, then another event type.
    EXPECT_EQ(events_.uninstall(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_ERROR_INV_HNDLR_REF);
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_SUCCESS);
    EXPECT_EQ(events_.uninstall(session_, VI_EVENT_VXI_SIGP, RecordingHandler, nullptr), VI_ERROR_INV_HNDLR_REF);
    EXPECT_EQ(events_.uninstall(session_, VI_EVENT_VXI_VME_INTR, RecordingHandler, &record_), VI_ERROR_INV_HNDLR_REF);
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, FirstInstalled, nullptr), VI_SUCCESS);
    EXPECT_EQ(events_.uninstall(session_, VI_EVENT_VXI_SIGP, nullptr, nullptr), VI_SUCCESS);
    EXPECT_EQ(events_.uninstall(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_ERROR_INV_HNDLR_REF);
    // Enabling for handlers doubles as a check that the list is empty: it is refused once both
    // handlers are gone.
    EXPECT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_ERROR_HNDLR_NINSTALLED);
}

TEST_F(VisasimEvents, ASuspendedHandlerGetsWhatCameMeanwhileWhenEnabledAgain) {
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_SUSPEND_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    Raise(kRaiseSignal);
    // Without the drain, a count of 0 could just mean that the calls had not been made yet.
    DrainHandlers();
    EXPECT_EQ(record_.calls.load(), 0);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_SUCCESS);
    // Polls `calls` for up to 2000 times 5 ms, about 10 seconds, because the auto-reset `called`
    // may hold a single signal for both calls.
    for (int i = 0; i < 2000 && record_.calls.load() < 2; ++i) {
        Sleep(5);
    }
    EXPECT_EQ(record_.calls.load(), 2);
}

TEST_F(VisasimEvents, AnEventWaitingForTheHandlerIsNotHandledOnceTheHandlerIsDisabled) {
    // Blocks the first call at its end, which keeps the handler thread busy while the second event
    // is raised and the handler disabled.
    ResetEvent(record_.release);
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    Raise(kRaiseSignal);  // waits behind the running handler
    // The first call is still blocked here and is released only on the next line. viDisableEvent
    // must therefore return without waiting for a running handler, unlike viClose, or this test
    // would hang.
    ASSERT_EQ(events_.disable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR), VI_SUCCESS);
    SetEvent(record_.release);
    DrainHandlers();
    EXPECT_EQ(record_.calls.load(), 1);
}

TEST_F(VisasimEvents, CloseWaitsForTheRunningHandlerAndNoHandlerRunsAfterIt) {
    // A second session on the same instrument, so that events can still be raised after session_
    // has been closed.
    const ViSession other = Open("VXI0::24::INSTR");
    ResetEvent(record_.release);  // the handler holds until released
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    Raise(kRaiseSignal);  // posted behind the running one: must never run
    // Releases the handler a little after the close has begun.
    HANDLE releaser = CreateThread(nullptr, 0, SetAfterAWhile, record_.release, 0, nullptr);
    ASSERT_NE(releaser, nullptr);
    EXPECT_EQ(sim_.close(session_), VI_SUCCESS);
    // `returned` turns true only after the handler has been released, so finding it set here shows
    // that viClose did not return before the handler had finished.
    EXPECT_TRUE(record_.returned.load());
    WaitForSingleObject(releaser, INFINITE);
    CloseHandle(releaser);
    Raise(kRaiseSignal, other);
    DrainHandlers();
    // One call in total: neither the signal posted behind the running handler nor the one raised
    // after the close reached RecordingHandler.
    EXPECT_EQ(record_.calls.load(), 1);
}

TEST_F(VisasimEvents, AHandlerThatClosesItsOwnSessionDoesNotDeadlock) {
    record_.closeOwnSession = true;
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_VME_INTR, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseInterrupt);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    // The handler stores this status before it signals `called`, so the value is the result of the
    // close made inside it.
    EXPECT_EQ(record_.closeStatus.load(), VI_SUCCESS);
    uint16_t value = 0;
    EXPECT_EQ(sim_.in16(session_, VI_A16_SPACE, 0x04, &value), VI_ERROR_INV_OBJECT);
}

// The last resource manager closed from inside a handler: the handler's
// thread cannot wait for itself, so it ends once the handler returns, and
// then the library can go.
TEST_F(VisasimEvents, AHandlerThatClosesTheLastManagerEndsTheThreadsWithoutDeadlock) {
    record_.closeManager = manager_;
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_VME_INTR, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseLaterInterrupt);  // the timer thread runs too
    Raise(kRaiseInterrupt);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(record_.closeStatus.load(), VI_SUCCESS);
    manager_ = 0;
    uint16_t value = 0;
    EXPECT_EQ(sim_.in16(session_, VI_A16_SPACE, 0x04, &value), VI_ERROR_INV_OBJECT);
    const std::string path = SimFolder() + "\\visa32.dll";
    // This gives up the test's own hold on the library. The handler's thread may still hold it, so
    // it can stay loaded for a moment longer.
    FreeLibrary(sim_.module);
    sim_.module = nullptr;
    // GetModuleHandleA does not add a reference, so asking repeatedly does not keep the library
    // loaded. The loop gives the thread up to 1000 times 5 ms, about 5 seconds, to end.
    for (int i = 0; i < 1000 && GetModuleHandleA(path.c_str()) != nullptr; ++i) {
        Sleep(5);  // the handler's thread ends after the handler returned
    }
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
}

TEST_F(VisasimEvents, AWaitOnASessionClosedMeanwhileReturns) {
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
    Closer closer{&sim_, session_};
    HANDLE thread = CreateThread(nullptr, 0, CloseAfterAWhile, &closer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ViEventType type = 0;
    ViEvent context = 0;
    // Nothing raises a signal here and the timeout is infinite, so only the close on the other
    // thread can end this wait.
    EXPECT_EQ(events_.wait(session_, VI_EVENT_VXI_SIGP, VI_TMO_INFINITE, &type, &context), VI_ERROR_INV_OBJECT);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

TEST_F(VisasimEvents, RaisingDeliveringAndDroppingAreTraced) {
    const ViSession second = Open("VXI0::24::INSTR");
    // With room for one event, the two interrupts below give this session one delivery and one
    // drop, while the handler on session_ receives both. The length has to be set before the
    // enable.
    ASSERT_EQ(sim_.setAttribute(second, VI_ATTR_MAX_QUEUE_LENGTH, 1), VI_SUCCESS);
    ASSERT_EQ(events_.enable(second, VI_EVENT_VXI_VME_INTR, VI_QUEUE, VI_NULL), VI_SUCCESS);
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_VME_INTR, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_VME_INTR, VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseInterrupt);
    Raise(kRaiseInterrupt);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    // The expected texts start after the beginning of the line, so the fields before them are not
    // compared. They run to the closing brace, so an added or reordered field after that point
    // makes the count fail.
    const std::string event =
        "\"resource\": \"VXI0::24::INSTR\", \"op\": \"event\", \"event\": \"interrupt\", \"statusId\": \"0x80004C18\", "
        "\"level\": 3}";
    const std::string toQueue = "\"op\": \"deliver\", \"session\": " + HexText(second) +
                                ", \"event\": \"interrupt\", \"statusId\": \"0x80004C18\", \"level\": 3, \"to\": \"queue\"}";
    const std::string toHandler = "\"op\": \"deliver\", \"session\": " + HexText(session_) +
                                  ", \"event\": \"interrupt\", \"statusId\": \"0x80004C18\", \"level\": 3, \"to\": \"handler\"}";
    const std::string dropped = "\"op\": \"drop\", \"session\": " + HexText(second) +
                                ", \"event\": \"interrupt\", \"statusId\": \"0x80004C18\", \"level\": 3, \"reason\": \"queue full\"}";
    EXPECT_EQ(TraceCount(event), 2u);
    EXPECT_EQ(TraceCount(toQueue), 1u);
    EXPECT_EQ(TraceCount(toHandler), 2u);
    EXPECT_EQ(TraceCount(dropped), 1u);
}

// Threads raising on two sessions, four waiting on theirs and a handler, all
// at once: every event reaches every session, none is lost or doubled.
TEST_F(VisasimEvents, ManyThreadsRaiseWaitAndHandleAtOnce) {
    constexpr int kPerRaiser = 200;
    constexpr int kRaisers = 2;
    constexpr int kWaiters = 4;
    std::vector<ViSession> raisers;
    std::vector<ViSession> waiters;
    // The raising sessions enable nothing. They only write, and the events go to the waiting
    // sessions and to session_.
    for (int i = 0; i < kRaisers; ++i) {
        raisers.push_back(Open("VXI0::24::INSTR"));
    }
    for (int i = 0; i < kWaiters; ++i) {
        const ViSession session = Open("VXI0::24::INSTR");
        // Room for 200 times 2, or 400, events: even a waiter that takes nothing until both
        // raisers are done loses none to a full queue.
        ASSERT_EQ(sim_.setAttribute(session, VI_ATTR_MAX_QUEUE_LENGTH, kPerRaiser * kRaisers), VI_SUCCESS);
        ASSERT_EQ(events_.enable(session, VI_EVENT_VXI_SIGP, VI_QUEUE, VI_NULL), VI_SUCCESS);
        waiters.push_back(session);
    }
    g_counted = 0;
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, CountingHandler, nullptr), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_SUCCESS);

    // One element per waiter, written by that thread alone and read after the joins, so no lock is
    // needed.
    std::vector<int> received(kWaiters, 0);
    std::vector<int> failures(kWaiters, 0);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWaiters; ++w) {
        threads.emplace_back([&, w] {
            for (int n = 0; n < kPerRaiser * kRaisers; ++n) {
                ViEvent context = VI_NULL;
                const ViStatus status = events_.wait(waiters[w], VI_EVENT_VXI_SIGP, 10000, nullptr, &context);
                // Both statuses are a normal delivery, since more events may already be queued
                // behind this one. An overflow warning counts as a failure, because it means an
                // event was dropped. A failing waiter stops at once and does not sit through a 10
                // second timeout for each event still missing.
                if (status != VI_SUCCESS && status != VI_SUCCESS_QUEUE_NEMPTY) {
                    ++failures[w];
                    return;
                }
                ++received[w];
                sim_.close(context);
            }
        });
    }
    for (int r = 0; r < kRaisers; ++r) {
        threads.emplace_back([&, r] {
            for (int n = 0; n < kPerRaiser; ++n) {
                sim_.out16(raisers[r], VI_A16_SPACE, 0x04, kRaiseSignal);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int w = 0; w < kWaiters; ++w) {
        EXPECT_EQ(failures[w], 0) << w;
        EXPECT_EQ(received[w], kPerRaiser * kRaisers) << w;
        ViEvent context = VI_NULL;
        // After its 400 events a queue must be empty. One more would mean an event was delivered
        // twice.
        EXPECT_EQ(events_.wait(waiters[w], VI_EVENT_VXI_SIGP, VI_TMO_IMMEDIATE, nullptr, &context), VI_ERROR_TMO);
    }
    // Joining the threads does not cover the handler, whose calls run on the simulator's thread
    // and may lag behind. The poll allows about 10 seconds for them to catch up.
    for (int i = 0; i < 2000 && g_counted.load() < kPerRaiser * kRaisers; ++i) {
        Sleep(5);
    }
    EXPECT_EQ(g_counted.load(), kPerRaiser * kRaisers);
}

// The threads hold the library while they run and end with the last
// resource manager: then the library can go.
TEST_F(VisasimEvents, TheLibraryUnloadsOnceTheLastManagerIsClosed) {
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    Raise(kRaiseLaterInterrupt);  // the timer thread too
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    ViSession secondManager = 0;
    // With a second manager open, closing the first is not the last close. The threads need to end
    // only with the close of secondManager.
    ASSERT_EQ(sim_.openDefaultRM(&secondManager), VI_SUCCESS);
    ASSERT_EQ(sim_.close(manager_), VI_SUCCESS);
    manager_ = 0;
    ASSERT_EQ(sim_.close(secondManager), VI_SUCCESS);
    const std::string path = SimFolder() + "\\visa32.dll";
    FreeLibrary(sim_.module);
    sim_.module = nullptr;
    // There is no polling here, unlike in the test where the handler closes the manager. This
    // close comes from the test's thread, so it has to wait for the simulator's threads, and the
    // library must be gone as soon as it is freed.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
}

TEST_F(VisasimEvents, ALibraryFreedWithItsThreadsRunningStaysLoadedUntilTheyEnd) {
    ASSERT_EQ(events_.install(session_, VI_EVENT_VXI_SIGP, RecordingHandler, &record_), VI_SUCCESS);
    ASSERT_EQ(events_.enable(session_, VI_EVENT_VXI_SIGP, VI_HNDLR, VI_NULL), VI_SUCCESS);
    Raise(kRaiseSignal);
    ASSERT_EQ(WaitForSingleObject(record_.called, 10000), WAIT_OBJECT_0);
    const std::string path = SimFolder() + "\\visa32.dll";
    FreeLibrary(sim_.module);
    EXPECT_NE(GetModuleHandleA(path.c_str()), nullptr);  // not unmapped under its thread
    // Loaded again, it is the same library with its sessions: closing the
    // manager ends the threads and lets it go.
    sim_.module = LoadLibraryA(path.c_str());
    ASSERT_NE(sim_.module, nullptr);
    // The function pointers in sim_ were resolved before the library was freed. They still hold
    // because the library was not unmapped in between, so it is at the same address.
    ASSERT_EQ(sim_.close(manager_), VI_SUCCESS);
    manager_ = 0;
    FreeLibrary(sim_.module);
    sim_.module = nullptr;
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
}

}  // namespace
