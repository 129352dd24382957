/*
 * Loads a whole file into memory and turns it into UTF-8 according to the byte-order mark at its
 * start. ReadTextFileAsUtf8 checks the size, reads the bytes in one call and passes them to
 * DecodeTextBytes, which strips a UTF-8 mark, converts marked UTF-16, or copies unmarked bytes as
 * they are.
 */
#include "sim/text_file.h"

#include <windows.h>

#include "common/kernel_handle.h"

namespace {

// An instrument file is small; a larger one is not one.
constexpr DWORD kMaxFileBytes = 16u << 20;

std::string WindowsError(DWORD code) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages end in a full stop and a line break, which are cut so that the code can
    // follow: "Access is denied." becomes "Access is denied (Windows error 5)".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message + " (Windows error " + std::to_string(code) + ")";
}

bool Utf16ToUtf8(const wchar_t* text, int length, std::string& utf8) {
    utf8.clear();
    // WideCharToMultiByte fails for a length of 0, so a file holding nothing but a UTF-16 mark is
    // answered here with empty text.
    if (length == 0) {
        return true;
    }
    // The first call only measures. WC_ERR_INVALID_CHARS makes an unpaired surrogate a failure;
    // without it a replacement character would slip in.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    utf8.resize(static_cast<size_t>(size));
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, &utf8[0], size, nullptr, nullptr) ==
           size;
}

}  // namespace

bool DecodeTextBytes(const std::string& bytes, std::string& text) {
    // Plain char may be signed, and 0xEF would then compare as a negative number.
    const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        text = bytes.substr(3);
        return true;
    }
    const bool little = bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool big = bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
    if (!little && !big) {
        text = bytes;
        return true;
    }
    if (bytes.size() % 2 != 0) {
        return false;
    }
    std::wstring wide;
    wide.reserve(bytes.size() / 2 - 1);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        // The loop starts after the mark. Little-endian bytes 41 00 and big-endian bytes 00 41
        // both give 0x0041.
        const unsigned unit = little ? (byte(i) | (byte(i + 1) << 8)) : ((byte(i) << 8) | byte(i + 1));
        wide.push_back(static_cast<wchar_t>(unit));
    }
    return Utf16ToUtf8(wide.data(), static_cast<int>(wide.size()), text);
}

bool ReadTextFileAsUtf8(const std::string& path, std::string& text, std::string& error) {
    const HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = "cannot be opened: " + WindowsError(GetLastError());
        return false;
    }
    KernelHandle file(opened);
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size)) {
        error = "cannot be read: " + WindowsError(GetLastError());
        return false;
    }
    // Tested before the buffer is allocated; the limit also keeps the later casts of the size to
    // DWORD and int in range.
    if (size.QuadPart > kMaxFileBytes) {
        error = "is over 16 MiB: not an instrument file";
        return false;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
        error = "cannot be read: " + WindowsError(GetLastError());
        return false;
    }
    if (!DecodeTextBytes(bytes, text)) {
        error = "is marked as UTF-16 but is not valid UTF-16";
        return false;
    }
    return true;
}
