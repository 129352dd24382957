// The one reading of a version text "a.b.c.d": the 1394 driver gate decides
// by it, and suitecfg shows the minimum by it. Each row is checked against
// the shared reading and against the gate's own entry point.

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "common/version_text.h"
#include "macro/driver_gate.h"

namespace {

struct VersionTextCase {
    const char* text;
    DWORD ms;
    DWORD ls;
};

void PrintTo(const VersionTextCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class VersionTextTest : public testing::TestWithParam<VersionTextCase> {};

TEST_P(VersionTextTest, ReadsAsFormattedInputDoesAndTheGateReadsTheSame) {
    const VersionTextCase& c = GetParam();
    DWORD ms = 0xDEAD;
    DWORD ls = 0xBEEF;
    ReadVersionText(c.text, &ms, &ls);
    EXPECT_EQ(ms, c.ms);
    EXPECT_EQ(ls, c.ls);
    DWORD gateMS = 0xDEAD;
    DWORD gateLS = 0xBEEF;
    ParseMinimumDriverVersion(c.text, &gateMS, &gateLS);
    EXPECT_EQ(gateMS, c.ms) << "the gate";
    EXPECT_EQ(gateLS, c.ls) << "the gate";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VersionTextTest,
    testing::Values(
        VersionTextCase{"", 0, 0}, VersionTextCase{"garbage", 0, 0}, VersionTextCase{".5.1", 0, 0},
        VersionTextCase{"5", 0x00050000, 0}, VersionTextCase{"5.1", 0x00050001, 0},
        VersionTextCase{"5.1.2600.1106", 0x00050001, 0x0A280452},
        VersionTextCase{"5.1.2600.1106.77", 0x00050001, 0x0A280452},  // the rest is not read
        VersionTextCase{"5.x.3.4", 0x00050000, 0},                    // stops at the first misfit
        VersionTextCase{"5..1", 0x00050000, 0},                       // an empty number is a misfit
        VersionTextCase{"5 .1", 0x00050000, 0},                       // no space before a dot
        VersionTextCase{" 5. 1", 0x00050001, 0},                      // numbers may have space before
        VersionTextCase{"\t5.\n\v\f\r1", 0x00050001, 0},              // any white space
        VersionTextCase{"+5.1", 0x00050001, 0},
        VersionTextCase{"5.+", 0x00050000, 0},       // a sign without digits is a misfit
        VersionTextCase{"5.- 1", 0x00050000, 0},     // ... also before white space
        VersionTextCase{"5.-1", 0xFFFFFFFF, 0},      // a negative number wraps, as %u does
        VersionTextCase{"-0.-0", 0, 0},
        VersionTextCase{"5.-65536", 0xFFFF0000, 0},  // -65536 wraps to 0xFFFF0000, ORed whole
        VersionTextCase{"0x10.1", 0, 0},             // decimal only: the number is 0, then "x" stops
        VersionTextCase{"010.1", 0x000A0001, 0},     // a leading zero is no octal
        VersionTextCase{"0000000000000000000005.1", 0x00050001, 0},  // leading zeros are no overflow
        VersionTextCase{"65535.65535.65535.65535", 0xFFFFFFFF, 0xFFFFFFFF},
        VersionTextCase{"65536.1", 0x00000001, 0},   // bits above 15 of the first number are lost
        VersionTextCase{"4.65537", 0x00050001, 0},   // ... of the second fall into the upper half
        // Out of range: the largest number, 4294967295, whatever the sign
        // and however far out (also past 2^64, where a 64-bit reading wraps).
        VersionTextCase{"4294967295.0", 0xFFFF0000, 0},
        VersionTextCase{"4294967296.1", 0xFFFF0001, 0},
        VersionTextCase{"99999999999.0", 0xFFFF0000, 0},
        VersionTextCase{"1.18446744073709551621", 0xFFFFFFFF, 0},
        VersionTextCase{"1.2.3.4294967296", 0x00010002, 0xFFFFFFFF},
        VersionTextCase{"1.-4294967295", 0x00010001, 0},  // within range: negated, wrapping to 1
        VersionTextCase{"1.-4294967296", 0xFFFFFFFF, 0},  // beyond it: the largest number
        VersionTextCase{"1.-18446744073709551615", 0xFFFFFFFF, 0},
        VersionTextCase{"1.4294967296.3.4", 0xFFFFFFFF, 0x00030004},  // reading goes on after it
        VersionTextCase{"1.2.3.4\n", 0x00010002, 0x00030004},
        VersionTextCase{"1.2.3.4 beta", 0x00010002, 0x00030004}, VersionTextCase{"5.1 beta", 0x00050001, 0},
        VersionTextCase{"\xD9\xA5.1", 0, 0}));  // digits of other scripts are not digits

}  // namespace
