#include "diag/io_ready.h"

#include "common/last_error_keeper.h"
#include "config/registry_key.h"
#include "config/setting_conversion.h"
#include "config/suite_registry.h"

namespace {

// The value is read into this many bytes; a longer value is not read.
constexpr DWORD kTimeoutValueBytes = 256;

}  // namespace

extern "C" int GetWaitForIOReadyTimeout(void) {
    LastErrorKeeper keeper;
    int result = IO_READY_DEFAULT_TIMEOUT_MS;
    RegistryKey key;
    if (OpenKeyFull64(HKEY_LOCAL_MACHINE, GetSuiteConfigKeyPath(), key.Receive()) != ERROR_SUCCESS) {
        return result;
    }
    // Whatever the value's type, its data is taken as text.
    char data[kTimeoutValueBytes];
    DWORD bytes = sizeof data;
    if (RegQueryValueExA(key.get(), IO_READY_TIMEOUT_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                         &bytes) != ERROR_SUCCESS) {
        return result;
    }
    // The integer readers' parse: the text ends at its first zero or where the
    // data ends, and a number beyond the 32-bit range gives its limit.
    const int number = setting_conversion::ParseDecimal(data, bytes < sizeof data ? bytes : sizeof data);
    if (number > 0) {
        result = number;
    }
    return result;
}
