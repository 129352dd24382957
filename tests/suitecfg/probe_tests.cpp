// suitecfg gpib against the GPIB-32 doubles, and suitecfg wait-ready against
// a ready-for-I/O event that the test creates and signals.

#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>

#include "diag/io_ready.h"
#include "tests/doubles/gpib/gpib32_double_client.h"
#include "tests/suitecfg/suitecfg_test_support.h"

namespace {

class SuitecfgGpib : public SuitecfgTest {};

TEST_F(SuitecfgGpib, ShowsTheCopyrightTextAndTheBoards) {
    InstallSuite();
    SuitecfgRun run = SuitecfgBesideLibraries(Gpib32DoubleFolder("complete"), {"gpib"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.err, "");
    // Without board arguments, boards 0 to 3 are listed. Values start in column 18: each label is
    // padded to 17 characters, "GPIB0" with 12 spaces and "Gpib32Status" with 5.
    EXPECT_EQ(run.out,
              "Gpib32Status     99\n"
              "GPIB-32 library  installed\n"
              "Copyright text   Copyright (C) GPIB-32 double complete/gpib-32.dll\n"
              "GPIB0            present\n"
              "GPIB1            present\n"
              "GPIB2            present\n"
              "GPIB3            present\n");
}

TEST_F(SuitecfgGpib, FollowsGpib32StatusToTheLibraryFile) {
    InstallSuite();
    StoreText(kConfigKey, "Gpib32Status", "4");
    SuitecfgRun run = SuitecfgBesideLibraries(Gpib32DoubleFolder("complete"), {"gpib", "7"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_NE(run.out.find("Copyright text   Copyright (C) GPIB-32 double complete/gpib-32.orig.dll\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("GPIB7            present\n"), std::string::npos) << run.out;
}

// The probe names a board "GPIB<n>" for any board number of its range; the
// numbers outside it are refused on the command line (see the usage cases).
TEST_F(SuitecfgGpib, TakesTheFirstAndTheLastBoardNumber) {
    InstallSuite();
    SuitecfgRun run = SuitecfgBesideLibraries(Gpib32DoubleFolder("complete"), {"gpib", "0", "2147483647"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // One string for both lines, so the order is checked and nothing may stand between them. The
    // longest name has 14 characters and still leaves 3 spaces before the value.
    EXPECT_NE(run.out.find("\nGPIB0            present\nGPIB2147483647   present\n"), std::string::npos) << run.out;
}

TEST_F(SuitecfgGpib, LibraryWithoutCopyrightText) {
    SuitecfgRun run = SuitecfgBesideLibraries(Gpib32DoubleFolder("no_copyright"), {"gpib", "0"});
    ASSERT_EQ(run.exitCode, 0u) << Describe(run);
    // A library that lacks this text still counts as usable, hence exit code 0 above.
    EXPECT_NE(run.out.find("Copyright text   (none exported)\n"), std::string::npos) << run.out;
}

TEST_F(SuitecfgGpib, NoUsableLibraryIsNotFound) {
    for (const char* variant : {"none", "no_ibonl"}) {
        SuitecfgRun run = SuitecfgBesideLibraries(Gpib32DoubleFolder(variant), {"gpib", "0"});
        EXPECT_EQ(run.exitCode, 1u) << variant << ": " << Describe(run);
        EXPECT_NE(run.out.find("GPIB-32 library  not installed\n"), std::string::npos) << run.out;
        // No board line may appear although board 0 was asked for. The line "GPIB-32 library" does
        // not match, because a hyphen follows "GPIB".
        EXPECT_EQ(run.out.find("GPIB0"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "suitecfg: gpib: A non-Zantrel 488 library is not installed.\n");
    }
}

// Under --json the failure is in the object too, after what was found.
TEST_F(SuitecfgGpib, NoLibraryUnderJsonGivesTheErrorObject) {
    SuitecfgRun run = SuitecfgBesideLibraries(Gpib32DoubleFolder("none"), {"gpib", "0", "--json"});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    const nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << run.out;
    EXPECT_EQ(json["installed"], false);
    // The error object is compared whole, so an additional member would fail too. The nested
    // braces become an object because each inner pair starts with a string.
    EXPECT_EQ(json["error"], (nlohmann::json{{"kind", "refused"},
                                             {"message", "gpib: A non-Zantrel 488 library is not installed."}}));
    EXPECT_EQ(run.err, "suitecfg: gpib: A non-Zantrel 488 library is not installed.\n");
}

// The component that announces the suite ready, played by the test.
class ReadyEvent {
public:
    // TRUE makes it a manual-reset event: once signalled it stays so, however many waits it ends.
    // If an event of this name already exists, Windows opens that one and ignores the initial
    // state given here.
    explicit ReadyEvent(bool signalled) : event_(CreateEventA(nullptr, TRUE, signalled, IO_READY_EVENT_NAME)) {
        EXPECT_NE(event_, nullptr) << GetLastError();
    }
    // Windows removes a named event when its last handle is closed, so the next test can start
    // with a fresh state.
    ~ReadyEvent() { CloseHandle(event_); }
    // A copy would close the same handle a second time.
    ReadyEvent(const ReadyEvent&) = delete;
    ReadyEvent& operator=(const ReadyEvent&) = delete;
    void Signal() { SetEvent(event_); }

private:
    HANDLE event_;
};

class SuitecfgWaitReady : public SuitecfgTest {};

TEST_F(SuitecfgWaitReady, ReadySuiteEndsTheWaitAtOnce) {
    InstallSuite();
    ReadyEvent event(true);
    SuitecfgRun run = Suitecfg({"wait-ready"});
    EXPECT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, "ready: the suite is ready for I/O\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(SuitecfgWaitReady, WaitsUntilTheSuiteSignals) {
    InstallSuite();
    StoreText(kConfigKey, "WaitForIOReadyMilliseconds", "20000");
    ReadyEvent event(false);
    // The signal comes from a second thread because this one is busy running the tool. 500 ms is
    // far below both limits, 15000 for the tool and 20000 for the suite, so neither should end the
    // wait first.
    std::thread signaller([&] {
        Sleep(500);
        event.Signal();
    });
    SuitecfgRun run = Suitecfg({"wait-ready", "--timeout", "15000"});
    // Joined before the checks and before the event goes out of scope, since the thread uses it by
    // reference. Destroying a thread that was not joined would end the test program.
    signaller.join();
    EXPECT_EQ(run.exitCode, 0u) << Describe(run);
    EXPECT_EQ(run.out, "ready: the suite is ready for I/O\n");
}

TEST_F(SuitecfgWaitReady, EventNeverSignalledEndsAfterTheConfiguredTime) {
    InstallSuite();
    StoreText(kConfigKey, "WaitForIOReadyMilliseconds", "700");
    ReadyEvent event(false);
    const ULONGLONG start = GetTickCount64();
    SuitecfgRun run = Suitecfg({"wait-ready"});
    // Only a lower limit: the time measured includes starting the tool, which can take any time on
    // a busy machine.
    EXPECT_GE(GetTickCount64() - start, 700u);
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "suitecfg: wait-ready: not ready: the suite did not signal Global\\__ZantrelTessalineReadyForIO within "
              "700 ms (the cause is in the event log, source IoReady)\n");
}

TEST_F(SuitecfgWaitReady, TimeoutOptionBoundsTheToolsOwnWait) {
    InstallSuite();  // the suite's own time-out: 240000 ms
    // No event is created here. 300 ms runs out long before 240000, so the message must blame the
    // option and not a missing signal, as it does in the test before.
    SuitecfgRun run = Suitecfg({"wait-ready", "--timeout", "300"});
    EXPECT_EQ(run.exitCode, 1u) << Describe(run);
    EXPECT_EQ(run.err,
              "suitecfg: wait-ready: not ready after 300 ms: the tool stopped waiting (--timeout) before the "
              "suite's own wait ended\n");
}

}  // namespace
