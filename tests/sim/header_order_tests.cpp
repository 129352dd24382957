// visa.h and the macro extension's headers in one program, in either order:
// both C files built (warning-free, see CMakeLists.txt), and the statuses
// they both name have the standard's values whichever came first. The C++
// header is included here after visa.h, and the other way round in
// header_order_cpp_first.cpp.

#include <gtest/gtest.h>

#include "visa/visa.h"
#include "macro/macroext.hpp"

#include "tests/sim/header_order.h"

namespace {

void ExpectStandardValues(const SharedStatuses& statuses) {
    EXPECT_EQ(statuses.success, 0L);
    EXPECT_EQ(static_cast<unsigned long>(statuses.successSync), 0x3FFF009BUL);
    EXPECT_EQ(static_cast<unsigned long>(statuses.libraryNotFound), 0xBFFF009EUL);
    EXPECT_EQ(static_cast<unsigned long>(statuses.timeout), 0xBFFF0015UL);
    EXPECT_EQ(static_cast<unsigned long>(statuses.alloc), 0xBFFF003CUL);
    EXPECT_EQ(static_cast<unsigned long>(statuses.invalidOffset), 0xBFFF0051UL);
}

TEST(HeaderOrder, VisaFirst) {
    SharedStatuses statuses{};
    StatusesWithVisaFirst(&statuses);
    ExpectStandardValues(statuses);
}

TEST(HeaderOrder, MacroExtFirst) {
    SharedStatuses statuses{};
    StatusesWithMacroExtFirst(&statuses);
    ExpectStandardValues(statuses);
}

TEST(HeaderOrder, TheCppHeaderAfterVisa) {
    EXPECT_EQ(VI_SUCCESS, 0);
    const macroext::MacroList list(0, nullptr);
    EXPECT_EQ(list.status(), VI_SUCCESS);
    EXPECT_EQ(CppHeaderFirstSuccess(), VI_SUCCESS);
}

}  // namespace
