#pragma once
// The simulator's process-wide state: the instruments of the file, read once
// on the first viOpenDefaultRM, the sessions opened on them, the clock and
// the trace. One state per instrument, shared by every session that opens
// it, under the instrument's lock.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/find_list.h"
#include "sim/formatted_session.h"
#include "sim/instrument_definition.h"
#include "sim/register_model.h"
#include "sim/session_access.h"
#include "sim/sim_clock.h"
#include "sim/sim_memory.h"
#include "sim/sim_trace.h"
#include "sim/resource_locks.h"
#include "sim/session_attributes.h"
#include "sim/sim_message.h"
#include "visa/visa.h"

// The bus errors that an instrument's accesses met, under its lock.
struct SimBusErrors {
    uint32_t count = 0;
    const char* firstOp = "";  // as the trace names it
    uint64_t firstAddress = 0;
    AccessError firstError = AccessError::None;
};

struct SimInstrument {
    InstrumentDefinition definition;
    SimBusErrors busErrors;
    std::string quotedResource;               // as a JSON text, for the trace
    std::vector<std::string> quotedRegisters;  // likewise, per register; only when the trace is on
    SRWLOCK lock = SRWLOCK_INIT;
    std::unique_ptr<RegisterModel> model;     // made when first opened, kept afterwards
    SimMemory memory;
    ResourceLocks locks;                      // the sessions' locks on it (visa_locks.cpp)
    std::unique_ptr<SimMessageInstrument> message;  // a message-based one's, made when first opened (visa_message.cpp)
};

// The kinds of object a caller holds a number of.
enum class SimObjectKind { Manager, Instrument, FindList, Event };

// An open object: a resource manager, an instrument session, a find list or
// an event context. Held by shared pointer: one that a thread found stays
// valid while it uses it, even when another thread closes it meanwhile. Each
// area's own state of an object is one field of its own here.
struct SimSession {
    SimObjectKind kind = SimObjectKind::Manager;
    ViObject parent = 0;                 // what it was opened from; closing that closes this
    SimInstrument* instrument = nullptr;  // an instrument session's (and its event contexts')
    std::atomic<ViUInt32> timeoutMs{0};
    SessionSettings settings;  // an instrument session's settable attributes (visa_attributes.cpp)
    FoundNames found;          // a find list's names (visa_find.cpp)
    SessionAccess access;      // an instrument session's window (visa_access.cpp)
    EventAction event;  // an event context's event
    std::unique_ptr<FormattedSession> message;  // a message-based session's I/O (visa_message.cpp)
};

// Reads the instrument file unless it was read before, and opens a resource
// manager session. VI_ERROR_SYSTEM_ERROR when the file was refused.
ViStatus SimOpenManager(ViSession* manager);
ViStatus SimOpen(ViSession manager, const char* name, ViSession* session);
ViStatus SimClose(ViObject object);

// The instrument of an open instrument session; null for any other number.
SimInstrument* SimInstrumentOf(ViSession vi);

// The answers of an operation that the object cannot do: VI_ERROR_INV_OBJECT
// for an object that is not open (a closed session, an unknown number), else
// VI_ERROR_NSUP_OPER with a trace line that says why. `op` is the operation's
// name ("viMemAlloc"). SimNotSimulated is for an operation the simulator does
// not simulate at all; SimNotMessageBased for a message-based operation on a
// register-based session (or on the resource manager).
ViStatus SimNotSimulated(ViObject object, const char* op);
ViStatus SimNotMessageBased(ViObject object, const char* op);
// Likewise for a register operation on a message-based session.
ViStatus SimNotRegisterBased(ViObject object, const char* op);

// The object of an open number; null for a closed or unknown one.
std::shared_ptr<SimSession> SimSessionOf(ViObject object);
// Gives `object` a number, which viClose closes; 0 when none is left (the
// caller answers VI_ERROR_ALLOC) or no resource manager was ever opened.
ViObject SimAddObject(std::shared_ptr<SimSession> object);

// The instruments of the file, for a find; empty before the file was read.
const std::vector<std::unique_ptr<SimInstrument>>& SimInstruments();

// The message of a refused instrument file; empty when it was taken or not read.
std::string SimFileError();

// The clock and the trace, for an open session's accesses (the state is filled).
const SimClock& SimClockOf();
SimTrace& SimTraceOf();
// At DLL_PROCESS_DETACH: the trace file is cut at its last line and closed;
// when the library is unloaded while the process goes on, the process-wide
// state is freed too (at the end of the process it is left to the system,
// as other threads may have been stopped anywhere in it).
void SimDetach(bool processEnding);

// The trace's lines of a lock or unlock (`kind` null), and of an operation
// refused, with why.
void SimTraceLock(SimInstrument& instrument, const char* op, ViSession vi, const char* kind, const char* result);
void SimTraceRefusal(SimInstrument& instrument, const char* op, const char* why);
// The bus errors of the instrument so far, read under its lock.
SimBusErrors SimBusErrorsOf(SimInstrument& instrument);
// Counts a bus error of an access, under the instrument's lock.
void SimNoteBusError(SimInstrument& instrument, const char* op, uint64_t address, AccessError error);
// The clock's time in tenths of a microsecond, and the trace when it is on
// (null otherwise), for the event threads.
uint64_t SimClockTenths();
class SimTrace;
SimTrace* SimTraceIfOn();
// Applies what is due in the instrument's model; under the instrument's lock.
void SimAdvanceModel(SimInstrument& instrument);
// Whether the trace is on (a message-based operation then keeps its bytes).
bool SimTraceOn();
// The trace's line of a message-based operation: the bytes it wrote or read
// (null: none) and its status.
void SimTraceMessage(SimInstrument& instrument, const char* op, const std::string* bytes, ViStatus status);
// The trace's line before the accesses of a native macro call.
void SimTraceMacro(SimInstrument& instrument, uint32_t count);
