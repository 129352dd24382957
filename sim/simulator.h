#pragma once
// The simulator's process-wide state: the instruments of the file, read once
// on the first viOpenDefaultRM, the sessions opened on them, the clock and
// the trace. One state per instrument, shared by every session that opens
// it, under the instrument's lock.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/instrument_definition.h"
#include "sim/register_model.h"
#include "sim/session_access.h"
#include "sim/sim_clock.h"
#include "sim/sim_memory.h"
#include "sim/sim_trace.h"
#include "sim/resource_locks.h"
#include "sim/session_attributes.h"
#include "visa/visa.h"

struct SimInstrument {
    InstrumentDefinition definition;
    std::string quotedResource;               // as a JSON text, for the trace
    std::vector<std::string> quotedRegisters;  // likewise, per register; only when the trace is on
    SRWLOCK lock = SRWLOCK_INIT;
    std::unique_ptr<RegisterModel> model;     // made when first opened, kept afterwards
    SimMemory memory;
    ResourceLocks locks;                      // the sessions' locks on it (visa_locks.cpp)
};

// What a session refers to; `instrument` is null for a resource manager.
struct SimSession {
    SimInstrument* instrument = nullptr;
    uint32_t timeoutMs = 0;
    SessionAccess* access = nullptr;      // its window (visa_access.cpp); the session's own
    SessionSettings* settings = nullptr;  // what the program set (visa_attributes.cpp); the session's own
    ViSession manager = 0;                // the manager an instrument session was opened from
    bool findList = false;                // a find list: no session at all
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

// Copies the session's entry; false for a session that is not open.
bool SimFindSession(ViSession vi, SimSession& session);
// False for a session that is not an open instrument session.
bool SimSetTimeout(ViSession vi, uint32_t timeoutMs);

// The instruments of the file, for a find; empty before the file was read.
const std::vector<std::unique_ptr<SimInstrument>>& SimInstruments();
// Opens a find list of `names` (the first already handed out) from manager
// `manager`; VI_ERROR_INV_OBJECT when it is no open manager.
ViStatus SimOpenFindList(ViSession manager, std::vector<std::string> names, ViFindList* list);
// The list's next name; VI_ERROR_RSRC_NFOUND past its end, VI_ERROR_INV_OBJECT
// when `list` is no open find list.
ViStatus SimNextFound(ViFindList list, std::string& name);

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
// The trace's line before the accesses of a native macro call.
void SimTraceMacro(SimInstrument& instrument, uint32_t count);
