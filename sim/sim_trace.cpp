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
                      const char* quotedRegister, uint64_t value, AccessError error) {
    char line[kLineBytes];
    int length = 0;
    if (quotedRegister != nullptr) {
        length = std::snprintf(line, sizeof line,
                               "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"%s\", \"address\": \"0x%llX\", "
                               "\"register\": %s, \"value\": \"0x%llX\"%s}\n",
                               static_cast<unsigned long long>(tenthsUs / 10), static_cast<unsigned>(tenthsUs % 10),
                               quotedResource.c_str(), op, static_cast<unsigned long long>(address), quotedRegister,
                               static_cast<unsigned long long>(value), ErrorField(error));
    } else {
        length = std::snprintf(line, sizeof line,
                               "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"%s\", \"address\": \"0x%llX\", "
                               "\"value\": \"0x%llX\"%s}\n",
                               static_cast<unsigned long long>(tenthsUs / 10), static_cast<unsigned>(tenthsUs % 10),
                               quotedResource.c_str(), op, static_cast<unsigned long long>(address),
                               static_cast<unsigned long long>(value), ErrorField(error));
    }
    Write(line, length);
}

void SimTrace::BlockAccess(uint64_t tenthsUs, const std::string& quotedResource, const char* op, uint64_t address,
                           const std::string& quotedBlock, uint64_t value, const char* error) {
    char line[kLineBytes];
    char errorField[64] = "";
    if (error != nullptr) {
        std::snprintf(errorField, sizeof errorField, ", \"error\": \"%s\"", error);
    }
    const int length = std::snprintf(line, sizeof line,
                                     "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"%s\", \"address\": \"0x%llX\", "
                                     "\"memory\": %s, \"value\": \"0x%llX\"%s}\n",
                                     static_cast<unsigned long long>(tenthsUs / 10), static_cast<unsigned>(tenthsUs % 10),
                                     quotedResource.c_str(), op, static_cast<unsigned long long>(address),
                                     quotedBlock.c_str(), static_cast<unsigned long long>(value), errorField);
    Write(line, length);
}

void SimTrace::Move(uint64_t tenthsUs, const std::string& quotedResource, const char* op, const char* space,
                    uint64_t address, uint64_t count, bool increment, const uint64_t* values, uint64_t done,
                    const char* error) {
    char list[kMoveValues * 24 + 4] = "";
    size_t used = 0;
    const size_t shown = done < kMoveValues ? static_cast<size_t>(done) : kMoveValues;
    for (size_t i = 0; i < shown; ++i) {
        const int n = std::snprintf(list + used, sizeof list - used, "%s\"0x%llX\"", i == 0 ? "" : ", ",
                                    static_cast<unsigned long long>(values[i]));
        used += n > 0 ? static_cast<size_t>(n) : 0;
    }
    char errorField[96] = "";
    if (error != nullptr) {
        std::snprintf(errorField, sizeof errorField, ", \"done\": %llu, \"error\": \"%s\"",
                      static_cast<unsigned long long>(done), error);
    }
    char line[kLineBytes];
    const int length = std::snprintf(
        line, sizeof line,
        "{\"us\": %llu.%u, \"resource\": %s, \"op\": \"%s\", \"space\": \"%s\", \"address\": \"0x%llX\", "
        "\"count\": %llu, \"increment\": %d, \"values\": [%s]%s}\n",
        static_cast<unsigned long long>(tenthsUs / 10), static_cast<unsigned>(tenthsUs % 10), quotedResource.c_str(),
        op, space, static_cast<unsigned long long>(address), static_cast<unsigned long long>(count), increment ? 1 : 0,
        list, errorField);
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
