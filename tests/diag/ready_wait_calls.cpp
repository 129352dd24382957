/*
 * Replaces four kernel32 imports of the running program with recording functions that share one
 * heap state, reached through g_state. The constructor creates that state, installs the patches
 * and then takes the original functions from them. A handle from OpenEventA stays in a set until
 * CloseHandle removes it, and only waits on handles in that set are noted or answered
 * artificially. Hooks and original functions run outside the lock, so they can call back into the
 * recorder or block without stopping other threads.
 */
#include "tests/diag/ready_wait_calls.h"

#include <set>

#include "tests/harness/import_patch.h"

namespace {

using OpenEventAFunction = HANDLE(WINAPI*)(DWORD, BOOL, LPCSTR);
using WaitFunction = DWORD(WINAPI*)(HANDLE, DWORD);
using CloseHandleFunction = BOOL(WINAPI*)(HANDLE);

// Guarded by an SRW lock rather than std::mutex: the thread library's mutex
// may wait through WaitForSingleObject, which this recorder patches.
struct CallsState {
    SRWLOCK lock = SRWLOCK_INIT;
    OpenEventAFunction openEvent = nullptr;
    WaitFunction wait = nullptr;
    CloseHandleFunction closeHandle = nullptr;
    std::function<void(int)> onSleep;
    std::function<void()> onWait;
    bool waitAnswersAtOnce = false;
    DWORD waitAnswer = WAIT_TIMEOUT;
    std::vector<DWORD> sleeps;
    std::vector<EventOpenCall> opens;
    std::vector<EventWaitCall> waits;
    std::set<HANDLE> events;
};

// The patched functions have fixed signatures with no room for a recorder pointer, so they find
// their state here. It is null outside the life of a ReadyWaitCalls.
CallsState* g_state = nullptr;

class Locked {
public:
    Locked() { AcquireSRWLockExclusive(&g_state->lock); }
    ~Locked() { ReleaseSRWLockExclusive(&g_state->lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void WINAPI RecordSleep(DWORD milliseconds) {
    // Copied out under the lock and called after it: an SRW lock is not recursive, so a hook that
    // calls sleeps() or OnSleep() would otherwise deadlock.
    std::function<void(int)> hook;
    int number = 0;
    {
        Locked lock;
        g_state->sleeps.push_back(milliseconds);
        number = static_cast<int>(g_state->sleeps.size());
        hook = g_state->onSleep;
    }
    if (hook) {
        hook(number);
    }
}

HANDLE WINAPI RecordOpenEventA(DWORD access, BOOL inherit, LPCSTR name) {
    HANDLE event = g_state->openEvent(access, inherit, name);
    // The lock, string and vector work below may change the thread's last error, so it is saved
    // here and put back before the caller sees it.
    const DWORD error = GetLastError();
    Locked lock;
    EventOpenCall call;
    // A std::string must not be built from a null pointer.
    call.name = name == nullptr ? "<null>" : name;
    call.access = access;
    call.inherit = inherit;
    call.opened = event != nullptr;
    g_state->opens.push_back(call);
    if (event != nullptr) {
        g_state->events.insert(event);
    }
    SetLastError(error);
    return event;
}

DWORD WINAPI RecordWaitForSingleObject(HANDLE handle, DWORD timeout) {
    std::function<void()> hook;
    bool tracked = false;
    bool atOnce = false;
    DWORD answer = WAIT_TIMEOUT;
    {
        Locked lock;
        tracked = g_state->events.count(handle) != 0;
        hook = g_state->onWait;
        atOnce = g_state->waitAnswersAtOnce;
        answer = g_state->waitAnswer;
    }
    if (!tracked) {
        return g_state->wait(handle, timeout);
    }
    // The settings were read before the hook runs, so an answer that the hook sets takes effect
    // from the next wait on.
    if (hook) {
        hook();
    }
    const DWORD result = atOnce ? answer : g_state->wait(handle, timeout);
    Locked lock;
    // Noted after the wait ends, so waits() is in order of completion and leaves out a wait still
    // in progress.
    g_state->waits.push_back(EventWaitCall{timeout, result});
    return result;
}

BOOL WINAPI RecordCloseHandle(HANDLE handle) {
    {
        Locked lock;
        // Erased before the close: once closed, the same handle value can be given to an
        // OpenEventA on another thread, and a late erase would drop that new entry.
        g_state->events.erase(handle);
    }
    return g_state->closeHandle(handle);
}

template <typename Function>
std::unique_ptr<ImportPatch> Patch(const char* function, Function replacement) {
    return std::make_unique<ImportPatch>(GetModuleHandleA(nullptr), "kernel32.dll", function,
                                         reinterpret_cast<void*>(replacement));
}

}  // namespace

ReadyWaitCalls::ReadyWaitCalls() {
    // The recorders dereference g_state on entry, so it has to exist before the first patch.
    g_state = new CallsState;
    patches_.push_back(Patch("Sleep", RecordSleep));
    patches_.push_back(Patch("OpenEventA", RecordOpenEventA));
    patches_.push_back(Patch("WaitForSingleObject", RecordWaitForSingleObject));
    patches_.push_back(Patch("CloseHandle", RecordCloseHandle));
    // The indexes follow the push_back order above. Index 0 is Sleep, whose original is not needed
    // because RecordSleep never pauses.
    g_state->openEvent = reinterpret_cast<OpenEventAFunction>(patches_[1]->original());
    g_state->wait = reinterpret_cast<WaitFunction>(patches_[2]->original());
    g_state->closeHandle = reinterpret_cast<CloseHandleFunction>(patches_[3]->original());
}

ReadyWaitCalls::~ReadyWaitCalls() {
    // The patches go first, while the state that the recorders use still exists.
    patches_.clear();
    delete g_state;
    g_state = nullptr;
}

bool ReadyWaitCalls::installed() const {
    for (const auto& patch : patches_) {
        if (!patch->installed()) {
            return false;
        }
    }
    return true;
}

void ReadyWaitCalls::OnSleep(std::function<void(int)> hook) {
    Locked lock;
    g_state->onSleep = std::move(hook);
}

void ReadyWaitCalls::OnWait(std::function<void()> hook) {
    Locked lock;
    g_state->onWait = std::move(hook);
}

void ReadyWaitCalls::SetWaitTimesOutAtOnce(bool atOnce) {
    Locked lock;
    g_state->waitAnswersAtOnce = atOnce;
    // Clears an answer left by SetWaitAnswersAtOnce, such as WAIT_OBJECT_0.
    g_state->waitAnswer = WAIT_TIMEOUT;
}

void ReadyWaitCalls::SetWaitAnswersAtOnce(DWORD result) {
    Locked lock;
    g_state->waitAnswersAtOnce = true;
    g_state->waitAnswer = result;
}

std::vector<DWORD> ReadyWaitCalls::sleeps() const {
    Locked lock;
    return g_state->sleeps;
}

std::vector<EventOpenCall> ReadyWaitCalls::opens() const {
    Locked lock;
    return g_state->opens;
}

std::vector<EventWaitCall> ReadyWaitCalls::waits() const {
    Locked lock;
    return g_state->waits;
}

size_t ReadyWaitCalls::openEvents() const {
    Locked lock;
    return g_state->events.size();
}

void ReadyWaitCalls::Clear() {
    // Hooks, the wait answer and the set of open events stay. The next sleep is number 1 again.
    Locked lock;
    g_state->sleeps.clear();
    g_state->opens.clear();
    g_state->waits.clear();
}
