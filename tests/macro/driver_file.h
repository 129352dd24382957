#pragma once
// Puts driver file fixtures where the 1394 driver gate looks for
// ohci1394.sys (or where a 32-bit program's redirected system32 would have
// it), replaces them, and removes them again.

#include <windows.h>

#include <string>

// %windir%\system32\drivers\ohci1394.sys of the system itself, as this
// program reaches it: through %windir%\Sysnative in a 32-bit program under
// WoW64, whose system32 is redirected.
std::string InstalledDriverPath();

// %windir%\SysWOW64\drivers\ohci1394.sys: where a 32-bit program's
// system32 is redirected to. Wine's prefix has no drivers folder there.
std::string Wow64DriverPath();

// The fixture's file below driver-fixtures\ ("5.1.2600.1106", "6.0.0.0",
// "5.1.2600.2180-padded", "no-version", "empty", ...).
std::string DriverFixturePath(const std::string& fixture);

// A last-write time for a placed driver: `seconds` after 2020-01-01.
FILETIME DriverFileTime(unsigned seconds);

class InstalledDriver {
public:
    // Installs the fixture at `path` (InstalledDriverPath unless given),
    // making its folder when it is missing; empty or "missing" installs
    // nothing. Any driver file already in place is removed first.
    explicit InstalledDriver(const std::string& fixture, const std::string& path = InstalledDriverPath());
    ~InstalledDriver();
    InstalledDriver(const InstalledDriver&) = delete;
    InstalledDriver& operator=(const InstalledDriver&) = delete;

    bool installed() const { return installed_; }
    const std::string& path() const { return path_; }

    // Puts another fixture in the same place: copied beside it and renamed
    // over it, so that a reader meets the old file or the new one, never a
    // file half written. With a time, the new file's last-write time is set
    // to it before the rename.
    bool Replace(const std::string& fixture, const FILETIME* lastWrite = nullptr);
    // Sets the installed file's last-write time.
    bool SetLastWrite(const FILETIME& lastWrite);
    // Removes the installed file (the folder stays until destruction).
    void Remove();

private:
    std::string path_;
    std::string createdFolder_;
    bool installed_ = false;
};
