#include "tools/suitecfg/file_io.h"

#include <windows.h>

#include "common/kernel_handle.h"
#include "tools/suitecfg/text_encoding.h"

const char kStandardStream[] = "-";

namespace {

// A file opened by name, or standard input or output (which the process
// owns and which is not closed here).
struct OpenedFile {
    // Set only for a file opened by name; it stays empty for a standard stream, so that `handle`
    // can be used without taking ownership.
    KernelHandle owned;
    HANDLE handle = nullptr;
};

// A name that does not exist, or whose attributes cannot be read, counts as no folder; the open
// that follows then reports the actual error.
bool IsFolder(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast; LocalFree must release it, after the copy is made.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    // System messages end in a full stop and a line break, which would split the sentence: "Access
    // is denied." for error 5 becomes "Access is denied (5)".
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L'.' ||
                                message.back() == L' ')) {
        message.pop_back();
    }
    std::string utf8 = WideToUtf8(message);
    return (utf8.empty() ? "system error" : utf8) + " (" + std::to_string(error) + ")";
}

// Opens the named file for reading, or takes the standard handle for "-"
// (input, or output when `forWriting`); false with `problem` saying why.
bool OpenFile(const std::string& name, bool forWriting, OpenedFile* file, std::string* problem) {
    if (name == kStandardStream) {
        file->handle = GetStdHandle(forWriting ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE);
        if (file->handle == nullptr || file->handle == INVALID_HANDLE_VALUE) {
            *problem = std::string("there is no standard ") + (forWriting ? "output" : "input");
            return false;
        }
        return true;
    }
    const std::wstring wide = Utf8ToWide(name);
    if (IsFolder(wide)) {
        *problem = "it is a folder, not a file";
        return false;
    }
    const HANDLE opened =
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        *problem = SystemMessage(GetLastError());
        return false;
    }
    file->owned.Reset(opened);
    file->handle = opened;
    return true;
}

}  // namespace

FileRead ReadWholeFile(const std::string& name, size_t limit, std::string* content, std::string* problem) {
    OpenedFile file;
    if (!OpenFile(name, false, &file, problem)) {
        return FileRead::kCannotRead;
    }
    // Cleared only after a successful open; a later failure leaves the bytes read so far in
    // `content`.
    content->clear();
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.handle, buffer, sizeof buffer, &read, nullptr)) {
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
        // Checked before appending, so `content` never exceeds the limit, and a file of exactly
        // `limit` bytes passes. With a limit of 100000, a first read of 65536 fits, but a second
        // of 34465 would make 100001 and is refused.
        if (content->size() + read > limit) {
            *problem = "larger than " + std::to_string(limit) + " bytes";
            return FileRead::kTooLarge;
        }
        content->append(buffer, read);
    }
    return FileRead::kRead;
}

namespace {

bool WriteAll(HANDLE handle, const std::string& content, std::string* problem) {
    size_t done = 0;
    while (done < content.size()) {
        DWORD written = 0;
        DWORD chunk = content.size() - done > 65536 ? 65536 : static_cast<DWORD>(content.size() - done);
        if (!WriteFile(handle, content.data() + done, chunk, &written, nullptr) || written == 0) {
            *problem = SystemMessage(GetLastError());
            return false;
        }
        done += written;
    }
    return true;
}

// A name beside the target for the file that replaces it: the same folder,
// so that the move is a rename on one volume.
std::wstring TemporaryNameBeside(const std::wstring& target) {
    return target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) +
           L".tmp";
}

// The whole content into a new file, on the disk before it is closed.
bool WriteNewFile(const std::wstring& name, const std::string& content, std::string* problem) {
    const HANDLE created =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        *problem = SystemMessage(GetLastError());
        return false;
    }
    KernelHandle file(created);
    if (!WriteAll(file.get(), content, problem)) {
        return false;
    }
    if (!FlushFileBuffers(file.get())) {
        *problem = SystemMessage(GetLastError());
        return false;
    }
    return true;
}

}  // namespace

bool WriteWholeFile(const std::string& name, const std::string& content, std::string* problem) {
    if (name == kStandardStream) {
        OpenedFile file;
        return OpenFile(name, true, &file, problem) && WriteAll(file.handle, content, problem);
    }
    const std::wstring target = Utf8ToWide(name);
    if (IsFolder(target)) {
        *problem = "it is a folder, not a file";
        return false;
    }
    // The file a user keeps is replaced only by a whole new one: a write that
    // fails part way (a full disk) leaves the previous backup as it was.
    const std::wstring temporary = TemporaryNameBeside(target);
    if (!WriteNewFile(temporary, content, problem)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *problem = SystemMessage(GetLastError());
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
