#pragma once
// Puts one of the driver file fixtures in the place where the 1394 driver
// gate looks for ohci1394.sys, and removes it again.

#include <string>

// %windir%\system32\drivers\ohci1394.sys
std::string InstalledDriverPath();

class InstalledDriver {
public:
    // `fixture` names a folder below driver-fixtures\ ("5.1.2600.1106",
    // "6.0.0.0", "no-version", "empty", ...); empty or "missing" installs
    // nothing. Any driver file already in place is removed first.
    explicit InstalledDriver(const std::string& fixture);
    ~InstalledDriver();
    InstalledDriver(const InstalledDriver&) = delete;
    InstalledDriver& operator=(const InstalledDriver&) = delete;

    bool installed() const { return installed_; }

private:
    bool installed_ = false;
};
