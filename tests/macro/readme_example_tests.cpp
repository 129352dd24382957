// The README's C example, compiled as printed (as C, warnings as errors) and
// run against the simulated instrument; and the low memory it takes.
//
// This program is linked with MinGW's default image base: in x64 its own
// variables lie above 4 GiB, where a read's 32-bit destination cannot point.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "macro/macroext.h"
#include "macro/macroext_low_memory.h"
#include "tests/doubles/visa/visa_double_client.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/test_paths.h"

extern "C" int32_t ResetAndReadStatus(uint32_t session, uint16_t* status);

namespace {

constexpr uint64_t kLimit = uint64_t(1) << 32;

bool LiesBelow4GiB(const void* memory, size_t size) {
    const uint64_t start = reinterpret_cast<uintptr_t>(memory);
    return start < kLimit && size <= kLimit - start;
}

TEST(ReadmeCExample, RunsAsPrinted) {
    // The instrument, loaded first: macroext.dll uses the library its
    // process has loaded.
    VisaDoubleClient visa = VisaDoubleClient::Load(VisaDoubleFolder("zt_nomacro"), "ztvisa32.dll");
    ASSERT_TRUE(visa.valid());
    visa.SetRegister(0x06, 0x8042);
    uint16_t status = 0;
    EXPECT_EQ(ResetAndReadStatus(0x51, &status), VI_SUCCESS_SYNC);
    EXPECT_EQ(status, 0x8042);
    EXPECT_EQ(visa.GetRegister(0x04), 0x0001u);
}

TEST(MacroExtAllocLow, GivesZeroedWritableMemoryBelow4GiB) {
    for (size_t size : {size_t(1), size_t(4096), size_t(65537), size_t(1) << 24}) {
        unsigned char* memory = static_cast<unsigned char*>(MacroExtAllocLow(size));
        ASSERT_NE(memory, nullptr) << size;
        EXPECT_TRUE(LiesBelow4GiB(memory, size)) << size;
        EXPECT_EQ(memory[0], 0);
        EXPECT_EQ(memory[size - 1], 0);
        std::memset(memory, 0xA5, size);
        MacroExtFreeLow(memory);
    }
    EXPECT_EQ(MacroExtAllocLow(0), nullptr);
    MacroExtFreeLow(nullptr);
}

TEST(MacroExtAllocLow, GivesNullWhenNoneIsLeft) {
    if (sizeof(void*) == 4) {
        GTEST_SKIP() << "in a 32-bit process all memory lies below 4 GiB: without low memory there is no memory";
    }
    LowMemoryTaken taken;
    ASSERT_GT(taken.regions(), 0u);
    EXPECT_EQ(MacroExtAllocLow(16), nullptr);
}

}  // namespace
