#pragma once
// The process-wide answer of one lookup: filled once, under the lookup's
// one-time initialisation, and read without a lock once published. After
// publication the text is never written again. A static instance needs no
// initialiser: all zero is the unfilled state (ONE_TIME_INIT_STATIC is zero).

#include <cstddef>

#include "common/one_time_init.h"

template <size_t Chars>
struct HeldText {
    OneTimeInit once;
    char text[Chars];
};

struct HeldFlag {
    OneTimeInit once;
    int value;
};
