#include "sim/sim_trace.h"

#include <cstring>

#include "sim/text_file.h"
#include "sim/srw_lock.h"

namespace {

const char* ErrorText(AccessError error) {
    switch (error) {
    case AccessError::NoRegister: return "no register";
    case AccessError::Width: return "width";
    default: return nullptr;
    }
}

// peek8 to peek64 and in8 to in64.
bool IsRead(const char* op) {
    return std::strncmp(op, "peek", 4) == 0 || (op[0] == 'i' && op[1] == 'n' && op[2] >= '0' && op[2] <= '9');
}

}  // namespace

bool SimTrace::Open(const std::wstring& path, std::string& error) {
    DWORD code = 0;
    if (!log_.Open(path, code)) {
        error = "the trace file " + AnsiFromWide(path) + " cannot be opened (Windows error " + std::to_string(code) +
                (code == ERROR_SHARING_VIOLATION ? ": another program has it open for writing; give each its own trace)"
                                                 : ")");
        return false;
    }
    enabled_ = true;
    return true;
}

void SimTrace::AccessFields(TraceLine& line, const std::string& quotedResource, const char* op, uint64_t address,
                            const char* quotedRegister, uint64_t value, AccessError error) {
    line.Json("resource", quotedResource.c_str()).Text("op", op).Hex("address", address);
    if (quotedRegister != nullptr) {
        line.Json("register", quotedRegister);
    }
    line.Hex("value", value);
    if (ErrorText(error) != nullptr) {
        line.Text("error", ErrorText(error));
    }
}

bool SimTrace::ContinuesRun(const std::string& quotedResource, const char* op, uint64_t address,
                            const char* quotedRegister, uint64_t value, AccessError error) const {
    return run_.open && run_.resource == &quotedResource && std::strcmp(run_.op, op) == 0 &&
           run_.address == address && run_.reg == quotedRegister && run_.value == value && run_.error == error;
}

void SimTrace::Access(uint64_t tenthsUs, const std::string& quotedResource, const char* op, uint64_t address,
                      const char* quotedRegister, uint64_t value, AccessError error) {
    ExclusiveLock hold(lock_);
    if (!enabled_) {
        return;
    }
    if (ContinuesRun(quotedResource, op, address, quotedRegister, value, error)) {
        ++run_.count;
        TraceLine line(run_.firstTenthsUs);
        AccessFields(line, quotedResource, op, address, quotedRegister, value, error);
        line.Number("count", run_.count).Time("lastUs", tenthsUs);
        if (line.fits()) {
            log_.ReplaceLast(line.data(), line.size());
        }
        return;
    }
    TraceLine line(tenthsUs);
    AccessFields(line, quotedResource, op, address, quotedRegister, value, error);
    WriteLocked(line);
    if (IsRead(op)) {
        run_ = Run{true, &quotedResource, op, address, quotedRegister, value, error, tenthsUs, 1};
    }
}

void SimTrace::Macro(uint64_t tenthsUs, const std::string& quotedResource, uint32_t count) {
    TraceLine line(tenthsUs);
    line.Json("resource", quotedResource.c_str()).Text("op", "macro").Number("count", count);
    Write(line);
}

void SimTrace::Refusal(uint64_t tenthsUs, const std::string* quotedResource, const char* op, const char* why) {
    TraceLine line(tenthsUs);
    line.Json("resource", quotedResource != nullptr ? quotedResource->c_str() : "null").Text("op", op).Text("error", why);
    Write(line);
}

void SimTrace::Write(TraceLine& line) {
    ExclusiveLock hold(lock_);
    WriteLocked(line);
}

void SimTrace::WriteLocked(TraceLine& line) {
    run_.open = false;
    if (enabled_ && line.fits()) {
        log_.Append(line.data(), line.size());
    }
}

void SimTrace::Trim() {
    ExclusiveLock hold(lock_);
    log_.Trim();
}

void SimTrace::Close() {
    ExclusiveLock hold(lock_);
    log_.Close();
    enabled_ = false;
    run_.open = false;
}

void SimTrace::CloseAtExit() {
    const bool held = TryAcquireSRWLockExclusive(&lock_) != 0;
    log_.Close();
    enabled_ = false;
    if (held) {
        ReleaseSRWLockExclusive(&lock_);
    }
}
