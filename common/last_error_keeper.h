#pragma once
// Keeps the calling thread's last-error value across a scope: the value is
// saved on entry and put back on every way out, so that an operation that
// calls the Windows API on the caller's behalf leaves no trace in it.

#include <windows.h>

class LastErrorKeeper {
public:
    LastErrorKeeper() : saved_(GetLastError()) {}
    ~LastErrorKeeper() { SetLastError(saved_); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    DWORD saved_;
};
