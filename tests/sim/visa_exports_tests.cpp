// Every operation of the VISA C API resolves, by its name and by its ordinal,
// to one and the same function of each simulator DLL, as a program that
// imports either way (C and C++ by name, Visual Basic, C# and Delphi
// declarations by ordinal) finds it.
//
// The operations and their standard ordinals are those of
// visa_operations.tsv, a copy of the standard's table kept beside this test;
// the ordinals the simulator gives the operations that the standard numbers
// not are those of sim/visa_exports.txt, which must not change.

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/test_paths.h"
#include "tests/sim/sim_library.h"

namespace {

struct Operation {
    std::string name;
    int ordinal = 0;  // 0: none given
    std::string convention;
};

// Reads "name ordinal third-field" lines, passing over comments and blanks.
std::vector<Operation> ReadTable(const std::string& path) {
    std::vector<Operation> operations;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Operation operation;
        std::string ordinal;
        fields >> operation.name >> ordinal >> operation.convention;
        operation.ordinal = ordinal == "-" ? 0 : std::stoi(ordinal);
        operations.push_back(operation);
    }
    return operations;
}

std::vector<Operation> StandardOperations() {
    return ReadTable(ProgramFolder() + "\\visa_operations.tsv");
}

std::vector<Operation> ExportedOperations() {
    return ReadTable(ProgramFolder() + "\\visa_exports.txt");
}

// The names in the module's export directory, as the loader reads them.
std::set<std::string> ExportedNames(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> found;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        found.insert(reinterpret_cast<const char*>(base + names[i]));
    }
    return found;
}

FARPROC ByOrdinal(HMODULE module, int ordinal) {
    return GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)));
}

TEST(VisaExportTables, TheStandardTableIsComplete) {
    const std::vector<Operation> standard = StandardOperations();
    EXPECT_EQ(standard.size(), 106u);
    size_t variadic = 0;
    for (const Operation& operation : standard) {
        variadic += operation.convention == "cdecl" ? 1 : 0;
    }
    EXPECT_EQ(variadic, 5u);
}

// The table the build exports from says what the standard says, and gives
// each operation the standard leaves unnumbered an ordinal of its own.
TEST(VisaExportTables, TheExportTableAgreesWithTheStandard) {
    std::map<std::string, Operation> exported;
    std::set<int> ordinals;
    for (const Operation& operation : ExportedOperations()) {
        exported[operation.name] = operation;
        EXPECT_NE(operation.ordinal, 0) << operation.name;
        EXPECT_TRUE(ordinals.insert(operation.ordinal).second) << "ordinal " << operation.ordinal << " twice";
    }
    const std::vector<Operation> standard = StandardOperations();
    EXPECT_EQ(exported.size(), standard.size());
    for (const Operation& operation : standard) {
        const auto found = exported.find(operation.name);
        ASSERT_NE(found, exported.end()) << operation.name << " is not exported";
        if (operation.ordinal != 0) {
            EXPECT_EQ(found->second.ordinal, operation.ordinal) << operation.name;
        }
        EXPECT_EQ(found->second.convention == "cdecl", operation.convention == "cdecl") << operation.name;
    }
}

class VisaExports : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        module_ = LoadLibraryA((SimFolder() + "\\" + GetParam()).c_str());
        ASSERT_NE(module_, nullptr) << GetParam() << ": error " << GetLastError();
    }
    void TearDown() override {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    HMODULE module_ = nullptr;
};

TEST_P(VisaExports, EveryOperationResolvesByNameAndByItsStandardOrdinalToOneFunction) {
    for (const Operation& operation : StandardOperations()) {
        const FARPROC byName = GetProcAddress(module_, operation.name.c_str());
        EXPECT_NE(byName, nullptr) << operation.name;
        if (operation.ordinal != 0) {
            EXPECT_EQ(ByOrdinal(module_, operation.ordinal), byName) << operation.name << " at #" << operation.ordinal;
        }
    }
}

TEST_P(VisaExports, AnOperationWithoutAStandardOrdinalIsAtItsOwn) {
    for (const Operation& operation : ExportedOperations()) {
        const FARPROC byName = GetProcAddress(module_, operation.name.c_str());
        EXPECT_NE(byName, nullptr) << operation.name;
        EXPECT_EQ(ByOrdinal(module_, operation.ordinal), byName) << operation.name << " at #" << operation.ordinal;
    }
}

TEST_P(VisaExports, EachOperationIsAFunctionOfItsOwn) {
    std::map<FARPROC, std::string> functions;
    for (const Operation& operation : StandardOperations()) {
        const FARPROC byName = GetProcAddress(module_, operation.name.c_str());
        const auto inserted = functions.emplace(byName, operation.name);
        EXPECT_TRUE(inserted.second) << operation.name << " is " << inserted.first->second;
    }
}

// Nothing else is exported: no function of the simulator's own, no symbol of
// the C++ runtime.
TEST_P(VisaExports, ExportsTheOperationsAndNothingElse) {
    std::set<std::string> expected;
    for (const Operation& operation : StandardOperations()) {
        expected.insert(operation.name);
    }
    if (std::string(GetParam()) == "ztvisa32.dll") {
        expected.insert("viZTMacro");
    }
    EXPECT_EQ(ExportedNames(module_), expected);
}

// The names are plain: no x86 decoration, no leading underscore.
TEST_P(VisaExports, NoNameIsDecorated) {
    for (const char* name : {"viOpen@20", "_viOpen@20", "_viOpen", "viPrintf@8", "_viPrintf"}) {
        EXPECT_EQ(GetProcAddress(module_, name), nullptr) << name;
    }
}

TEST_P(VisaExports, OnlyTheMakersLibraryHasTheNativeMacroFunction) {
    const bool makers = std::string(GetParam()) == "ztvisa32.dll";
    EXPECT_EQ(GetProcAddress(module_, "viZTMacro") != nullptr, makers);
}

#ifdef _WIN64
INSTANTIATE_TEST_SUITE_P(Dlls, VisaExports, ::testing::Values("visa32.dll", "ztvisa32.dll", "visa64.dll"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });
#else
INSTANTIATE_TEST_SUITE_P(Dlls, VisaExports, ::testing::Values("visa32.dll", "ztvisa32.dll"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });
#endif

}  // namespace
