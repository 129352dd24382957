// Every constant of the standard's table (visa_constants.tsv, a copy kept
// beside this test) has exactly that value in visa/visa.h. The rows are
// written from the table when the build is configured, one a line, as
//   {"NAME", static_cast<uint32_t>(NAME), VALUE},
// so that a constant the header lacks fails the build and one of another
// value fails here.

#include <gtest/gtest.h>

#include <cstdint>

#include "visa/visa.h"

namespace {

struct ConstantRow {
    const char* name;
    uint32_t inHeader;
    uint32_t inTable;
};

const ConstantRow kConstants[] = {
#include "visa_constant_rows.inc"
};

TEST(VisaConstants, EveryConstantOfTheStandardsTableHasItsValue) {
    EXPECT_GT(sizeof kConstants / sizeof kConstants[0], 200u);
    for (const ConstantRow& row : kConstants) {
        EXPECT_EQ(row.inHeader, row.inTable) << row.name;
    }
}

// A status is a ViStatus, negative for an error, whatever the header's
// spelling: a program compares it with < VI_SUCCESS.
TEST(VisaConstants, ErrorsAreNegativeAndWarningsPositive) {
    EXPECT_LT(VI_ERROR_INV_OBJECT, VI_SUCCESS);
    EXPECT_LT(VI_ERROR_NSUP_OPER, VI_SUCCESS);
    EXPECT_GT(VI_WARN_NULL_OBJECT, VI_SUCCESS);
    const ViStatus status = VI_ERROR_TMO;
    EXPECT_EQ(static_cast<uint32_t>(status), 0xBFFF0015u);
}

}  // namespace
