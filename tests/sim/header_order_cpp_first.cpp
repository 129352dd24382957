// The macro extension's C++ header before visa.h: builds warning-free.
#include "macro/macroext.hpp"
#include "visa/visa.h"

#include "tests/sim/header_order.h"

long CppHeaderFirstSuccess(void) {
    const macroext::MacroList list(0, nullptr);
    return list.status() == VI_SUCCESS ? VI_SUCCESS : VI_ERROR_ALLOC;
}
