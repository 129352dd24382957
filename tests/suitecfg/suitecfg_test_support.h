#pragma once
// What the suitecfg tests share: a clean registry with the suite installed
// (identity stored, configuration key and VISAInfo present) or not, values
// stored with chosen types and bytes, keys made read-only, a snapshot of
// every value below the suite's keys to show that nothing was written, and
// scratch files.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/registry_fixture.h"
#include "tests/suitecfg/suitecfg_run.h"

constexpr char kIdentityKey[] = "SOFTWARE\\Zantrel\\Tessaline";
constexpr char kConfigKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
constexpr char kVisaInfoKey[] = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion\\VISAInfo";
constexpr char kVersionKey[] = "SOFTWARE\\Zantrel\\Tessaline Suite\\CurrentVersion";

// Every value below a key and its subkeys (64-bit view), by "subkey\name".
using RegistrySnapshot = std::map<std::string, testreg::StoredValue>;
RegistrySnapshot SnapshotTree(const std::string& path);
namespace testreg {
bool operator==(const StoredValue& a, const StoredValue& b);
void PrintTo(const StoredValue& value, std::ostream* os);
}  // namespace testreg

class SuitecfgTest : public CleanRegistryTest {
protected:
    void TearDown() override;

    // What the suite's installer leaves: the identity, the configuration key
    // and its VISAInfo subkey.
    static void InstallSuite();
    static void StoreText(const std::string& key, const std::string& name, const std::string& text);
    static void StoreDword(const std::string& key, const std::string& name, DWORD value);
    static void StoreRaw(const std::string& key, const std::string& name, DWORD type, const std::vector<BYTE>& bytes);
    static std::string StoredText(const std::string& key, const std::string& name);
    // A REG_SZ stored through the UTF-16 registry calls, its name and text
    // holding characters that no ANSI code page may hold.
    static void StoreWideText(const std::string& key, const std::wstring& name, const std::wstring& text);
    // Any type and bytes, under a UTF-16 name.
    static void StoreWideRaw(const std::string& key, const std::wstring& name, DWORD type,
                             const std::vector<BYTE>& bytes);

    // Takes the write rights on `path` away until the test ends.
    void MakeReadOnly(const std::string& path);
    // A caller without write rights on the suite's keys.
    void TakeWriteRights();

    // A file in the temporary folder holding `content`, removed when the
    // test ends.
    std::string ScratchFile(const std::string& name, const std::string& content);
    std::string ScratchPath(const std::string& name);

    // Runs suitecfg with `args` and checks that it refuses: `exitCode` (1:
    // the machine refuses; 2: wrong input), nothing on standard output, one
    // short line on standard error holding `says`, and nothing written below
    // the vendor's key.
    static void ExpectRefusal(const std::vector<std::string>& args, const std::string& says, DWORD exitCode = 1);

    // `suitecfg show --json`, parsed; fails the test when it is not JSON.
    static nlohmann::json ShowJson();

private:
    std::vector<std::unique_ptr<ReadOnlyKey>> readOnly_;
    std::vector<std::string> scratch_;
};
