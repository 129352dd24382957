// Main of every test program: runs a child case when asked for one, the
// tests otherwise.

#include <gtest/gtest.h>

#include "tests/harness/child_process.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    if (RunChildCaseFromCommandLine(argc, argv, &exitCode)) {
        return exitCode;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
