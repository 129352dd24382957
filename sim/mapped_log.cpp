#include "sim/mapped_log.h"

#include <cstring>
#include <vector>

namespace {

// The view covers a window of the file, which grows by as much when a line
// would pass its end: small after the file was opened or cut (a program
// that opens and closes its resource manager for each test case pays for
// little), doubled with each window up to the largest (one that traces
// much maps rarely). The smallest holds a whole line wherever it begins
// within the allocation granularity (64 KiB).
constexpr size_t kSmallestWindowBytes = 128u << 10;
constexpr size_t kWindowBytes = 1u << 20;

uint64_t Granularity() {
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

DWORD High(uint64_t value) {
    return static_cast<DWORD>(value >> 32);
}

DWORD Low(uint64_t value) {
    return static_cast<DWORD>(value & 0xFFFFFFFFu);
}

}  // namespace

size_t EndWithoutZeros(const char* bytes, size_t length) {
    while (length > 0 && bytes[length - 1] == '\0') {
        --length;
    }
    return length;
}

bool MappedLog::Open(const std::wstring& path, DWORD& error) {
    // One writer at a time: a second one would write over the first one's
    // lines. Readers and a delete (after the last line) are welcome.
    file_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file_, &size)) {
        error = GetLastError();
        Close();
        return false;
    }
    // A writer that died left zeros after its last line, at most a window's
    // worth: the appending starts after its last line.
    const uint64_t bytes = static_cast<uint64_t>(size.QuadPart);
    const size_t tail = bytes < kWindowBytes + 1 ? static_cast<size_t>(bytes) : kWindowBytes + 1;
    window_ = kSmallestWindowBytes;
    std::vector<char> last(tail);
    LARGE_INTEGER from = {};
    from.QuadPart = static_cast<LONGLONG>(bytes - tail);
    DWORD read = 0;
    if (tail > 0 && (!SetFilePointerEx(file_, from, nullptr, FILE_BEGIN) ||
                     !ReadFile(file_, last.data(), static_cast<DWORD>(tail), &read, nullptr) || read != tail)) {
        error = GetLastError();
        Close();
        return false;
    }
    end_ = bytes - tail + EndWithoutZeros(last.data(), tail);
    lastStart_ = end_;
    return true;
}

bool MappedLog::Reach(uint64_t offset, size_t length) {
    if (view_ != nullptr && offset >= viewOffset_ && offset + length <= viewOffset_ + viewSize_) {
        return true;
    }
    Unmap();
    static const uint64_t granularity = Granularity();
    const uint64_t base = offset - offset % granularity;
    const size_t size = window_;
    window_ = window_ * 2 < kWindowBytes ? window_ * 2 : kWindowBytes;
    if (offset + length > base + size) {
        return false;  // longer than a window: no line is
    }
    if (mapping_ == nullptr || base + size > mappingSize_) {
        if (mapping_ != nullptr) {
            CloseHandle(mapping_);
            mapping_ = nullptr;
        }
        // The first windows after the file was opened or cut are left to
        // the mapping to extend: a short trace does not pay for the zeros.
        if (size == kWindowBytes) {
            Grow(base + size);
        }
        mappingSize_ = base + size;
        mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READWRITE, High(mappingSize_), Low(mappingSize_), nullptr);
        if (mapping_ == nullptr) {
            mappingSize_ = 0;
            return false;
        }
    }
    view_ = static_cast<char*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, High(base), Low(base), size));
    if (view_ == nullptr) {
        return false;
    }
    viewOffset_ = base;
    viewSize_ = size;
    return true;
}

// Writes the zeros that extend the file to `size` before they are mapped:
// the system then has the pages at hand, and the first write to each page
// of the view finds it instead of making it.
void MappedLog::Grow(uint64_t size) {
    LARGE_INTEGER current = {};
    if (!GetFileSizeEx(file_, &current) || static_cast<uint64_t>(current.QuadPart) >= size) {
        return;
    }
    static const std::vector<char> zeros(64 * 1024);
    LARGE_INTEGER end = {};
    if (!SetFilePointerEx(file_, end, nullptr, FILE_END)) {
        return;
    }
    uint64_t left = size - static_cast<uint64_t>(current.QuadPart);
    while (left > 0) {
        const DWORD piece = static_cast<DWORD>(left < zeros.size() ? left : zeros.size());
        DWORD written = 0;
        if (!WriteFile(file_, zeros.data(), piece, &written, nullptr) || written != piece) {
            return;
        }
        left -= piece;
    }
}

bool MappedLog::Append(const char* line, size_t length) {
    if (file_ == INVALID_HANDLE_VALUE || !Reach(end_, length)) {
        return false;
    }
    std::memcpy(view_ + (end_ - viewOffset_), line, length);
    lastStart_ = end_;
    end_ += length;
    return true;
}

bool MappedLog::ReplaceLast(const char* line, size_t length) {
    if (file_ == INVALID_HANDLE_VALUE || !Reach(lastStart_, length)) {
        return false;
    }
    char* start = view_ + (lastStart_ - viewOffset_);
    const uint64_t oldLength = end_ - lastStart_;
    std::memcpy(start, line, length);
    if (length < oldLength) {
        std::memset(start + length, 0, static_cast<size_t>(oldLength - length));
    }
    end_ = lastStart_ + length;
    return true;
}

void MappedLog::Unmap() {
    if (view_ != nullptr) {
        UnmapViewOfFile(view_);
        view_ = nullptr;
        viewSize_ = 0;
    }
}

void MappedLog::Trim() {
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    Unmap();
    if (mapping_ != nullptr) {
        CloseHandle(mapping_);
        mapping_ = nullptr;
        mappingSize_ = 0;
    }
    LARGE_INTEGER end = {};
    end.QuadPart = static_cast<LONGLONG>(end_);
    if (SetFilePointerEx(file_, end, nullptr, FILE_BEGIN)) {
        SetEndOfFile(file_);
    }
    window_ = kSmallestWindowBytes;
}

void MappedLog::Close() {
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    Trim();
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}
