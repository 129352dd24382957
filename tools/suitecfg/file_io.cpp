#include "tools/suitecfg/file_io.h"

#include <windows.h>

#include "tools/suitecfg/text_encoding.h"

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle, bool owned = true) : handle_(handle), owned_(owned) {}
    ~FileHandle() {
        if (owned_ && valid()) {
            CloseHandle(handle_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
    bool owned_;
};

std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L'.' ||
                                message.back() == L' ')) {
        message.pop_back();
    }
    std::string utf8 = WideToUtf8(message);
    return (utf8.empty() ? "system error" : utf8) + " (" + std::to_string(error) + ")";
}

}  // namespace

FileRead ReadWholeFile(const std::string& name, size_t limit, std::string* content, std::string* problem) {
    const bool standardInput = name == "-";
    FileHandle file(standardInput ? GetStdHandle(STD_INPUT_HANDLE)
                                  : CreateFileW(Utf8ToWide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                    !standardInput);
    if (!file.valid()) {
        *problem = SystemMessage(GetLastError());
        return FileRead::kCannotRead;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                break;  // the writer of standard input has finished
            }
            *problem = SystemMessage(error);
            return FileRead::kCannotRead;
        }
        if (read == 0) {
            break;
        }
        if (content->size() + read > limit) {
            *problem = "larger than " + std::to_string(limit) + " bytes";
            return FileRead::kTooLarge;
        }
        content->append(buffer, read);
    }
    return FileRead::kRead;
}

bool WriteWholeFile(const std::string& name, const std::string& content, std::string* problem) {
    FileHandle file(CreateFileW(Utf8ToWide(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        *problem = SystemMessage(GetLastError());
        return false;
    }
    size_t done = 0;
    while (done < content.size()) {
        DWORD written = 0;
        DWORD chunk = content.size() - done > 65536 ? 65536 : static_cast<DWORD>(content.size() - done);
        if (!WriteFile(file.get(), content.data() + done, chunk, &written, nullptr) || written == 0) {
            *problem = SystemMessage(GetLastError());
            return false;
        }
        done += written;
    }
    return true;
}
