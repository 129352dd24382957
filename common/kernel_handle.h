#pragma once
// Owns one kernel object handle (an event, a thread, ...) and closes it when
// it goes out of scope, so that a handle is closed exactly when it was
// opened, on every path. A null handle is nothing to close.

#include <windows.h>

class KernelHandle {
public:
    explicit KernelHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~KernelHandle() { Close(); }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool IsOpen() const { return handle_ != nullptr; }
    // Takes over `handle`, closing the one held before.
    void Reset(HANDLE handle) {
        Close();
        handle_ = handle;
    }
    void Close() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
            handle_ = nullptr;
        }
    }

private:
    HANDLE handle_;
};
