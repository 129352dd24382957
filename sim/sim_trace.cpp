#include "sim/sim_trace.h"

#include <cstdio>

#include "sim/text_file.h"

namespace {

// Long enough for any line: the names are bounded when the file is read.
constexpr size_t kLineBytes = 2048;

const char* ErrorField(AccessError error) {
    switch (error) {
    case AccessError::NoRegister: return ", \"error\": \"no register\"";
    case AccessError::Width: return ", \"error\": \"width\"";
    default: return "";
    }
}

}  // namespace

SimTrace::~SimTrace() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
}

bool SimTrace::Open(const std::wstring& path, std::string& error) {
    file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        error = "the trace file " + AnsiFromWide(path) + " cannot be opened (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

void SimTrace::Access(uint64_t tenthsUs, const std::string& quotedResource, const char* op, uint64_t address,
                      const char* quotedRegister, uint32_t value, AccessError error) {
    char line[kLineBytes];
    int length = 0;
    if (quotedRegister != nullptr) {
        length = std::snprintf(line, sizeof line,
                               "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"%s\", \"address\": \"0x%llX\", "
                               "\"register\": %s, \"value\": \"0x%X\"%s}\n",
                               static_cast<unsigned long long>(tenthsUs / 10), static_cast<unsigned>(tenthsUs % 10),
                               quotedResource.c_str(), op, static_cast<unsigned long long>(address), quotedRegister,
                               static_cast<unsigned>(value), ErrorField(error));
    } else {
        length = std::snprintf(line, sizeof line,
                               "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"%s\", \"address\": \"0x%llX\", "
                               "\"value\": \"0x%X\"%s}\n",
                               static_cast<unsigned long long>(tenthsUs / 10), static_cast<unsigned>(tenthsUs % 10),
                               quotedResource.c_str(), op, static_cast<unsigned long long>(address),
                               static_cast<unsigned>(value), ErrorField(error));
    }
    Write(line, length);
}

void SimTrace::Macro(uint64_t tenthsUs, const std::string& quotedResource, uint32_t count) {
    char line[kLineBytes];
    const int length = std::snprintf(line, sizeof line,
                                     "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"macro\", \"count\": %u}\n",
                                     static_cast<unsigned long long>(tenthsUs / 10),
                                     static_cast<unsigned>(tenthsUs % 10), quotedResource.c_str(),
                                     static_cast<unsigned>(count));
    Write(line, length);
}

void SimTrace::Refusal(uint64_t tenthsUs, const std::string* quotedResource, const char* op, const char* why) {
    char line[kLineBytes];
    const int length = std::snprintf(line, sizeof line, "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"%s\", \"error\": \"%s\"}\n",
                                     static_cast<unsigned long long>(tenthsUs / 10),
                                     static_cast<unsigned>(tenthsUs % 10),
                                     quotedResource != nullptr ? quotedResource->c_str() : "null", op, why);
    Write(line, length);
}

void SimTrace::Write(const char* line, int length) {
    if (length <= 0 || static_cast<size_t>(length) >= kLineBytes) {
        return;  // a line that does not fit is not written cut
    }
    AcquireSRWLockExclusive(&lock_);
    DWORD written = 0;
    WriteFile(file_, line, static_cast<DWORD>(length), &written, nullptr);
    ReleaseSRWLockExclusive(&lock_);
}
