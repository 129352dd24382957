#include "tests/macro/driver_file.h"

#include <windows.h>

#include "tests/harness/test_paths.h"

std::string InstalledDriverPath() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\system32\\drivers\\ohci1394.sys";
}

InstalledDriver::InstalledDriver(const std::string& fixture) {
    DeleteFileA(InstalledDriverPath().c_str());
    if (fixture.empty() || fixture == "missing") {
        return;
    }
    const std::string source = ProgramFolder() + "\\driver-fixtures\\" + fixture + "\\ohci1394.sys";
    installed_ = CopyFileA(source.c_str(), InstalledDriverPath().c_str(), FALSE) != 0;
}

InstalledDriver::~InstalledDriver() {
    DeleteFileA(InstalledDriverPath().c_str());
}
