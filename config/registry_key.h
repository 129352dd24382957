#pragma once
// Owns one open registry key and closes it when it goes out of scope, so that
// a key is closed exactly when it was opened, on every path.
//
//   RegistryKey key;
//   if (OpenKeyFull64(HKEY_LOCAL_MACHINE, path, key.Receive()) == ERROR_SUCCESS) {
//       ... use key.get() ...
//   }  // closed here if it was opened
//
// The key helpers fill their handle only on success, so after a failed open
// the guard holds nothing and closes nothing.

#include <windows.h>

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // The handle variable for an open or create call to fill. A key the guard
    // still holds is closed first.
    HKEY* Receive() {
        Close();
        return &key_;
    }
    HKEY get() const { return key_; }
    bool IsOpen() const { return key_ != nullptr; }
    void Close() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
            key_ = nullptr;
        }
    }

private:
    HKEY key_ = nullptr;
};
