#include "sim/simulator.h"

#include <nlohmann/json.hpp>

#include "common/one_time_init.h"
#include "sim/instrument_file.h"
#include "sim/sim_clock.h"
#include "sim/sim_trace.h"

namespace {

constexpr ViSession kFirstSession = 0x1000;
constexpr ViStatus VI_WARN_NULL_OBJECT = 0x3FFF0082;

struct SimState {
    std::string fileError;
    std::vector<std::unique_ptr<SimInstrument>> instruments;
    SimClock clock;
    SimTrace trace;
};

// Filled once; a refused file is kept as the answer for the process's life.
SimState* g_state = nullptr;
OneTimeInit g_stateOnce = ONE_TIME_INIT_STATIC;

// Open sessions by number - kFirstSession; a free entry has `open` false.
struct SessionEntry {
    bool open = false;
    ViSession manager = 0;  // the resource manager it was opened from, 0 for a manager
    SimSession session;
};
std::vector<SessionEntry>* g_sessions = nullptr;
SRWLOCK g_sessionsLock = SRWLOCK_INIT;

std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EnvironmentValue(const char* name) {
    char value[32768];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    if (length == 0 || length >= sizeof value) {
        return "";
    }
    return std::string(value, length);
}

// instruments.json in the folder of this DLL.
std::string FileBesideThisLibrary() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&FileBesideThisLibrary), &self);
    char path[32768];
    const DWORD length = GetModuleFileNameA(self, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return "instruments.json";
    }
    std::string folder(path, length);
    const size_t slash = folder.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : folder.substr(0, slash + 1)) + "instruments.json";
}

void TakeInstruments(InstrumentFile& file, SimState& state) {
    for (InstrumentSpec& spec : file.instruments) {
        auto instrument = std::make_unique<SimInstrument>();
        instrument->spec = std::move(spec);
        instrument->quotedResource = Quoted(instrument->spec.resource);
        for (const RegisterSpec& reg : instrument->spec.registers) {
            instrument->quotedRegisters.push_back(Quoted(reg.name));
        }
        state.instruments.push_back(std::move(instrument));
    }
}

bool FillState(void*) {
    try {
        auto state = std::make_unique<SimState>();
        state->clock.Start();
        std::string path = EnvironmentValue("MACROEXT_SIM_FILE");
        if (path.empty()) {
            path = FileBesideThisLibrary();
        }
        InstrumentFile file = ReadInstrumentFile(path);
        if (!file.ok()) {
            state->fileError = file.error;
        } else {
            const std::string tracePath = EnvironmentValue("MACROEXT_SIM_TRACE");
            if (!tracePath.empty() && !state->trace.Open(tracePath, state->fileError)) {
                state->fileError = "MACROEXT_SIM_TRACE: " + state->fileError;
            }
            TakeInstruments(file, *state);
        }
        g_sessions = new std::vector<SessionEntry>();
        g_state = state.release();
        return true;
    } catch (...) {
        return false;  // out of memory: the next open tries again
    }
}

SimState* State() {
    return IsDone(g_stateOnce) ? g_state : nullptr;
}

// Adds an open session; 0 when the table is full.
ViSession AddSession(ViSession manager, SimInstrument* instrument) {
    std::vector<SessionEntry>& sessions = *g_sessions;
    SessionEntry entry;
    entry.open = true;
    entry.manager = manager;
    entry.session.instrument = instrument;
    entry.session.timeoutMs = instrument != nullptr ? instrument->spec.timeoutMs : 0;
    for (size_t i = 0; i < sessions.size(); ++i) {
        if (!sessions[i].open) {
            sessions[i] = entry;
            return kFirstSession + static_cast<ViSession>(i);
        }
    }
    if (sessions.size() >= 0xFFFFFFFFu - kFirstSession) {
        return 0;
    }
    sessions.push_back(entry);
    return kFirstSession + static_cast<ViSession>(sessions.size() - 1);
}

SessionEntry* EntryOf(ViSession vi) {
    if (g_sessions == nullptr || vi < kFirstSession || vi - kFirstSession >= g_sessions->size()) {
        return nullptr;
    }
    SessionEntry& entry = (*g_sessions)[vi - kFirstSession];
    return entry.open ? &entry : nullptr;
}

SimInstrument* FindInstrument(SimState& state, const char* name) {
    for (const auto& instrument : state.instruments) {
        if (_stricmp(instrument->spec.resource.c_str(), name) == 0) {
            return instrument.get();
        }
    }
    return nullptr;
}

void Trace(SimInstrument& instrument, const char* op, uint64_t address, const AccessResult& result) {
    SimState& state = *g_state;
    if (!state.trace.enabled()) {
        return;
    }
    const char* name = result.registerIndex >= 0
                           ? instrument.quotedRegisters[static_cast<size_t>(result.registerIndex)].c_str()
                           : nullptr;
    state.trace.Access(state.clock.TenthsOfMicroseconds(), instrument.quotedResource, op, address, name,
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
    AcquireSRWLockExclusive(&g_sessionsLock);
    const ViSession opened = AddSession(0, nullptr);
    ReleaseSRWLockExclusive(&g_sessionsLock);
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
        instrument->model = std::make_unique<RegisterModel>(instrument->spec);
    }
    ReleaseSRWLockExclusive(&instrument->lock);
    AcquireSRWLockExclusive(&g_sessionsLock);
    ViSession opened = 0;
    if (EntryOf(manager) != nullptr) {
        opened = AddSession(manager, instrument);
    }
    ReleaseSRWLockExclusive(&g_sessionsLock);
    if (opened == 0) {
        return VI_ERROR_INV_OBJECT;
    }
    *session = opened;
    return VI_SUCCESS;
}

ViStatus SimClose(uint32_t object) {
    if (object == 0) {
        return VI_WARN_NULL_OBJECT;
    }
    AcquireSRWLockExclusive(&g_sessionsLock);
    SessionEntry* entry = EntryOf(object);
    const bool found = entry != nullptr;
    if (found) {
        entry->open = false;
        // Closing a resource manager closes every session opened from it.
        if (entry->session.instrument == nullptr) {
            for (SessionEntry& other : *g_sessions) {
                if (other.open && other.manager == object) {
                    other.open = false;
                }
            }
        }
    }
    ReleaseSRWLockExclusive(&g_sessionsLock);
    return found ? VI_SUCCESS : VI_ERROR_INV_OBJECT;
}

bool SimFindSession(ViSession vi, SimSession& session) {
    AcquireSRWLockShared(&g_sessionsLock);
    const SessionEntry* entry = EntryOf(vi);
    if (entry != nullptr) {
        session = entry->session;
    }
    ReleaseSRWLockShared(&g_sessionsLock);
    return entry != nullptr;
}

bool SimSetTimeout(ViSession vi, uint32_t timeoutMs) {
    AcquireSRWLockExclusive(&g_sessionsLock);
    SessionEntry* entry = EntryOf(vi);
    const bool found = entry != nullptr && entry->session.instrument != nullptr;
    if (found) {
        entry->session.timeoutMs = timeoutMs;
    }
    ReleaseSRWLockExclusive(&g_sessionsLock);
    return found;
}

std::string SimFileError() {
    SimState* state = State();
    return state == nullptr ? std::string() : state->fileError;
}

AccessError SimRead(SimInstrument& instrument, const char* op, uint64_t address, int width, uint32_t& value) {
    AcquireSRWLockExclusive(&instrument.lock);
    const AccessResult result = instrument.model->Read(address, width, g_state->clock.Microseconds());
    Trace(instrument, op, address, result);
    ReleaseSRWLockExclusive(&instrument.lock);
    value = result.value;
    return result.error;
}

AccessError SimWrite(SimInstrument& instrument, const char* op, uint64_t address, int width, uint32_t value) {
    AcquireSRWLockExclusive(&instrument.lock);
    const AccessResult result = instrument.model->Write(address, width, value, g_state->clock.Microseconds());
    AccessResult traced = result;
    // A write is traced with the value written, not the register's result.
    traced.value = value;
    Trace(instrument, op, address, traced);
    ReleaseSRWLockExclusive(&instrument.lock);
    return result.error;
}

void SimTraceMacro(SimInstrument& instrument, uint32_t count) {
    SimState& state = *g_state;
    if (state.trace.enabled()) {
        state.trace.Macro(state.clock.TenthsOfMicroseconds(), instrument.quotedResource, count);
    }
}
