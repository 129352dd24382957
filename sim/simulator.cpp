/*
 * Owns the simulator's single process-wide state and hands it to the per-area code through free
 * functions. The first SimOpenManager fills it under a one-time guard; from then on SimOpen
 * matches a name to an instrument, makes its model once under the instrument's lock, and registers
 * a session object in a shared table. Closing an object walks down to what was opened from it
 * before releasing what it holds. The tracing helpers near the end stamp lines with the shared
 * clock. Several of them use the state without a null check, so they may be called only while it
 * is filled, whereas those going through State() also work before that.
 */
#include "sim/simulator.h"

#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "common/one_time_init.h"
#include "sim/clock_time.h"
#include "sim/event_sessions.h"
#include "sim/access_records.h"
#include "sim/instrument_access.h"
#include "sim/instrument_file.h"
#include "sim/instrument_file_identity.h"
#include "sim/sim_clock.h"
#include "sim/session_table.h"
#include "sim/sim_trace.h"
#include "sim/trace_line.h"
#include "sim/text_file.h"
#include "sim/visa_locks.h"

namespace {


// Members are destroyed in reverse order, so the session objects go before the instruments that
// they point to with raw pointers. Keep `objects` declared after `instruments`.
struct SimState {
    // Holds either a refused instrument file's error or a trace file's open error. Non-empty makes
    // SimOpenManager fail; empty means that the state is usable.
    std::string fileError;
    std::vector<std::unique_ptr<SimInstrument>> instruments;
    SimClock clock;
    SimTrace trace;
    SessionTable<SimSession> objects;
};

// Filled once; a refused file is kept as the answer for the process's life.
SimState* g_state = nullptr;
// Guards g_state: State() reads the pointer only once this is done, so a half-filled state is
// never seen through it.
OneTimeInit g_stateOnce = ONE_TIME_INIT_STATIC;

// Returns the text with its surrounding quotes and escapes, ready to be placed in a JSON line. The
// replace handler turns bytes that are not valid UTF-8 into the replacement character, where the
// default handler would throw.
std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Paths are read and opened with the wide calls, so that a folder whose name
// the ANSI code page cannot hold still works.
constexpr DWORD kPathChars = 32768;

// An unset variable, an empty one and one too long for the buffer all come back as an empty
// string, which the callers take as "not given".
std::wstring EnvironmentValue(const wchar_t* name) {
    std::wstring value(kPathChars, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], kPathChars);
    // On success the length leaves out the terminator, so it is below kPathChars; for a value too
    // long, the call returns the size it needs, which is not.
    if (length == 0 || length >= kPathChars) {
        return std::wstring();
    }
    value.resize(length);
    return value;
}

// instruments.json in the folder of this DLL.
std::wstring FileBesideThisLibrary() {
    HMODULE self = nullptr;
    // The address of this very function identifies the module it lies in, whatever the DLL was
    // named or wherever it was loaded from. The reference count is left unchanged, so there is
    // nothing to free afterwards.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FileBesideThisLibrary), &self);
    std::wstring path(kPathChars, L'\0');
    const DWORD length = GetModuleFileNameW(self, &path[0], kPathChars);
    // A cut path is reported as the full buffer size. The bare file name is then used, which
    // resolves against the current directory.
    if (length == 0 || length >= kPathChars) {
        return L"instruments.json";
    }
    path.resize(length);
    const size_t slash = path.find_last_of(L"\\/");
    // The separator is kept: for C:\sim\visa32.dll the last slash is at 6, so the first 7
    // characters, C:\sim\, are put before the file name.
    return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"instruments.json";
}

// The names as the trace writes them are made only for a traced run: a file
// of many registers does not pay for them otherwise.
void TakeInstruments(InstrumentFile& file, SimState& state) {
    // Moves the definitions out of `file`, which must not be used for them afterwards. The trace
    // has to be opened before this call, since enabled() decides here whether the register and
    // block names are quoted.
    state.instruments.reserve(file.instruments.size());
    for (InstrumentDefinition& definition : file.instruments) {
        auto instrument = std::make_unique<SimInstrument>();
        instrument->definition = std::move(definition);
        instrument->quotedResource = Quoted(instrument->definition.resource);
        if (state.trace.enabled()) {
            // Filled in the order of definition.registers, so that one index serves both vectors.
            // The vector stays empty when the trace is off, so check before indexing it.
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

// Returns true for a refused file too, since that answer is to be kept; only an exception gives
// false. The state is built in a local unique_ptr and published as the last step, so a failure
// halfway frees it and leaves g_state untouched.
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
            // The trace file is touched only once the instrument file was accepted. A trace that
            // cannot be opened counts as a refusal as well, with the variable's name put before
            // the message to tell the two apart.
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

// Null until FillState has succeeded, and again after SimDetach has freed the state.
SimState* State() {
    return IsDone(g_stateOnce) ? g_state : nullptr;
}

// Builds an object that has no number yet; SimAddObject gives it one. No other thread can see it
// so far, hence the relaxed store. Without an instrument the timeout is 0 and the byte order
// big-endian.
std::shared_ptr<SimSession> NewObject(SimObjectKind kind, ViObject parent, SimInstrument* instrument) {
    auto object = std::make_shared<SimSession>();
    object->kind = kind;
    object->parent = parent;
    object->instrument = instrument;
    object->timeoutMs.store(instrument != nullptr ? instrument->definition.timeoutMs : 0, std::memory_order_relaxed);
    object->settings.Reset();
    object->access.Reset(object->settings,
                         instrument != nullptr ? instrument->definition.memory.byteOrder : ByteOrder::Big);
    return object;
}

// What an object holds that must be let go when it closes, area by area.
void ReleaseObject(ViObject number, SimSession& object) {
    // Tests the kind and not the pointer, because an event context can carry an instrument too
    // without owning the access record or locks released here.
    if (object.kind == SimObjectKind::Instrument) {
        SimAccessRecords().Close(number);
        SimReleaseLocks(number, *object.instrument);
    }
}

// Closes the object and, first, everything opened from it (a resource
// manager's sessions and find lists, a session's event contexts).
bool CloseObject(SimState& state, ViObject number) {
    // Removal comes first, so that when two threads close the same number, the one that finds
    // nothing returns false and the cleanup runs once. The shared pointer keeps the object alive
    // through the rest of the function.
    const std::shared_ptr<SimSession> object = state.objects.Remove(number);
    if (object == nullptr) {
        return false;
    }
    if (object->kind == SimObjectKind::Instrument) {
        // Before its event contexts close: waits for its running handler, which may use one.
        SimEventsSessionClosed(number);
    }
    // Taken out first: an object opened from it from now on sees it closed
    // and closes itself (SimAddObject), so none is left behind.
    state.objects.ForEachWhere([number](const SimSession& other) { return other.parent == number; },
                               [&state](uint32_t child) { CloseObject(state, child); });
    ReleaseObject(number, *object);
    return true;
}

// By its resource name in any case and form, or by its alias.
SimInstrument* FindInstrument(SimState& state, const char* name) {
    // A name that does not parse as a resource name is still compared, with a null parsed form,
    // since it may be an alias. The first match in file order wins.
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
    // FillState's false, an exception while filling, surfaces as VI_ERROR_ALLOC; a refused file
    // passes this step and is answered below.
    if (!RunOnce(g_stateOnce, FillState, nullptr)) {
        return VI_ERROR_ALLOC;
    }
    if (!g_state->fileError.empty()) {
        return VI_ERROR_SYSTEM_ERROR;
    }
    const ViSession opened = SimAddObject(NewObject(SimObjectKind::Manager, 0, nullptr));
    if (opened == 0) {
        return VI_ERROR_ALLOC;
    }
    *manager = opened;
    return VI_SUCCESS;
}

// `*session` is zeroed before the manager and the name are checked, so a failure from there on
// leaves 0 in it. The number is stored only when the session is fully set up.
ViStatus SimOpen(ViSession manager, const char* name, ViSession* session) {
    if (session == nullptr || name == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    *session = 0;
    SimState* state = State();
    const std::shared_ptr<SimSession> managerObject = SimSessionOf(manager);
    if (state == nullptr || managerObject == nullptr || managerObject->kind != SimObjectKind::Manager) {
        return VI_ERROR_INV_OBJECT;
    }
    SimInstrument* instrument = FindInstrument(*state, name);
    if (instrument == nullptr) {
        return VI_ERROR_RSRC_NFOUND;
    }
    // Two threads may open the same instrument at once; under its lock one makes the model and
    // message part, and the other finds them made. Later sessions share them, and so see the same
    // register state.
    AcquireSRWLockExclusive(&instrument->lock);
    const bool made = SimMakeModels(*instrument);
    if (made && instrument->definition.messageBased && instrument->message == nullptr) {
        instrument->message = std::make_unique<SimMessageInstrument>(instrument->definition.message);
    }
    ReleaseSRWLockExclusive(&instrument->lock);
    if (!made) {
        return VI_ERROR_ALLOC;
    }
    const std::shared_ptr<SimSession> object = NewObject(SimObjectKind::Instrument, manager, instrument);
    if (instrument->message != nullptr) {
        object->message = std::make_unique<FormattedSession>(instrument->message->instrument);
    }
    const ViSession opened = SimAddObject(object);
    if (opened == 0) {
        // SimAddObject gives 0 both when no number is left and when the manager was closed during
        // this call. Looking the manager up again tells the two apart.
        return SimSessionOf(manager) == nullptr ? VI_ERROR_INV_OBJECT : VI_ERROR_ALLOC;
    }
    // The record is keyed by the session's number, so it can be opened only after the object was
    // added. ReleaseObject closes it under the same number.
    SimAccessRecords().Open(opened, object->settings);
    *session = opened;
    return VI_SUCCESS;
}

ViStatus SimClose(ViObject object) {
    if (object == VI_NULL) {
        return VI_WARN_NULL_OBJECT;
    }
    SimState* state = State();
    if (state == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    // The kind is noted before closing, since the number finds nothing afterwards.
    const std::shared_ptr<SimSession> closing = state->objects.Find(object);
    const bool wasManager = closing != nullptr && closing->kind == SimObjectKind::Manager;
    if (!CloseObject(*state, object)) {
        return VI_ERROR_INV_OBJECT;
    }
    if (wasManager) {
        // A program that closes its resource manager is through with its
        // instruments for now: the trace file ends at its last line, for the
        // program to read.
        if (state->trace.enabled()) {
            state->trace.Trim();
        }
        // The last one gone, the event threads end (here, outside every
        // lock, and never under the loader lock).
        bool managerLeft = false;
        // Used as a query: the callback runs for a remaining manager and just sets the flag. With
        // two managers open, closing the first leaves the event threads running and closing the
        // second ends them.
        state->objects.ForEachWhere([](const SimSession& other) { return other.kind == SimObjectKind::Manager; },
                                    [&managerLeft](uint32_t) { managerLeft = true; });
        if (!managerLeft) {
            SimEventsShutdown();
        }
    }
    return VI_SUCCESS;
}

std::shared_ptr<SimSession> SimSessionOf(ViObject object) {
    SimState* state = State();
    return state != nullptr ? state->objects.Find(object) : nullptr;
}

// Adding before checking the parent closes the race with a concurrent close. If the parent was
// removed before the check, the child is closed here; if it is removed later, its own closing
// finds the child in the table.
ViObject SimAddObject(std::shared_ptr<SimSession> object) {
    SimState* state = State();
    if (state == nullptr || object == nullptr) {
        return 0;
    }
    // The parent and the tag are read now because the move below empties `object`.
    const ViObject parent = object->parent;
    const void* tag = object->kind == SimObjectKind::Instrument ? object->instrument : nullptr;
    const ViObject number = state->objects.Add(std::move(object), tag);
    // Its parent closed meanwhile: it is closed with it.
    if (number != 0 && parent != 0 && state->objects.Find(parent) == nullptr) {
        CloseObject(*state, number);
        return 0;
    }
    return number;
}

// Answers from the table's tag without taking a shared pointer to the session. An event context
// gives null here even when its object carries an instrument.
SimInstrument* SimInstrumentOf(ViSession vi) {
    SimState* state = State();
    // The tag of an instrument session is its instrument, which is never
    // released; every other object has none.
    return state != nullptr ? static_cast<SimInstrument*>(const_cast<void*>(state->objects.TagOf(vi))) : nullptr;
}

namespace {

// Checks the number first, so a closed object is reported as such and writes no trace line. The
// three functions below differ only in the reason they pass.
ViStatus Refuse(ViObject object, const char* op, const char* why) {
    const std::shared_ptr<SimSession> session = SimSessionOf(object);
    if (session == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    SimState& state = *g_state;  // an object is open, so the state is filled
    if (state.trace.enabled()) {
        const std::string* resource = session->instrument != nullptr ? &session->instrument->quotedResource : nullptr;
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

ViStatus SimNotRegisterBased(ViObject object, const char* op) {
    return Refuse(object, op, "not register-based");
}

// Returns a reference, so before the state is filled it needs an empty vector that outlives the
// call.
const std::vector<std::unique_ptr<SimInstrument>>& SimInstruments() {
    static const std::vector<std::unique_ptr<SimInstrument>> none;
    SimState* state = State();
    return state == nullptr ? none : state->instruments;
}

// The event side is detached first, then the trace is closed, and the state is deleted last, since
// both event threads and trace lines depend on it. At process end the trace uses its variant for a
// lock that may never be released, and the state stays allocated.
void SimDetach(bool processEnding) {
    SimEventsDetach(processEnding);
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

// The caller holds the instrument's lock. The count stops at UINT32_MAX instead of wrapping to 0,
// which would make a later error look like the first.
void SimNoteBusError(SimInstrument& instrument, const char* op, uint64_t address, AccessError error) {
    SimBusErrors& errors = instrument.busErrors;
    if (error == AccessError::None || errors.count == UINT32_MAX) {
        return;
    }
    // Only the step from 0 to 1 records the details; a second error raises the count to 2 and
    // leaves the first one's operation, address and kind. `op` is kept as a pointer, so it must
    // outlive the instrument, as a string literal does.
    if (errors.count++ == 0) {
        errors.firstOp = op;
        errors.firstAddress = address;
        errors.firstError = error;
    }
}

// Returns a copy taken under the lock, so the count and the first error's details belong together.
// Do not call it with that lock already held: an SRW lock cannot be taken twice by one thread.
SimBusErrors SimBusErrorsOf(SimInstrument& instrument) {
    AcquireSRWLockExclusive(&instrument.lock);
    const SimBusErrors errors = instrument.busErrors;
    ReleaseSRWLockExclusive(&instrument.lock);
    return errors;
}

void SimTraceMacro(SimInstrument& instrument, uint32_t count) {
    SimState& state = *g_state;
    if (state.trace.enabled()) {
        state.trace.Macro(state.clock.TenthsOfMicroseconds(), instrument.quotedResource, count);
    }
}

// The resource goes in through Json because it is already quoted; passing it to Text would treat
// it as plain text. An unlock passes a null `kind`, and its line then has no "lock" field.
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

bool SimTraceOn() {
    SimState* state = State();
    return state != nullptr && state->trace.enabled();
}

// For a message of 1000 bytes the line shows the first 256 and a "count" of 1000. Without bytes
// both fields are left out, while the status is written in either case.
void SimTraceMessage(SimInstrument& instrument, const char* op, const std::string* bytes, ViStatus status) {
    SimState& state = *g_state;
    if (state.trace.enabled()) {
        TraceLine line(state.clock.TenthsOfMicroseconds());
        line.Json("resource", instrument.quotedResource.c_str()).Text("op", op);
        if (bytes != nullptr) {
            // A long message is cut, so that its line fits; "count" is its length.
            const size_t kShown = 256;
            line.Json("bytes", Quoted(bytes->substr(0, kShown)).c_str()).Number("count", bytes->size());
        }
        char text[16];
        // The cast shows a negative status as its unsigned bit pattern: VI_ERROR_BERR becomes
        // 0xBFFF0038. That is 10 characters and a terminator, within the 16 of the buffer.
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
        line.Text("status", text);
        state.trace.Write(line);
    }
}

void SimTraceRefusal(SimInstrument& instrument, const char* op, const char* why) {
    SimState& state = *g_state;
    if (state.trace.enabled()) {
        state.trace.Refusal(state.clock.TenthsOfMicroseconds(), &instrument.quotedResource, op, why);
    }
}

uint64_t SimClockTenths() {
    SimState* state = State();
    return state != nullptr ? state->clock.TenthsOfMicroseconds() : 0;
}

// One call both tests and fetches, so a caller needs only a null check before it writes a line.
SimTrace* SimTraceIfOn() {
    SimState* state = State();
    return state != nullptr && state->trace.enabled() ? &state->trace : nullptr;
}

// Needs a filled state and a model already made, as neither pointer is checked.
void SimAdvanceModel(SimInstrument& instrument) {
    ClockTime time(g_state->clock);
    instrument.model->Advance(time);
}
