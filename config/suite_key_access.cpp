// Whether the suite configuration key or one of its subkeys exists and may be
// written by this caller, told without opening it for writing: the key is
// opened for its security descriptor alone and the caller's token is checked
// against it for the access the suite's writers ask for.

#include "common/kernel_handle.h"
#include "config/registry_key.h"
#include "config/setting_access.h"
#include "config/suite_registry.h"

namespace {

// Room for the security descriptor of an ordinary key; a larger one is read
// into memory of its own size.
const DWORD kDescriptorBytes = 4096;

const SECURITY_INFORMATION kDescriptorParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The suite's writers open their key for full access, so that is what a
// write needs.
const DWORD kWriteAccess = KEY_ALL_ACCESS;

class LocalMemory {
public:
    explicit LocalMemory(DWORD bytes) : memory_(LocalAlloc(LMEM_FIXED, bytes)) {}
    ~LocalMemory() {
        if (memory_ != nullptr) {
            LocalFree(memory_);
        }
    }
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    void* get() const { return memory_; }

private:
    HLOCAL memory_;
};

// The token access is checked against: the thread's own when it impersonates,
// else an impersonation copy of the process token (AccessCheck takes no
// primary token). Only ERROR_NO_TOKEN says that the thread does not
// impersonate; any other failure leaves the caller unknown, and the answer is
// then "not writable" rather than a guess from the process's token.
bool OpenCheckToken(KernelHandle* token) {
    HANDLE opened = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &opened)) {
        token->Reset(opened);
        return true;
    }
    if (GetLastError() != ERROR_NO_TOKEN) {
        return false;
    }
    HANDLE processToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &processToken)) {
        return false;
    }
    const KernelHandle process(processToken);
    HANDLE duplicate = nullptr;
    if (!DuplicateToken(process.get(), SecurityImpersonation, &duplicate)) {
        return false;
    }
    token->Reset(duplicate);
    return true;
}

bool MayWrite(PSECURITY_DESCRIPTOR descriptor) {
    KernelHandle token;
    if (!OpenCheckToken(&token)) {
        return false;
    }
    GENERIC_MAPPING mapping = {KEY_READ, KEY_WRITE, KEY_EXECUTE, KEY_ALL_ACCESS};
    DWORD wanted = kWriteAccess;
    MapGenericMask(&wanted, &mapping);
    BYTE privileges[sizeof(PRIVILEGE_SET) + 8 * sizeof(LUID_AND_ATTRIBUTES)];
    DWORD privilegesBytes = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (!AccessCheck(descriptor, token.get(), wanted, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges),
                     &privilegesBytes, &granted, &allowed)) {
        return false;
    }
    return allowed != FALSE && (granted & wanted) == wanted;
}

int AccessOfOpenKey(HKEY key) {
    BYTE buffer[kDescriptorBytes];
    DWORD bytes = sizeof buffer;
    LONG status = RegGetKeySecurity(key, kDescriptorParts, buffer, &bytes);
    if (status == ERROR_SUCCESS) {
        return MayWrite(buffer) ? SUITE_KEY_WRITABLE : SUITE_KEY_READ_ONLY;
    }
    if (status != ERROR_INSUFFICIENT_BUFFER) {
        return SUITE_KEY_READ_ONLY;
    }
    LocalMemory large(bytes);
    if (large.get() == nullptr || RegGetKeySecurity(key, kDescriptorParts, large.get(), &bytes) != ERROR_SUCCESS) {
        return SUITE_KEY_READ_ONLY;
    }
    return MayWrite(large.get()) ? SUITE_KEY_WRITABLE : SUITE_KEY_READ_ONLY;
}

}  // namespace

int GetSuiteKeyAccess(const char* subkeyName) {
    if (subkeyName != nullptr && subkeyName[0] == 0) {
        return SUITE_KEY_ABSENT;
    }
    char path[setting_access::kSettingKeyPathChars];
    if (!setting_access::ComposePath(path, GetSuiteConfigKeyPath(), subkeyName)) {
        return SUITE_KEY_ABSENT;
    }
    RegistryKey key;
    const LONG status = OpenKey64(HKEY_LOCAL_MACHINE, path, 0, READ_CONTROL, key.Receive());
    if (status == ERROR_ACCESS_DENIED) {
        // It exists, but this caller may not even read its security.
        return SUITE_KEY_READ_ONLY;
    }
    if (status != ERROR_SUCCESS) {
        // Not found, or a path the registry cannot open at all.
        return SUITE_KEY_ABSENT;
    }
    return AccessOfOpenKey(key.get());
}
