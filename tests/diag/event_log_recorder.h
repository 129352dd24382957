#pragma once
// Records what reaches the Windows event log from code linked into the test
// program, by patching the program's own import address table for
// RegisterEventSourceA, ReportEventA and DeregisterEventSource (ImportPatch).
// The calls do not reach the system's event log: the recorder stands in for
// it, hands out handles of its own and can be told to refuse the open or the
// write. Every stand-in leaves a last-error value of its own behind, as the
// real calls may, so that a test sees whether the caller's value survives.
//
//   EventLogRecorder log;
//   ASSERT_TRUE(log.installed());
//   ReportEventLog("Source", 1, "text");
//   ASSERT_EQ(log.entries().size(), 1u);
//
// One recorder at a time; calls from every thread are recorded.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct EventLogEntry {
    std::string source;  // the name the handle was opened with
    WORD type = 0;
    WORD category = 0;
    DWORD eventId = 0;
    bool userSidGiven = false;
    DWORD dataSize = 0;
    bool dataGiven = false;
    std::vector<std::string> strings;
};

// Last-error values the stand-ins leave behind.
constexpr DWORD kRecorderOpenError = ERROR_INVALID_NAME;
constexpr DWORD kRecorderWriteError = ERROR_LOG_FILE_FULL;
constexpr DWORD kRecorderCloseError = ERROR_INVALID_HANDLE;

class ImportPatch;

class EventLogRecorder {
public:
    EventLogRecorder();
    ~EventLogRecorder();
    EventLogRecorder(const EventLogRecorder&) = delete;
    EventLogRecorder& operator=(const EventLogRecorder&) = delete;

    // True when all three calls were patched.
    bool installed() const;

    // Opening a source fails (null handle), or the write fails (FALSE).
    void SetOpenFails(bool fails);
    void SetWriteFails(bool fails);

    std::vector<EventLogEntry> entries() const;
    // Sources asked for, in order, including the refused ones.
    std::vector<std::string> openedSources() const;
    // Whether a server name was given to any open.
    bool serverNameGiven() const;
    // Handles handed out and not closed yet, and calls made on a handle that
    // the recorder did not hand out or that was already closed.
    size_t openHandles() const;
    size_t misusedHandles() const;

private:
    std::vector<std::unique_ptr<ImportPatch>> patches_;
};
