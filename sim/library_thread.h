#pragma once
// A thread of the simulator that keeps the library loaded while it runs: it
// holds a reference to this DLL's module and ends through
// FreeLibraryAndExitThread. So a program that frees the library while the
// thread still runs does not unmap the code under it; the library goes when
// the thread has ended. Nothing ever has to wait for such a thread under the
// loader lock.

#include <windows.h>

// Starts `body(context)` on a new thread. The handle is the caller's to wait
// on and close; false when no thread could be started (`body` never runs).
bool StartLibraryThread(void (*body)(void*), void* context, HANDLE& thread, DWORD& threadId);
