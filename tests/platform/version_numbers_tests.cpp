// The classification of reported version numbers, row by row over the whole
// table, with the boundaries on each side of every row.

#include <gtest/gtest.h>

#include "platform/windows_version.h"

namespace {

struct VersionRow {
    DWORD platform;
    DWORD major;
    DWORD minor;
    int code;
    const char* system;
};

constexpr DWORD kWin32s = 0;
constexpr DWORD kWin9x = 1;
constexpr DWORD kNt = 2;
constexpr DWORD kMax = 0xFFFFFFFFu;

const VersionRow kRows[] = {
    // Win32s: the version does not matter.
    {kWin32s, 0, 0, WV_WIN32S, "Win32s 0.0"},
    {kWin32s, 1, 30, WV_WIN32S, "Win32s 1.30"},
    {kWin32s, 4, 90, WV_WIN32S, "Win32s reporting a 9x-like 4.90"},
    {kWin32s, 6, 1, WV_WIN32S, "Win32s reporting an NT-like 6.1"},
    {kWin32s, kMax, kMax, WV_WIN32S, "Win32s with the largest numbers"},

    // Windows 9x: 4.0 and below is 95, above 4.0 is 98 until minor 90.
    {kWin9x, 0, 0, WV_95, "9x 0.0"},
    {kWin9x, 3, 95, WV_95, "9x major below 4 with a large minor"},
    {kWin9x, 4, 0, WV_95, "Windows 95 (4.0)"},
    {kWin9x, 4, 1, WV_98, "first version above 4.0 (4.1)"},
    {kWin9x, 4, 10, WV_98, "Windows 98 (4.10)"},
    {kWin9x, 4, 89, WV_98, "last minor before Me (4.89)"},
    {kWin9x, 4, 90, WV_ME, "Windows Me (4.90)"},
    {kWin9x, 4, 91, WV_ME, "above Me (4.91)"},
    {kWin9x, 4, kMax, WV_ME, "9x minor compared unsigned"},
    {kWin9x, 5, 0, WV_98, "9x major 5 minor 0"},
    {kWin9x, 5, 89, WV_98, "9x major 5 minor 89"},
    {kWin9x, 5, 90, WV_ME, "9x major 5 minor 90"},
    {kWin9x, kMax, 0, WV_98, "9x major compared unsigned"},

    // NT: below 5 is NT 4, 5.0 is 2000, 5.x XP, 6.0 and n.0 Vista, 6.x and n.x 7.
    {kNt, 0, 0, WV_NT4, "NT 0.0"},
    {kNt, 3, 10, WV_NT4, "NT 3.1"},
    {kNt, 3, 51, WV_NT4, "NT 3.51"},
    {kNt, 4, 0, WV_NT4, "NT 4.0"},
    {kNt, 4, 90, WV_NT4, "NT 4 with a 9x-like minor"},
    {kNt, 4, kMax, WV_NT4, "NT 4 with the largest minor"},
    {kNt, 5, 0, WV_2000, "Windows 2000 (5.0)"},
    {kNt, 5, 1, WV_XP, "Windows XP (5.1)"},
    {kNt, 5, 2, WV_XP, "Server 2003 (5.2)"},
    {kNt, 5, kMax, WV_XP, "NT 5 minor compared unsigned"},
    {kNt, 6, 0, WV_VISTA, "Vista (6.0)"},
    {kNt, 6, 1, WV_7, "Windows 7 (6.1)"},
    {kNt, 6, 2, WV_7, "Windows 8 (6.2)"},
    {kNt, 6, 3, WV_7, "Windows 8.1 (6.3)"},
    {kNt, 10, 0, WV_VISTA, "Windows 10 as reported (10.0)"},
    {kNt, 10, 1, WV_7, "NT 10.1"},
    {kNt, kMax, 0, WV_VISTA, "NT major compared unsigned"},
    {kNt, kMax, kMax, WV_7, "NT with the largest numbers"},

    // Any other platform.
    {3, 6, 1, WV_UNKNOWN, "Windows CE platform id"},
    {4, 5, 0, WV_UNKNOWN, "platform id 4"},
    {kMax, 6, 1, WV_UNKNOWN, "largest platform id"},
};

TEST(ClassifyVersionNumbers, EveryRowOfTheTable) {
    for (const VersionRow& row : kRows) {
        SCOPED_TRACE(testing::Message() << row.system << ": platform " << row.platform << ", " << row.major << "."
                                        << row.minor);
        EXPECT_EQ(ClassifyVersionNumbers(row.platform, row.major, row.minor), row.code);
    }
}

}  // namespace
