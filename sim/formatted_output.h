#pragma once
// The output half of VISA's formatted I/O (viPrintf, viSPrintf, viQueryf):
// a format and its arguments made into the bytes of a message.
//
//   %d %i %u %x %X %o %c %s %f %e %E %g %G %%  as C's printf, with flags,
//                     width, precision, '*', and the h, l, ll, L sizes
//   %,Nd %,*d %,#d    a comma-separated array of N (or an argument's count)
//                     numbers; likewise %,Nf and the other conversions of a
//                     number. The array is of int (h: short, l: long, ll:
//                     long long) or of float (l: double, L: long double)
//   %Nb %*b %#b       an IEEE 488.2 definite-length block of N (or an
//                     argument's count) bytes; %hb of 16-bit and %lb of
//                     32-bit words, sent big-endian (most significant byte
//                     first) as 488.2 asks
//   \n                in the format itself (not in an argument): ends the
//                     message with END

#include <cstdarg>
#include <string>
#include <vector>

#include "visa/visa.h"

struct FormattedMessage {
    std::string bytes;
    // Where the format ended a message (after each '\n' of the format): the
    // offsets in `bytes` after which END is sent, in order.
    std::vector<size_t> endsAt;
};

// VI_SUCCESS, or VI_ERROR_INV_FMT for a format the grammar does not allow
// and VI_ERROR_NSUP_FMT for a conversion it has but output has not (%t, %T,
// %[...]). `arguments` is taken as far as the format reads it.
ViStatus FormatOutput(const char* format, va_list* arguments, FormattedMessage& message);
