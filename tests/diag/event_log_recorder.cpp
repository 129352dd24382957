/*
 * Collects in one shared state what the program passes to the three event-log calls, so that tests
 * can read it back. The constructor creates that state and then points the program's imports at
 * the recording functions, which reach it through a global pointer and lock its mutex. Opening
 * yields a handle mapped to the source name, writing looks the name up by that handle, and closing
 * removes it. The destructor takes the patches away before it frees the state.
 */
#include "tests/diag/event_log_recorder.h"

#include <map>
#include <mutex>

#include "tests/harness/import_patch.h"

namespace {

struct RecorderState {
    std::mutex mutex;
    bool openFails = false;
    bool writeFails = false;
    bool serverNameGiven = false;
    // Raised by 4 before each use, so the first handle is 0x4E104. Numbers are not reused within
    // one state, which lets a handle used after its close be told from an open one.
    uintptr_t nextHandle = 0x4E100;
    std::map<HANDLE, std::string> open;  // handle -> source
    size_t misused = 0;
    std::vector<std::string> sources;
    std::vector<EventLogEntry> entries;
};

// Global because the replaced functions have fixed Windows signatures with no room for a context
// argument.
RecorderState* g_state = nullptr;

HANDLE WINAPI RecordRegisterEventSourceA(LPCSTR server, LPCSTR source) {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    g_state->serverNameGiven = g_state->serverNameGiven || server != nullptr;
    const std::string name = source == nullptr ? "<null>" : source;
    // Noted before the refusal below, so that a failed open is listed as well.
    g_state->sources.push_back(name);
    // Set before the outcome is decided, so success and failure both disturb the caller's value.
    SetLastError(kRecorderOpenError);
    if (g_state->openFails) {
        return nullptr;
    }
    g_state->nextHandle += 4;
    HANDLE handle = reinterpret_cast<HANDLE>(g_state->nextHandle);
    g_state->open[handle] = name;
    return handle;
}

BOOL WINAPI RecordReportEventA(HANDLE handle, WORD type, WORD category, DWORD eventId, PSID userSid, WORD stringCount,
                               DWORD dataSize, LPCSTR* strings, LPVOID data) {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    SetLastError(kRecorderWriteError);
    auto found = g_state->open.find(handle);
    if (found == g_state->open.end()) {
        ++g_state->misused;
        return FALSE;
    }
    EventLogEntry entry;
    entry.source = found->second;
    entry.type = type;
    entry.category = category;
    entry.eventId = eventId;
    entry.userSidGiven = userSid != nullptr;
    entry.dataSize = dataSize;
    entry.dataGiven = data != nullptr;
    for (WORD i = 0; i < stringCount; ++i) {
        // Copied, since the caller's strings need not outlive the call.
        entry.strings.push_back(strings[i] == nullptr ? "<null>" : strings[i]);
    }
    // The entry is kept even when the write is to fail, so entries() then shows the attempt.
    g_state->entries.push_back(entry);
    return g_state->writeFails ? FALSE : TRUE;
}

BOOL WINAPI RecordDeregisterEventSource(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    SetLastError(kRecorderCloseError);
    // erase returns 0 for a handle that is unknown or already closed.
    if (g_state->open.erase(handle) == 0) {
        ++g_state->misused;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

EventLogRecorder::EventLogRecorder() {
    g_state = new RecorderState;
    HMODULE program = GetModuleHandleA(nullptr);
    patches_.push_back(std::make_unique<ImportPatch>(program, "advapi32.dll", "RegisterEventSourceA",
                                                     reinterpret_cast<void*>(RecordRegisterEventSourceA)));
    patches_.push_back(std::make_unique<ImportPatch>(program, "advapi32.dll", "ReportEventA",
                                                     reinterpret_cast<void*>(RecordReportEventA)));
    patches_.push_back(std::make_unique<ImportPatch>(program, "advapi32.dll", "DeregisterEventSource",
                                                     reinterpret_cast<void*>(RecordDeregisterEventSource)));
}

EventLogRecorder::~EventLogRecorder() {
    // In the other order a call through a patched import could still reach the freed state.
    patches_.clear();
    delete g_state;
    g_state = nullptr;
}

bool EventLogRecorder::installed() const {
    for (const auto& patch : patches_) {
        if (!patch->installed()) {
            return false;
        }
    }
    return true;
}

void EventLogRecorder::SetOpenFails(bool fails) {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    g_state->openFails = fails;
}

void EventLogRecorder::SetWriteFails(bool fails) {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    g_state->writeFails = fails;
}

std::vector<EventLogEntry> EventLogRecorder::entries() const {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    return g_state->entries;
}

std::vector<std::string> EventLogRecorder::openedSources() const {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    return g_state->sources;
}

bool EventLogRecorder::serverNameGiven() const {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    return g_state->serverNameGiven;
}

size_t EventLogRecorder::openHandles() const {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    return g_state->open.size();
}

size_t EventLogRecorder::misusedHandles() const {
    std::lock_guard<std::mutex> lock(g_state->mutex);
    return g_state->misused;
}
