/*
 * Loads a whole file into memory and hands its bytes to the shared decoder, which yields the UTF-8
 * text or a fault. Each failure becomes a phrase that can follow a file name in a message, with
 * the system's own wording where Windows reported the error. The two path conversions stand apart
 * from the reading and keep no state.
 */
#include "sim/text_file.h"

#include <windows.h>

#include "common/kernel_handle.h"
#include "common/text_decoding.h"

namespace {

// An instrument file is small; a larger one is not one.
constexpr DWORD kMaxFileBytes = 16u << 20;

// If the system has no text for the code, length is 0 and only the bracketed number follows the
// caller's words.
std::string WindowsError(DWORD code) {
    char text[256] = {};
    // Inserts are ignored because no arguments are passed for placeholders such as %1.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    // Part of a sentence: "cannot be opened: file not found".
    if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z' && (message.size() < 2 || message[1] > 'Z')) {
        // "The system" becomes "the system", while "DLL" keeps its capitals because its second
        // letter is not past 'Z'.
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message + " (Windows error " + std::to_string(code) + ")";
}

}  // namespace

std::wstring WideFromAnsi(const std::string& text) {
    // The Windows call rejects a length of zero, so empty text is answered here.
    if (text.empty()) {
        return std::wstring();
    }
    // The first call only measures; with an explicit length no terminator is counted.
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    }
    return wide;
}

std::string AnsiFromWide(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], size, nullptr,
                            nullptr);
    }
    return narrow;
}

bool ReadTextFileAsUtf8(const std::wstring& path, std::string& text, std::string& error) {
    // Sharing for writing lets the file open while another program still holds it open to write.
    const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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
    // Checked before the size is narrowed to size_t and DWORD; a file of exactly 16777216 bytes
    // still passes.
    if (size.QuadPart > kMaxFileBytes) {
        error = "is over 16 MiB: not an instrument file";
        return false;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // An empty file skips the read and goes to the decoder as no bytes.
    if (!bytes.empty() && (!ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
        error = "cannot be read: " + WindowsError(GetLastError());
        return false;
    }
    const TextDecoding decoding = DecodeTextFile(bytes, &text);
    if (!decoding.ok()) {
        error = TextFaultText(decoding);
        return false;
    }
    return true;
}
