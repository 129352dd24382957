#pragma once
// The trace: one JSON line per register access, appended to a file, so that
// a program's tests can assert on what their macro did.
//
//   {"us": 12.5, "resource": "VXI0::8::INSTR", "op": "poke16", "address": "0x6", "register": "CTRL", "value": "0x1"}
//
// Names are handed over already quoted as JSON texts, so that writing a line
// allocates nothing.

#include <windows.h>

#include <cstdint>
#include <string>

#include "sim/register_model.h"

class SimTrace {
public:
    SimTrace() { InitializeSRWLock(&lock_); }
    ~SimTrace();
    SimTrace(const SimTrace&) = delete;
    SimTrace& operator=(const SimTrace&) = delete;

    // Opens `path` for appending; false with `error` when it cannot.
    bool Open(const std::wstring& path, std::string& error);
    bool enabled() const { return file_ != INVALID_HANDLE_VALUE; }

    // `quotedRegister` is null when the access reached no register.
    void Access(uint64_t tenthsUs, const std::string& quotedResource, const char* op, uint64_t address,
                const char* quotedRegister, uint32_t value, AccessError error);
    void Macro(uint64_t tenthsUs, const std::string& quotedResource, uint32_t count);
    // An operation the session cannot do, with why ("not simulated").
    // `quotedResource` is null for a resource manager session.
    void Refusal(uint64_t tenthsUs, const std::string* quotedResource, const char* op, const char* why);

private:
    void Write(const char* line, int length);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    SRWLOCK lock_;
};
