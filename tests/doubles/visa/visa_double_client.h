#pragma once
// Test-side access to a loaded VISA double's steering functions.

#include <windows.h>

#include <string>
#include <vector>

#include "tests/doubles/visa/visa_double.h"

class VisaDoubleClient {
public:
    // Attaches to the double already loaded under `fileName` in this process
    // ("ztvisa32.dll" or "visa32.dll").
    static VisaDoubleClient Attach(const char* fileName);
    // Loads the double from `folder\fileName` and attaches to it.
    static VisaDoubleClient Load(const std::string& folder, const char* fileName);

    bool valid() const { return module_ != nullptr; }
    HMODULE module() const { return module_; }

    std::string Variant() const;
    void Reset() const;
    void SetLogging(bool enabled) const;
    void SetRegister(uint64_t address, uint32_t value) const;
    uint32_t GetRegister(uint64_t address) const;
    void SetRegisterAfterReads(uint64_t address, uint32_t reads, uint32_t value) const;
    void SetAttribute(uint32_t attribute, int32_t status, uint32_t value) const;
    void SetMacroStatus(int32_t status) const;
    uint32_t CallCount() const;
    std::vector<VisaDoubleCall> Calls() const;
    // Calls of one kind, in order.
    std::vector<VisaDoubleCall> Calls(VisaDoubleOp op) const;

private:
    template <typename Function>
    Function Get(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module_ = nullptr;
};
