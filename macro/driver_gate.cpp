/*
 * Splits the gate into gathering and deciding. ReadDriverGateInputs collects the facts in order
 * and stops at the first that settles the answer; DecideDriverGate turns them into 1 or 0 without
 * touching the system. The starting inputs already mean "allow", so a read that fails can return
 * early and refuses nothing.
 */
#include "macro/driver_gate.h"

#include "common/version_text.h"
#include "config/registry_key.h"
#include "config/suite_registry.h"
#include "platform/windows_version.h"

namespace {

constexpr DWORD kMinimumValueBytes = 256;

// Asks the system afresh for its major version and service pack; false when
// it cannot tell.
bool QueryServicePack(DWORD* majorVersion, WORD* servicePackMajor) {
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = sizeof info;
#ifdef _MSC_VER
#pragma warning(suppress : 4996)  // the version the system reports is what the gate is about
#endif
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        return false;
    }
    *majorVersion = info.dwMajorVersion;
    *servicePackMajor = info.wServicePackMajor;
    return true;
}

// Reads "1394VersionCheck" of the suite configuration key into `text`
// (kMinimumValueBytes + 1 bytes), terminated. False when the key cannot be
// opened for full access or the value cannot be read whole.
bool ReadMinimumText(char* text) {
    RegistryKey key;
    if (OpenKeyFull64(HKEY_LOCAL_MACHINE, GetSuiteConfigKeyPath(), key.Receive()) != ERROR_SUCCESS) {
        return false;
    }
    DWORD size = kMinimumValueBytes;
    if (RegQueryValueExA(key.get(), "1394VersionCheck", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    // Registry strings may be stored without a terminator. The query writes at most 256 bytes, so
    // the largest index used here is 256, the extra byte of the caller's buffer.
    text[size < kMinimumValueBytes ? size : kMinimumValueBytes] = '\0';
    return true;
}

}  // namespace

bool DriverGateApplies(int versionCode, DWORD majorVersion, WORD servicePackMajor) {
    if (versionCode == WV_98 || versionCode == WV_ME) {
        return true;
    }
    if (!IsWindows2000OrLaterCode(versionCode)) {
        return false;
    }
    // Both conditions must hold to skip the check, and the minor version plays no part: 5.1 with
    // service pack 2 is exempt, while 6.1 with service pack 1 is checked.
    return !(majorVersion >= 5 && servicePackMajor >= 2);
}

void ParseMinimumDriverVersion(const char* text, DWORD* ms, DWORD* ls) {
    ReadVersionText(text, ms, ls);
}

bool DriverMeetsMinimum(DWORD fileMS, DWORD fileLS, DWORD minimumMS, DWORD minimumLS) {
    if (fileMS != minimumMS) {
        return fileMS > minimumMS;
    }
    return fileLS >= minimumLS;
}

int DecideDriverGate(const DriverGateInputs& inputs) {
    if (!inputs.applies || !inputs.minimumRead) {
        return 1;
    }
    return DriverMeetsMinimum(inputs.fileMS, inputs.fileLS, inputs.minimumMS, inputs.minimumLS) ? 1 : 0;
}

DriverGateInputs ReadDriverGateInputs() {
    DriverGateInputs inputs = {false, false, 0, 0, kUnreadableDriverVersion, kUnreadableDriverVersion};
    const int versionCode = GetWindowsVersionCode();
    DWORD majorVersion = 0;
    WORD servicePackMajor = 0;
    // On 98 and Me the query is skipped and both values stay 0, which DriverGateApplies never
    // looks at for those codes.
    if (IsWindows2000OrLater() && !QueryServicePack(&majorVersion, &servicePackMajor)) {
        return inputs;
    }
    inputs.applies = DriverGateApplies(versionCode, majorVersion, servicePackMajor);
    if (!inputs.applies) {
        return inputs;
    }
    char minimum[kMinimumValueBytes + 1] = {};
    if (!ReadMinimumText(minimum)) {
        return inputs;
    }
    inputs.minimumRead = true;
    ParseMinimumDriverVersion(minimum, &inputs.minimumMS, &inputs.minimumLS);
    GetKeptOhci1394DriverVersion(&inputs.fileMS, &inputs.fileLS);
    return inputs;
}

int Check1394DriverGate() {
    return DecideDriverGate(ReadDriverGateInputs());
}
