#pragma once
// Test-side access to a GPIB-32 double: where its variants are, and its
// steering functions once it is loaded.

#include <windows.h>

#include <string>
#include <vector>

#include "tests/doubles/gpib/gpib32_double.h"

// File names of the GPIB-32 library.
constexpr char kGpib32File[] = "gpib-32.dll";
constexpr char kGpib32OrigFile[] = "gpib-32.orig.dll";

// Folder of one variant ("complete", "no_copyright", "no_ibonl",
// "no_ibfind", "no_ibask", "slow": every call takes a millisecond or
// more; "none" holds no library), each with both files.
std::string Gpib32DoubleFolder(const char* variant);

class Gpib32DoubleClient {
public:
    // Loads `folder\fileName`: this load of the test keeps the double, and
    // its state, in memory across the probe's own loads and unloads.
    static Gpib32DoubleClient Load(const std::string& folder, const char* fileName);
    ~Gpib32DoubleClient();
    Gpib32DoubleClient(Gpib32DoubleClient&& other) noexcept;
    Gpib32DoubleClient(const Gpib32DoubleClient&) = delete;
    Gpib32DoubleClient& operator=(const Gpib32DoubleClient&) = delete;

    bool valid() const { return module_ != nullptr; }
    // Drops the test's load now.
    void Unload();

    std::string Variant() const;
    void Reset() const;
    // ibfindA's descriptor for `name`, or for every other name when null.
    void SetFindAnswer(const char* name, int descriptor) const;
    void SetAskAnswer(bool writes, int value, int status = 0) const;
    void SetCopyright(const std::string& bytes) const;
    std::vector<Gpib32DoubleCall> Calls() const;

private:
    Gpib32DoubleClient() = default;
    template <typename Function>
    Function Get(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module_ = nullptr;
};
