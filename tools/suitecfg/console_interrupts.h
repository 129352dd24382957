#pragma once
// Ctrl+C, Ctrl+Break and a closing console held off while a change of the
// configuration is under way, so that the change is made whole or put back,
// never left half done. While a hold lives, such an event ends nothing: it
// is noted, the change asks Interrupted() between its steps and puts back
// what it has written, and the command ends with kExitInterrupted. A closing
// console (or a logoff or shutdown), after which Windows ends the process as
// soon as the handler returns, is answered only once the hold has ended.

#include <windows.h>

#include <atomic>

#include "common/kernel_handle.h"

class InterruptHold {
public:
    InterruptHold();
    ~InterruptHold();
    InterruptHold(const InterruptHold&) = delete;
    InterruptHold& operator=(const InterruptHold&) = delete;

    // True once an event has arrived while the hold lived.
    bool Interrupted() const;

private:
    KernelHandle settled_;
};

// The handler a hold installs, as Windows calls it, on a thread of its own;
// a test calls it as Windows would.
BOOL WINAPI HeldConsoleControl(DWORD event);
