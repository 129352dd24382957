#pragma once
// Observes and steers the kernel calls of the wait for I/O ready made from
// code linked into the test program, by patching the program's own import
// address table (ImportPatch) for Sleep, OpenEventA and WaitForSingleObject.
//
// - Sleep does not pause: the recorder notes the duration and returns at once,
//   so that a polling of many seconds takes no time. A hook runs on each one.
// - OpenEventA reaches the system; the recorder notes its arguments and
//   whether it opened the event.
// - WaitForSingleObject on a handle that OpenEventA gave out is noted with its
//   time-out; a hook runs first, and the wait can be made to end in a time-out
//   at once. Waits on other handles (the harness's, the thread library's)
//   pass straight through.
//
// One recorder at a time; calls from every thread are recorded.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct EventOpenCall {
    std::string name;
    DWORD access = 0;
    BOOL inherit = FALSE;
    bool opened = false;
};

struct EventWaitCall {
    DWORD timeout = 0;
    DWORD result = 0;
};

class ImportPatch;

class ReadyWaitCalls {
public:
    ReadyWaitCalls();
    ~ReadyWaitCalls();
    ReadyWaitCalls(const ReadyWaitCalls&) = delete;
    ReadyWaitCalls& operator=(const ReadyWaitCalls&) = delete;

    bool installed() const;

    // Runs on every Sleep, with the number of the sleep (1 for the first).
    void OnSleep(std::function<void(int sleepNumber)> hook);
    // Runs before a wait on an opened event is passed on.
    void OnWait(std::function<void()> hook);
    // The wait on an opened event returns WAIT_TIMEOUT without waiting.
    void SetWaitTimesOutAtOnce(bool atOnce);
    // The wait on an opened event returns `result` without waiting.
    void SetWaitAnswersAtOnce(DWORD result);

    std::vector<DWORD> sleeps() const;
    std::vector<EventOpenCall> opens() const;
    std::vector<EventWaitCall> waits() const;
    // Handles that OpenEventA gave out and that are still open.
    size_t openEvents() const;
    void Clear();

private:
    std::vector<std::unique_ptr<ImportPatch>> patches_;
};
