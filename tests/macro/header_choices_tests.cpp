// What the client headers leave to the client: macroext.h includes no
// Windows header, so the client decides how <windows.h> comes in (here
// after the product's header, with NOMINMAX and WIN32_LEAN_AND_MEAN), and
// neither header leaves a macro of its own behind. Most of this is checked
// as the file compiles.

#include "macro/macroext.h"

#include <algorithm>

#ifdef _WINDOWS_
#error "macroext.h included <windows.h>"
#endif

// A max macro, as <windows.h> defines without NOMINMAX, would not let this
// compile.
static_assert(std::max(1, 2) == 2, "std::max is the standard function");

// (The 32-bit MinGW C++ library defines NOMINMAX itself.)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "macro/macroext_low_memory.h"

#ifdef MACROEXT_LOW_MEMORY_INLINE
#error "macroext_low_memory.h left its inline macro defined"
#endif
#ifdef MACROEXT_INLINE
#error "a macroext header left MACROEXT_INLINE defined"
#endif

#include <gtest/gtest.h>

namespace {

TEST(ClientHeaders, LeaveTheWindowsHeaderToTheClient) {
    // WIN32_LEAN_AND_MEAN was the client's to set: the low-memory header
    // still has what it needs, and the client's choice held.
#ifdef _INC_SHELLAPI
    ADD_FAILURE() << "<windows.h> was included without WIN32_LEAN_AND_MEAN";
#endif
    void* memory = MacroExtAllocLow(1);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(std::max(1, 2), 2);
    MacroExtFreeLow(memory);
}

}  // namespace
