// The DLL as a client sees it: its version resource and its client header.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/harness/test_paths.h"

// Checks the DLL from outside: the version resource in its file, and the record layout a C
// compiler derives from the client header. The resource is copied into one buffer, and
// VersionString and the fixed-info query return pointers into it, so the buffer must outlive them.
// The layout comes from MacroOpLayoutFromC, which returns the record size and fills three offsets.
extern "C" size_t MacroOpLayoutFromC(size_t* addressOffset, size_t* dataOffset, size_t* data2Offset);

namespace {

// The path names one string table, 0409 with 04B0. A string stored under another language reads as
// "", the same as a missing one.
std::string VersionString(const std::vector<BYTE>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) {
        return "";
    }
    return std::string(value);
}

TEST(MacroExtDll, CarriesAVersionResource) {
    const std::string dll = MacroExtDllPath();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(dll.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(dll.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), static_cast<WORD>(MACROEXT_TEST_VERSION_MAJOR));

    EXPECT_EQ(VersionString(info, "OriginalFilename"), "macroext.dll");
    EXPECT_FALSE(VersionString(info, "ProductName").empty());
    EXPECT_FALSE(VersionString(info, "FileDescription").empty());
    EXPECT_FALSE(VersionString(info, "FileVersion").empty());
}

TEST(ClientHeader, LayoutIsTheSameFromC) {
    size_t address = 0;
    size_t data = 0;
    size_t data2 = 0;
    // Address takes bytes 8 to 15, data 16 to 19, data2 20 to 23.
    EXPECT_EQ(MacroOpLayoutFromC(&address, &data, &data2), 24u);
    EXPECT_EQ(address, 8u);
    EXPECT_EQ(data, 16u);
    EXPECT_EQ(data2, 20u);
}

}  // namespace
