#include "sim/simulator.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "common/one_time_init.h"
#include "sim/instrument_access.h"
#include "sim/instrument_file.h"
#include "sim/instrument_file_identity.h"
#include "sim/sim_clock.h"
#include "sim/sim_trace.h"
#include "sim/trace_line.h"
#include "sim/text_file.h"
#include "sim/visa_locks.h"

namespace {

constexpr ViSession kFirstSession = 0x1000;

struct SimState {
    std::string fileError;
    std::vector<std::unique_ptr<SimInstrument>> instruments;
    SimClock clock;
    SimTrace trace;
};

// Filled once; a refused file is kept as the answer for the process's life.
SimState* g_state = nullptr;
OneTimeInit g_stateOnce = ONE_TIME_INIT_STATIC;

// Open sessions by number - kFirstSession. A slot is taken and freed under
// the lock; an access reads it without one: `kind` is published last, with
// release semantics, and an instrument, once made, is never released, so a
// session closed meanwhile reaches a valid instrument at worst.
constexpr size_t kMaxSessions = 4096;
enum SlotKind : int { kFree = 0, kManager = 1, kInstrument = 2, kFindList = 3 };
struct SessionSlot {
    std::atomic<int> kind;
    std::atomic<SimInstrument*> instrument;
    SessionSettings settings;  // an instrument session's settable attributes
    SessionAccess access;      // an instrument session's window
    ViSession manager;  // the manager an instrument session or find list was opened from; under the lock
    std::vector<std::string> found;  // a find list's names, and the next one to hand out; under the lock
    size_t nextFound = 0;
};
SessionSlot g_slots[kMaxSessions];
SRWLOCK g_slotsLock = SRWLOCK_INIT;

// The slot of an open session; null for any other number.
SessionSlot* SlotOf(ViSession vi) {
    if (vi < kFirstSession || vi - kFirstSession >= kMaxSessions) {
        return nullptr;
    }
    SessionSlot& slot = g_slots[vi - kFirstSession];
    return slot.kind.load(std::memory_order_acquire) != kFree ? &slot : nullptr;
}

std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Paths are read and opened with the wide calls, so that a folder whose name
// the ANSI code page cannot hold still works.
constexpr DWORD kPathChars = 32768;

std::wstring EnvironmentValue(const wchar_t* name) {
    std::wstring value(kPathChars, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], kPathChars);
    if (length == 0 || length >= kPathChars) {
        return std::wstring();
    }
    value.resize(length);
    return value;
}

// instruments.json in the folder of this DLL.
std::wstring FileBesideThisLibrary() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FileBesideThisLibrary), &self);
    std::wstring path(kPathChars, L'\0');
    const DWORD length = GetModuleFileNameW(self, &path[0], kPathChars);
    if (length == 0 || length >= kPathChars) {
        return L"instruments.json";
    }
    path.resize(length);
    const size_t slash = path.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"instruments.json";
}

// The names as the trace writes them are made only for a traced run: a file
// of many registers does not pay for them otherwise.
void TakeInstruments(InstrumentFile& file, SimState& state) {
    state.instruments.reserve(file.instruments.size());
    for (InstrumentDefinition& definition : file.instruments) {
        auto instrument = std::make_unique<SimInstrument>();
        instrument->definition = std::move(definition);
        instrument->quotedResource = Quoted(instrument->definition.resource);
        if (state.trace.enabled()) {
            instrument->quotedRegisters.reserve(instrument->definition.registers.size());
            for (const RegisterDefinition& reg : instrument->definition.registers) {
                instrument->quotedRegisters.push_back(Quoted(reg.name));
            }
            for (const MemoryBlockDefinition& block : instrument->definition.memory.blocks) {
                instrument->memory.quotedBlocks.push_back(Quoted(block.name));
            }
        }
        state.instruments.push_back(std::move(instrument));
    }
}

bool FillState(void*) {
    try {
        auto state = std::make_unique<SimState>();
        state->clock.Start();
        std::wstring path = EnvironmentValue(L"MACROEXT_SIM_FILE");
        if (path.empty()) {
            path = FileBesideThisLibrary();
        }
        InstrumentFile file = ReadInstrumentFile(path, AnsiFromWide(path));
        if (!file.ok()) {
            state->fileError = file.error;
        } else {
            const std::wstring tracePath = EnvironmentValue(L"MACROEXT_SIM_TRACE");
            if (!tracePath.empty() && !state->trace.Open(tracePath, state->fileError)) {
                state->fileError = "MACROEXT_SIM_TRACE: " + state->fileError;
            }
            TakeInstruments(file, *state);
        }
        g_state = state.release();
        return true;
    } catch (...) {
        return false;  // out of memory: the next open tries again
    }
}

SimState* State() {
    return IsDone(g_stateOnce) ? g_state : nullptr;
}

// Takes a free slot, under the lock; 0 when every one is taken.
ViSession AddSession(ViSession manager, SimInstrument* instrument) {
    for (size_t i = 0; i < kMaxSessions; ++i) {
        SessionSlot& slot = g_slots[i];
        if (slot.kind.load(std::memory_order_relaxed) != kFree) {
            continue;
        }
        slot.manager = manager;
        slot.instrument.store(instrument, std::memory_order_relaxed);
        slot.settings.Reset(instrument != nullptr ? instrument->definition.timeoutMs : 0);
        slot.access.Reset(slot.settings, instrument != nullptr ? instrument->definition.memory.byteOrder : ByteOrder::Big);
        slot.kind.store(instrument != nullptr ? kInstrument : kManager, std::memory_order_release);
        return kFirstSession + static_cast<ViSession>(i);
    }
    return 0;
}

// By its resource name in any case and form, or by its alias.
SimInstrument* FindInstrument(SimState& state, const char* name) {
    ResourceName parsed;
    const bool isName = ParseResourceName(name, parsed);
    for (const auto& instrument : state.instruments) {
        if (IdentityAnswersTo(instrument->definition.identity, name, isName ? &parsed : nullptr)) {
            return instrument.get();
        }
    }
    return nullptr;
}

}  // namespace

ViStatus SimOpenManager(ViSession* manager) {
    if (manager == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    *manager = 0;
    if (!RunOnce(g_stateOnce, FillState, nullptr)) {
        return VI_ERROR_ALLOC;
    }
    if (!g_state->fileError.empty()) {
        return VI_ERROR_SYSTEM_ERROR;
    }
    AcquireSRWLockExclusive(&g_slotsLock);
    const ViSession opened = AddSession(0, nullptr);
    ReleaseSRWLockExclusive(&g_slotsLock);
    if (opened == 0) {
        return VI_ERROR_ALLOC;
    }
    *manager = opened;
    return VI_SUCCESS;
}

ViStatus SimOpen(ViSession manager, const char* name, ViSession* session) {
    if (session == nullptr || name == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    *session = 0;
    SimState* state = State();
    SimSession managerSession;
    if (state == nullptr || !SimFindSession(manager, managerSession) || managerSession.instrument != nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    SimInstrument* instrument = FindInstrument(*state, name);
    if (instrument == nullptr) {
        return VI_ERROR_RSRC_NFOUND;
    }
    AcquireSRWLockExclusive(&instrument->lock);
    const bool made = SimMakeModels(*instrument);
    ReleaseSRWLockExclusive(&instrument->lock);
    if (!made) {
        return VI_ERROR_ALLOC;
    }
    AcquireSRWLockExclusive(&g_slotsLock);
    ViSession opened = 0;
    const SessionSlot* managerSlot = SlotOf(manager);
    const bool managerOpen = managerSlot != nullptr && managerSlot->kind.load(std::memory_order_relaxed) == kManager;
    if (managerOpen) {
        opened = AddSession(manager, instrument);
    }
    ReleaseSRWLockExclusive(&g_slotsLock);
    if (!managerOpen) {
        return VI_ERROR_INV_OBJECT;
    }
    if (opened == 0) {
        return VI_ERROR_ALLOC;
    }
    *session = opened;
    return VI_SUCCESS;
}

ViStatus SimClose(ViObject object) {
    if (object == 0) {
        return VI_WARN_NULL_OBJECT;
    }
    // The instrument sessions closed, whose locks go with them.
    std::vector<std::pair<ViSession, SimInstrument*>> closed;
    AcquireSRWLockExclusive(&g_slotsLock);
    SessionSlot* slot = SlotOf(object);
    const bool found = slot != nullptr;
    const bool wasManager = found && slot->kind.load(std::memory_order_relaxed) == kManager;
    if (found) {
        // Closing a resource manager closes every session and find list opened from it.
        if (wasManager) {
            for (size_t i = 0; i < kMaxSessions; ++i) {
                SessionSlot& other = g_slots[i];
                const int kind = other.kind.load(std::memory_order_relaxed);
                if ((kind == kInstrument || kind == kFindList) && other.manager == object) {
                    if (kind == kInstrument) {
                        closed.emplace_back(kFirstSession + static_cast<ViSession>(i),
                                            other.instrument.load(std::memory_order_relaxed));
                    }
                    other.found.clear();
                    other.kind.store(kFree, std::memory_order_release);
                }
            }
        } else if (slot->kind.load(std::memory_order_relaxed) == kInstrument) {
            closed.emplace_back(object, slot->instrument.load(std::memory_order_relaxed));
        }
        slot->found.clear();
        slot->kind.store(kFree, std::memory_order_release);
    }
    ReleaseSRWLockExclusive(&g_slotsLock);
    for (const auto& session : closed) {
        SimReleaseLocks(session.first, *session.second);
    }
    // A program that closes its resource manager is through with its
    // instruments for now: the trace file ends at its last line, for the
    // program to read.
    SimState* state = State();
    if (wasManager && state != nullptr && state->trace.enabled()) {
        state->trace.Trim();
    }
    return found ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

SimInstrument* SimInstrumentOf(ViSession vi) {
    SimSession session;
    return SimFindSession(vi, session) ? session.instrument : nullptr;
}

namespace {

ViStatus Refuse(ViObject object, const char* op, const char* why) {
    SimSession session;
    if (!SimFindSession(object, session)) {
        return VI_ERROR_INV_OBJECT;
    }
    SimState& state = *g_state;  // a session is open, so the state is filled
    if (state.trace.enabled()) {
        const std::string* resource = session.instrument != nullptr ? &session.instrument->quotedResource : nullptr;
        state.trace.Refusal(state.clock.TenthsOfMicroseconds(), resource, op, why);
    }
    return VI_ERROR_NSUP_OPER;
}

}  // namespace

ViStatus SimNotSimulated(ViObject object, const char* op) {
    return Refuse(object, op, "not simulated");
}

ViStatus SimNotMessageBased(ViObject object, const char* op) {
    return Refuse(object, op, "not message-based");
}

bool SimFindSession(ViSession vi, SimSession& session) {
    SessionSlot* slot = SlotOf(vi);
    if (slot == nullptr) {
        return false;
    }
    session.instrument = slot->instrument.load(std::memory_order_relaxed);
    session.timeoutMs = slot->settings.timeoutMs.load(std::memory_order_relaxed);
    session.settings = const_cast<SessionSettings*>(&slot->settings);
    session.manager = slot->manager;
    session.findList = slot->kind.load(std::memory_order_relaxed) == kFindList;
    session.access = &slot->access;
    return true;
}

bool SimSetTimeout(ViSession vi, uint32_t timeoutMs) {
    SessionSlot* slot = SlotOf(vi);
    if (slot == nullptr || slot->kind.load(std::memory_order_relaxed) != kInstrument) {
        return false;
    }
    slot->settings.timeoutMs.store(timeoutMs, std::memory_order_relaxed);
    return true;
}

const std::vector<std::unique_ptr<SimInstrument>>& SimInstruments() {
    static const std::vector<std::unique_ptr<SimInstrument>> none;
    SimState* state = State();
    return state == nullptr ? none : state->instruments;
}

ViStatus SimOpenFindList(ViSession manager, std::vector<std::string> names, ViFindList* list) {
    *list = 0;
    AcquireSRWLockExclusive(&g_slotsLock);
    const SessionSlot* managerSlot = SlotOf(manager);
    ViStatus status = VI_ERROR_INV_OBJECT;
    if (managerSlot != nullptr && managerSlot->kind.load(std::memory_order_relaxed) == kManager) {
        status = VI_ERROR_ALLOC;
        for (size_t i = 0; i < kMaxSessions; ++i) {
            SessionSlot& slot = g_slots[i];
            if (slot.kind.load(std::memory_order_relaxed) != kFree) {
                continue;
            }
            slot.manager = manager;
            slot.instrument.store(nullptr, std::memory_order_relaxed);
            slot.found = std::move(names);
            slot.nextFound = 1;
            slot.kind.store(kFindList, std::memory_order_release);
            *list = kFirstSession + static_cast<ViSession>(i);
            status = VI_SUCCESS;
            break;
        }
    }
    ReleaseSRWLockExclusive(&g_slotsLock);
    return status;
}

ViStatus SimNextFound(ViFindList list, std::string& name) {
    AcquireSRWLockExclusive(&g_slotsLock);
    SessionSlot* slot = SlotOf(list);
    ViStatus status = VI_ERROR_INV_OBJECT;
    if (slot != nullptr && slot->kind.load(std::memory_order_relaxed) == kFindList) {
        status = VI_ERROR_RSRC_NFOUND;
        if (slot->nextFound < slot->found.size()) {
            name = slot->found[slot->nextFound++];
            status = VI_SUCCESS;
        }
    }
    ReleaseSRWLockExclusive(&g_slotsLock);
    return status;
}

void SimDetach(bool processEnding) {
    SimState* state = State();
    if (state == nullptr) {
        return;
    }
    if (processEnding) {
        state->trace.CloseAtExit();
        return;
    }
    state->trace.Close();
    delete state;
    g_state = nullptr;
}

std::string SimFileError() {
    SimState* state = State();
    return state == nullptr ? std::string() : state->fileError;
}

const SimClock& SimClockOf() {
    return g_state->clock;
}

SimTrace& SimTraceOf() {
    return g_state->trace;
}

void SimTraceMacro(SimInstrument& instrument, uint32_t count) {
    SimState& state = *g_state;
    if (state.trace.enabled()) {
        state.trace.Macro(state.clock.TenthsOfMicroseconds(), instrument.quotedResource, count);
    }
}

void SimTraceLock(SimInstrument& instrument, const char* op, ViSession vi, const char* kind, const char* result) {
    SimState& state = *g_state;
    if (state.trace.enabled()) {
        TraceLine line(state.clock.TenthsOfMicroseconds());
        line.Json("resource", instrument.quotedResource.c_str()).Text("op", op).Hex("session", vi);
        if (kind != nullptr) {
            line.Text("lock", kind);
        }
        line.Text("result", result);
        state.trace.Write(line);
    }
}

void SimTraceRefusal(SimInstrument& instrument, const char* op, const char* why) {
    SimState& state = *g_state;
    if (state.trace.enabled()) {
        state.trace.Refusal(state.clock.TenthsOfMicroseconds(), &instrument.quotedResource, op, why);
    }
}
