#pragma once
// macrorun --sim FILE [--sim-trace OUT]: runs the macro against visasim, the
// simulated instruments that ship with the product, instead of an attached
// instrument.

#include <string>

struct SimulatorRun {
    std::string file;   // the instrument file
    std::string trace;  // where the trace goes; empty for none
    bool wantFirstResource = false;  // no --resource names the instrument
};

struct SimulatorReady {
    bool ok = false;
    bool fileRefused = false;     // the instrument file is wrong: a usage error
    bool fileUnreadable = false;  // it cannot be opened or read: the machine refused
    std::string message;          // why it is not ready
    std::string firstResource;    // the file's first instrument, when asked for; empty when it has none
};

// Points the simulator at the instrument file (and its trace at
// `run.trace`), and loads ztvisa32.dll from ..\sim\ relative to this program
// (the package's layout), else from ..\win64\sim\ or ..\win32\sim\ (an
// installed SDK's, of this program's architecture), else from sim\ beside it
// (the build tree's), by full path, so that macroext.dll and the session
// opened here use that very module. Call it before the VISA library is
// first loaded.
//
// The file is checked once, by the simulator, when the resource manager is
// opened (a refusal is then VI_ERROR_SYSTEM_ERROR, with the place in
// viStatusDesc). Here it is only opened, to tell a file that cannot be read
// from one that is wrong, and read as far as its first instrument's
// resource when that is wanted.
SimulatorReady PrepareSimulator(const SimulatorRun& run);

// Whether a refusal of viOpenDefaultRM by the simulator, described as
// `description`, is of its trace file (the machine refused it) rather than
// of the instrument file (wrong usage).
bool IsSimulatorTraceRefusal(const std::string& description);
