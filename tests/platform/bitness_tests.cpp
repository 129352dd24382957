#include <gtest/gtest.h>

#include "platform/object_naming.h"

TEST(IsWindows64Bit, AgreesWithTheSystem) {
    EXPECT_EQ(IsWindows64Bit(), 1);

    // The answer is fixed at build time; check that the system agrees.
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    EXPECT_TRUE(info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64)
        << "architecture " << info.wProcessorArchitecture;
}
