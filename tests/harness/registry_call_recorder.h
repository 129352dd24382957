#pragma once
// Records the registry calls that the test program makes, with their
// arguments, by patching the program's own import address table for the
// key open (RegOpenKeyEx and the plain RegOpenKeyA), create, delete and
// enumerate calls and the value set and query calls of advapi32
// (ImportPatch). The calls still
// reach the registry. Code linked into the test program is observed; the
// harness's own registry helpers run through the same imports, so record
// only around the calls of interest.
//
//   RegistryCallRecorder recorder;
//   ASSERT_TRUE(recorder.installed());
//   OpenKeyFull64(HKEY_LOCAL_MACHINE, "SOFTWARE\\X", &key);
//   ASSERT_EQ(recorder.calls().size(), 1u);
//   EXPECT_EQ(recorder.calls()[0].access, 0xF013Fu);
//
// One recorder at a time; calls from other threads are recorded as well.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct RegistryCall {
    std::string function;  // e.g. "RegOpenKeyExA"
    HKEY parent = nullptr;  // the key of a value call
    std::wstring subkey;   // narrow paths widened (ANSI code page)
    bool subkeyGiven = false;
    // RegOpenKeyEx: options; RegCreateKeyEx: reserved word; RegEnumKeyExA and
    // RegEnumValueA: the index asked for.
    DWORD optionsOrReserved = 0;
    REGSAM access = 0;
    // RegCreateKeyEx only.
    bool classGiven = false;
    DWORD createOptions = 0;
    bool securityGiven = false;
    bool dispositionGiven = false;
    // RegSetValueEx and RegQueryValueEx only: the value's name, the type
    // written, and the bytes written or offered for reading.
    std::wstring valueName;
    DWORD valueType = 0;
    DWORD dataSize = 0;
    LONG status = 0;
};

class ImportPatch;

class RegistryCallRecorder {
public:
    RegistryCallRecorder();
    ~RegistryCallRecorder();
    RegistryCallRecorder(const RegistryCallRecorder&) = delete;
    RegistryCallRecorder& operator=(const RegistryCallRecorder&) = delete;

    // False when the program imports none of the recorded calls.
    bool installed() const;
    // What was called since construction or the last Clear.
    std::vector<RegistryCall> calls() const;
    void Clear();

private:
    std::vector<std::unique_ptr<ImportPatch>> patches_;
};
