#include "sim/simulator.h"

#include <atomic>
#include <nlohmann/json.hpp>

#include "common/one_time_init.h"
#include "sim/event_contexts.h"
#include "sim/event_sessions.h"
#include "sim/instrument_file.h"
#include "sim/sim_clock.h"
#include "sim/sim_trace.h"
#include "sim/text_file.h"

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
enum SlotKind : int { kFree = 0, kManager = 1, kInstrument = 2 };
struct SessionSlot {
    std::atomic<int> kind;
    std::atomic<SimInstrument*> instrument;
    std::atomic<uint32_t> timeoutMs;
    ViSession manager;  // the manager an instrument session was opened from; under the lock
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

// The access's time on the simulator's clock, read once and only when asked.
class ClockTime : public AccessTime {
public:
    explicit ClockTime(const SimClock& clock) : clock_(clock) {}
    uint64_t Microseconds() override { return Tenths() / 10; }
    uint64_t Tenths() {
        if (!read_) {
            tenths_ = clock_.TenthsOfMicroseconds();
            read_ = true;
        }
        return tenths_;
    }

private:
    const SimClock& clock_;
    bool read_ = false;
    uint64_t tenths_ = 0;
};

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

void TakeInstruments(InstrumentFile& file, SimState& state) {
    for (InstrumentDefinition& definition : file.instruments) {
        auto instrument = std::make_unique<SimInstrument>();
        instrument->definition = std::move(definition);
        instrument->quotedResource = Quoted(instrument->definition.resource);
        for (const RegisterDefinition& reg : instrument->definition.registers) {
            instrument->quotedRegisters.push_back(Quoted(reg.name));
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
        slot.timeoutMs.store(instrument != nullptr ? instrument->definition.timeoutMs : 0, std::memory_order_relaxed);
        slot.kind.store(instrument != nullptr ? kInstrument : kManager, std::memory_order_release);
        return kFirstSession + static_cast<ViSession>(i);
    }
    return 0;
}

SimInstrument* FindInstrument(SimState& state, const char* name) {
    for (const auto& instrument : state.instruments) {
        if (_stricmp(instrument->definition.resource.c_str(), name) == 0) {
            return instrument.get();
        }
    }
    return nullptr;
}

void Trace(SimInstrument& instrument, const char* op, uint64_t address, const AccessResult& result,
           ClockTime& time) {
    SimState& state = *g_state;
    if (!state.trace.enabled()) {
        return;
    }
    const char* name = result.registerIndex >= 0
                           ? instrument.quotedRegisters[static_cast<size_t>(result.registerIndex)].c_str()
                           : nullptr;
    state.trace.Access(time.Tenths(), instrument.quotedResource, op, address, name,
                       result.value, result.error);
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
    if (instrument->model == nullptr) {
        instrument->model = std::make_unique<RegisterModel>(instrument->definition);
    }
    ReleaseSRWLockExclusive(&instrument->lock);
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
    if (IsEventContextNumber(object)) {
        return CloseEventContext(object) ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
    }
    std::vector<ViSession> closed;
    try {
        closed.reserve(kMaxSessions);  // before the lock, so that nothing under it allocates
    } catch (...) {
        return VI_ERROR_ALLOC;
    }
    bool lastManager = false;
    AcquireSRWLockExclusive(&g_slotsLock);
    SessionSlot* slot = SlotOf(object);
    const bool found = slot != nullptr;
    if (found) {
        // Closing a resource manager closes every session opened from it.
        if (slot->kind.load(std::memory_order_relaxed) == kManager) {
            for (size_t i = 0; i < kMaxSessions; ++i) {
                SessionSlot& other = g_slots[i];
                if (other.kind.load(std::memory_order_relaxed) == kInstrument && other.manager == object) {
                    other.kind.store(kFree, std::memory_order_release);
                    closed.push_back(kFirstSession + static_cast<ViSession>(i));
                }
            }
            slot->kind.store(kFree, std::memory_order_release);
            lastManager = true;
            for (const SessionSlot& other : g_slots) {
                lastManager = lastManager && other.kind.load(std::memory_order_relaxed) != kManager;
            }
        } else {
            slot->kind.store(kFree, std::memory_order_release);
            closed.push_back(object);
        }
    }
    ReleaseSRWLockExclusive(&g_slotsLock);
    // Outside the lock: these wait for a running handler, which may call the library.
    for (const ViSession session : closed) {
        SimEventsSessionClosed(session);
    }
    if (lastManager) {
        SimEventsShutdown();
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
    const SessionSlot* slot = SlotOf(vi);
    if (slot == nullptr) {
        return false;
    }
    session.instrument = slot->instrument.load(std::memory_order_relaxed);
    session.timeoutMs = slot->timeoutMs.load(std::memory_order_relaxed);
    return true;
}

bool SimSetTimeout(ViSession vi, uint32_t timeoutMs) {
    SessionSlot* slot = SlotOf(vi);
    if (slot == nullptr || slot->kind.load(std::memory_order_relaxed) != kInstrument) {
        return false;
    }
    slot->timeoutMs.store(timeoutMs, std::memory_order_relaxed);
    return true;
}

std::string SimFileError() {
    SimState* state = State();
    return state == nullptr ? std::string() : state->fileError;
}

AccessError SimRead(SimInstrument& instrument, const char* op, uint64_t address, int width, uint32_t& value) {
    ClockTime time(g_state->clock);
    AcquireSRWLockExclusive(&instrument.lock);
    if (instrument.model == nullptr) {
        // Only a stale session, used while its slot is taken anew, gets here.
        ReleaseSRWLockExclusive(&instrument.lock);
        value = WidthMask(width);
        return AccessError::NoRegister;
    }
    const AccessResult result = instrument.model->Read(address, width, time);
    Trace(instrument, op, address, result, time);
    SimEventsAfterAccess(instrument, false);
    ReleaseSRWLockExclusive(&instrument.lock);
    value = result.value;
    return result.error;
}

AccessError SimWrite(SimInstrument& instrument, const char* op, uint64_t address, int width, uint32_t value) {
    ClockTime time(g_state->clock);
    AcquireSRWLockExclusive(&instrument.lock);
    if (instrument.model == nullptr) {
        ReleaseSRWLockExclusive(&instrument.lock);
        return AccessError::NoRegister;
    }
    const AccessResult result = instrument.model->Write(address, width, value, time);
    AccessResult traced = result;
    // A write is traced with the value written, not the register's result.
    traced.value = value;
    Trace(instrument, op, address, traced, time);
    SimEventsAfterAccess(instrument, true);
    ReleaseSRWLockExclusive(&instrument.lock);
    return result.error;
}

void SimTraceMacro(SimInstrument& instrument, uint32_t count) {
    SimState& state = *g_state;
    if (state.trace.enabled()) {
        state.trace.Macro(state.clock.TenthsOfMicroseconds(), instrument.quotedResource, count);
    }
}

uint64_t SimClockTenths() {
    SimState* state = State();
    return state != nullptr ? state->clock.TenthsOfMicroseconds() : 0;
}

SimTrace* SimTraceIfOn() {
    SimState* state = State();
    return state != nullptr && state->trace.enabled() ? &state->trace : nullptr;
}

void SimAdvanceModel(SimInstrument& instrument) {
    ClockTime time(g_state->clock);
    instrument.model->Advance(time);
}
