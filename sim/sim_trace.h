#pragma once
// The trace: one JSON line per register access, appended to a file, so that
// a program's tests can assert on what their macro did.
//
//   {"us": 12.5, "resource": "VXI0::8::INSTR", "op": "poke16", "address": "0x6", "register": "CTRL", "value": "0x1"}
//
// A run of identical reads (a wait's polls) is one line, which counts them
// and gives the time of the first ("us") and of the last ("lastUs"):
//
//   {"us": 40.1, ..., "op": "peek16", ..., "value": "0x42", "count": 100, "lastUs": 1520.3}
//
// The file is written through a view mapped into memory (sim/mapped_log.h):
// a line is in the file once it is written, even when the program dies
// next. While the trace is open the file ends in zero bytes after its last
// line; Close() cuts it there.
//
// New kinds of line are built with TraceLine (sim/trace_line.h) and handed
// to Write(). Names are handed over already quoted as JSON texts, so that
// writing a line allocates nothing.

#include <windows.h>

#include <cstdint>
#include <string>

#include "sim/mapped_log.h"
#include "sim/register_model.h"
#include "sim/trace_line.h"

class SimTrace {
public:
    SimTrace() { InitializeSRWLock(&lock_); }
    ~SimTrace() { Close(); }
    SimTrace(const SimTrace&) = delete;
    SimTrace& operator=(const SimTrace&) = delete;

    // Opens `path` for appending; false with `error` when it cannot.
    bool Open(const std::wstring& path, std::string& error);
    bool enabled() const { return enabled_; }

    // One access; `quotedRegister` is null when it reached no register. An
    // op named "peek" or "in" and its width is a read: a read identical
    // to the line before it (same resource, op, address, value and error)
    // counts on that line instead of writing one of its own.
    void Access(uint64_t tenthsUs, const std::string& quotedResource, const char* op, uint64_t address,
                const char* quotedRegister, uint64_t value, AccessError error);
    void Macro(uint64_t tenthsUs, const std::string& quotedResource, uint32_t count);
    // An operation the session cannot do, with why ("not simulated").
    // `quotedResource` is null for a resource manager session.
    void Refusal(uint64_t tenthsUs, const std::string* quotedResource, const char* op, const char* why);
    // Any other line; a line that does not fit is not written cut.
    void Write(TraceLine& line);

    // Cuts the file at its last line, as it stands when nothing is traced
    // for a while (the program closed its resource manager); tracing goes on.
    void Trim();
    // Trims and closes the file; nothing is traced after.
    void Close();
    // The same as the process ends, when a thread that the system ended
    // may still hold the lock: the line it was writing, if any, is cut off.
    void CloseAtExit();

private:
    // The read that the last line holds, while identical reads count on it.
    struct Run {
        bool open = false;
        const std::string* resource = nullptr;
        const char* op = nullptr;
        uint64_t address = 0;
        const char* reg = nullptr;
        uint64_t value = 0;
        AccessError error = AccessError::None;
        uint64_t firstTenthsUs = 0;
        uint64_t count = 0;
    };

    static void AccessFields(TraceLine& line, const std::string& quotedResource, const char* op, uint64_t address,
                             const char* quotedRegister, uint64_t value, AccessError error);
    bool ContinuesRun(const std::string& quotedResource, const char* op, uint64_t address, const char* quotedRegister,
                      uint64_t value, AccessError error) const;
    void WriteLocked(TraceLine& line);

    MappedLog log_;
    bool enabled_ = false;
    Run run_;
    SRWLOCK lock_;
};
