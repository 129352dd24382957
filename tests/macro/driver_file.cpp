/*
 * Works out where ohci1394.sys is looked for and keeps a fixture copy there for as long as an
 * InstalledDriver lives. The constructor clears the place and copies the fixture in, Replace swaps
 * in another by renaming, and the destructor removes what was placed. Failures are not thrown:
 * they show in installed() or in a false result, so a test has to check them.
 */
#include "tests/macro/driver_file.h"

#include "common/kernel_handle.h"
#include "tests/harness/test_paths.h"

namespace {

std::string WindowsFolder() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return windows;
}

// Asked of the system here, not of the product, so that a wrong choice of
// folder in the product cannot pass.
bool UnderWow64() {
    BOOL wow64 = FALSE;
    // A failed query counts as not running under WoW64.
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

bool SetFileLastWrite(const std::string& path, const FILETIME& lastWrite) {
    // Asks only for the right to change attributes. OPEN_EXISTING makes a missing file an error
    // instead of creating an empty one.
    const HANDLE opened = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return false;
    }
    KernelHandle file(opened);
    // The null pointers leave the creation and last-access times as they are.
    return SetFileTime(file.get(), nullptr, nullptr, &lastWrite) != FALSE;
}

}  // namespace

std::string InstalledDriverPath() {
    return WindowsFolder() + (UnderWow64() ? "\\Sysnative" : "\\system32") + "\\drivers\\ohci1394.sys";
}

std::string Wow64DriverPath() {
    return WindowsFolder() + "\\SysWOW64\\drivers\\ohci1394.sys";
}

std::string DriverFixturePath(const std::string& fixture) {
    return ProgramFolder() + "\\driver-fixtures\\" + fixture + "\\ohci1394.sys";
}

FILETIME DriverFileTime(unsigned seconds) {
    // 2020-01-01 in 100-ns units since 1601-01-01.
    const ULONGLONG time = 132223104000000000ull + static_cast<ULONGLONG>(seconds) * 10000000ull;
    FILETIME file;
    // The cast keeps the low 32 bits; the next line takes the high ones.
    file.dwLowDateTime = static_cast<DWORD>(time);
    file.dwHighDateTime = static_cast<DWORD>(time >> 32);
    return file;
}

InstalledDriver::InstalledDriver(const std::string& fixture, const std::string& path) : path_(path) {
    const std::string folder = FolderOf(path_);
    // Remembers the folder only if it was made here, so the destructor leaves one that was there
    // before. CreateDirectoryA makes a single level, so the parent must exist.
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES && CreateDirectoryA(folder.c_str(), nullptr)) {
        createdFolder_ = folder;
    }
    DeleteFileA(path_.c_str());
    if (fixture.empty() || fixture == "missing") {
        return;
    }
    installed_ = CopyFileA(DriverFixturePath(fixture).c_str(), path_.c_str(), FALSE) != 0;
}

InstalledDriver::~InstalledDriver() {
    DeleteFileA(path_.c_str());
    // A Replace that failed halfway may have left this copy. Both files go first because
    // RemoveDirectoryA takes only an empty folder.
    DeleteFileA((path_ + ".new").c_str());
    if (!createdFolder_.empty()) {
        RemoveDirectoryA(createdFolder_.c_str());
    }
}

bool InstalledDriver::Replace(const std::string& fixture, const FILETIME* lastWrite) {
    const std::string next = path_ + ".new";
    if (!CopyFileA(DriverFixturePath(fixture).c_str(), next.c_str(), FALSE)) {
        return false;
    }
    if (lastWrite != nullptr && !SetFileLastWrite(next, *lastWrite)) {
        return false;
    }
    // A reader may hold the old file open for a moment; try again then.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (MoveFileExA(next.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            // Also right when nothing was installed before: Replace can place the first driver.
            installed_ = true;
            return true;
        }
        Sleep(1);
    }
    return false;
}

bool InstalledDriver::SetLastWrite(const FILETIME& lastWrite) {
    return SetFileLastWrite(path_, lastWrite);
}

void InstalledDriver::Remove() {
    DeleteFileA(path_.c_str());
    installed_ = false;
}
