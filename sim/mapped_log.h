#pragma once
// A file that lines are appended to through a view of it mapped into
// memory. A line is in the file the moment it is copied: the system writes
// the mapped pages out even when the process dies without a word, so a
// crash loses nothing, and an append costs a copy, not a system call.
//
// The file grows a window at a time (at most 1 MiB), so it ends in zero
// bytes after its last line while it is open, and after a crash. Close() and Trim() cut it
// at its last line; Open() starts appending at the last line of what is
// there, after the zeros a crashed writer left.
//
// Not thread-safe: the caller holds its own lock.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

class MappedLog {
public:
    MappedLog() = default;
    ~MappedLog() { Close(); }
    MappedLog(const MappedLog&) = delete;
    MappedLog& operator=(const MappedLog&) = delete;

    // Opens `path` for appending, shared for reading and for deletion; false
    // with the Windows error in `error` when it cannot.
    bool Open(const std::wstring& path, DWORD& error);
    bool opened() const { return file_ != INVALID_HANDLE_VALUE; }

    // Appends `length` bytes as a line of their own; false when the file
    // cannot grow (the line is not written).
    bool Append(const char* line, size_t length);
    // Replaces the line appended last with `line`.
    bool ReplaceLast(const char* line, size_t length);

    // Cuts the file at its last line and lets the view go; the next append
    // maps it again.
    void Trim();
    // Trims and closes the file.
    void Close();

private:
    // Makes [offset, offset + length) of the file reachable through the view.
    bool Reach(uint64_t offset, size_t length);
    void Unmap();
    void Grow(uint64_t size);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    uint64_t mappingSize_ = 0;  // the file's size while mapped
    char* view_ = nullptr;
    uint64_t viewOffset_ = 0;  // of the view's first byte in the file
    size_t viewSize_ = 0;
    size_t window_ = 0;  // the size of the next view
    uint64_t end_ = 0;        // the end of the last line
    uint64_t lastStart_ = 0;  // where the last line begins
};

// The end of `bytes`, the tail of a file, without the zero bytes after its
// last line.
size_t EndWithoutZeros(const char* bytes, size_t length);
