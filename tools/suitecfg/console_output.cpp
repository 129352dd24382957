/*
 * Sends text to one of the two standard streams. Write looks the handle up on every call and takes
 * the console or the file path depending on whether GetConsoleMode accepts the handle; WriteLine
 * and Complain go through it. A write that fails ends the output of that call, and the caller is
 * not told.
 */
#include "tools/suitecfg/console_output.h"

#include <windows.h>

#include "tools/suitecfg/text_encoding.h"

namespace {

HANDLE HandleOf(Stream stream) {
    return GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void WriteToConsole(HANDLE handle, const std::string& utf8) {
    std::wstring wide = Utf8ToWide(utf8);
    const wchar_t* next = wide.data();
    size_t left = wide.size();
    while (left > 0) {
        DWORD chunk = left > 16384 ? 16384 : static_cast<DWORD>(left);
        // A character outside the BMP is two UTF-16 units; they go together.
        if (chunk < left && IS_HIGH_SURROGATE(next[chunk - 1])) {
            // A chunk is smaller than `left` only when it was capped at 16384, so this leaves
            // 16383 and never 0.
            --chunk;
        }
        DWORD written = 0;
        // Zero units written ends the loop as well, because `left` would not shrink and the loop
        // would not finish.
        if (!WriteConsoleW(handle, next, chunk, &written, nullptr) || written == 0) {
            return;
        }
        next += written;
        left -= written;
    }
}

void WriteToFile(HANDLE handle, const std::string& bytes) {
    const char* next = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        DWORD chunk = left > 65536 ? 65536 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(handle, next, chunk, &written, nullptr) || written == 0) {
            return;
        }
        // The call may take fewer bytes than offered; the next round goes on from where this one
        // stopped.
        next += written;
        left -= written;
    }
}

}  // namespace

void Write(Stream stream, const std::string& utf8) {
    HANDLE handle = HandleOf(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) {
        return;
    }
    if (IsConsole(handle)) {
        WriteToConsole(handle, utf8);
    } else {
        WriteToFile(handle, utf8);
    }
}

void WriteLine(Stream stream, const std::string& utf8) {
    Write(stream, utf8 + "\n");
}

void Complain(const std::string& message) {
    WriteLine(Stream::kErr, "suitecfg: " + message);
}

bool IsTerminal(Stream stream) {
    return IsConsole(HandleOf(stream));
}
