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
#include "visa/visa.h"

struct SimInstrument {
    InstrumentDefinition definition;
    std::string quotedResource;               // as a JSON text, for the trace
    std::vector<std::string> quotedRegisters;  // likewise, per register
    SRWLOCK lock = SRWLOCK_INIT;
    std::unique_ptr<RegisterModel> model;     // made when first opened, kept afterwards
};

// What a session refers to; `instrument` is null for a resource manager.
struct SimSession {
    SimInstrument* instrument = nullptr;
    uint32_t timeoutMs = 0;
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

// The message of a refused instrument file; empty when it was taken or not read.
std::string SimFileError();

// One access to the instrument's registers, traced under `op` ("peek16").
// A read stores all ones of its width on a bus error.
AccessError SimRead(SimInstrument& instrument, const char* op, uint64_t address, int width, uint32_t& value);
AccessError SimWrite(SimInstrument& instrument, const char* op, uint64_t address, int width, uint32_t value);
// The clock's time in tenths of a microsecond, and the trace when it is on
// (null otherwise), for the event threads.
uint64_t SimClockTenths();
class SimTrace;
SimTrace* SimTraceIfOn();
// Applies what is due in the instrument's model; under the instrument's lock.
void SimAdvanceModel(SimInstrument& instrument);
// The trace's line before the accesses of a native macro call.
void SimTraceMacro(SimInstrument& instrument, uint32_t count);
