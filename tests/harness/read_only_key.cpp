/*
 * Swaps the DACL of a registry key for a read-only one and puts the old one back later. The
 * constructor saves the current DACL as bytes in original_, sets the new one and only then sets
 * applied_. Restore, called by a test or by the destructor, acts only while applied_ is true, so a
 * constructor that stopped early leaves nothing to undo.
 */
#include "tests/harness/read_only_key.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include "config/registry_key.h"

namespace {

LONG OpenForDacl(RegistryView view, const std::string& path, REGSAM access, RegistryKey* key) {
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, testreg::Widen(path).c_str(), 0, access | static_cast<REGSAM>(view),
                         key->Receive());
}

// Protected, so that no inherited entry grants more than KEY_READ.
const wchar_t kReadOnlyDacl[] = L"D:P(A;;KR;;;WD)";

}  // namespace

ReadOnlyKey::ReadOnlyKey(RegistryView view, const std::string& path) : view_(view), path_(path) {
    RegistryKey key;
    LONG status = OpenForDacl(view_, path_, READ_CONTROL | WRITE_DAC, &key);
    if (status != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot open " << testreg::Describe(view_, path_) << " to change its DACL: " << status;
        return;
    }
    DWORD size = 0;
    // With no buffer the call is expected to fail with ERROR_INSUFFICIENT_BUFFER and give the
    // size; another status means that there is no size to work with.
    status = RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    if (status != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        ADD_FAILURE() << "cannot size the DACL of " << testreg::Describe(view_, path_) << ": " << status;
        return;
    }
    original_.assign(size, 0);
    status = RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, original_.data(), &size);
    if (status != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot read the DACL of " << testreg::Describe(view_, path_) << ": " << status;
        return;
    }
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kReadOnlyDacl, SDDL_REVISION_1, &readOnly, nullptr)) {
        ADD_FAILURE() << "cannot build the read-only DACL: " << GetLastError();
        return;
    }
    status = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, readOnly);
    // The conversion allocated this descriptor for the caller, so it is freed before the status is
    // checked, on success and failure alike.
    LocalFree(readOnly);
    if (status != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot make " << testreg::Describe(view_, path_) << " read-only: " << status;
        return;
    }
    applied_ = true;
}

ReadOnlyKey::~ReadOnlyKey() {
    LONG status = Restore();
    // A test may remove the key itself; there is nothing to restore then.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        ADD_FAILURE() << "cannot restore the DACL of " << testreg::Describe(view_, path_) << ": " << status;
    }
}

LONG ReadOnlyKey::Restore() {
    if (!applied_) {
        return ERROR_SUCCESS;
    }
    // Cleared before the attempt, so a later call, the destructor's included, returns
    // ERROR_SUCCESS without touching the key again.
    applied_ = false;
    RegistryKey key;
    LONG status = OpenForDacl(view_, path_, WRITE_DAC, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, original_.data());
}
