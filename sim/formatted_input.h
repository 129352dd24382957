#pragma once
// The input half of VISA's formatted I/O (viScanf, viSScanf, viQueryf): a
// message's bytes read into the caller's arguments as a format says.
//
//   %d %i %u %x %X %o %c %s %f %e %E %g %G %%  as C's scanf, with width,
//                     '*' (assignment suppressed) and the h, l, ll, L sizes
//   %,Nd %,#d         a comma-separated array of at most N numbers (or of
//                     *count, which is set to the number read); likewise
//                     %,Nf and the other number conversions
//   %Nb %#b           an IEEE 488.2 block (definite "#<n><length>" or
//                     indefinite "#0", up to END) into at most N (or
//                     *count) bytes, %hb 16-bit and %lb 32-bit words taken
//                     most significant byte first; *count is set
//   %t                the rest of the message, up to and with END
//   %T                up to and with the termination character
//   %[set] %[^set]    the longest run of characters in (not in) the set
//   %#s %#t %#T %#[..] take (ViInt32* size, char* buffer): at most size-1
//                     characters and the terminator; *size is set
//
// Nothing is written past a count the caller gave: a string without a
// width or '#' count is bounded only by the message (as C's %s is by the
// input), so a program that cares gives one.

#include <cstdarg>

#include "visa/visa.h"

// Where the bytes come from: a session's read buffer (which reads more of
// the message when it runs dry, up to END) or a caller's string.
class FormattedSource {
public:
    virtual ~FormattedSource() = default;
    // The next byte without taking it; -1 at the end of the message.
    virtual int Peek() = 0;
    virtual void Take() = 0;
    // What a read behind Peek met, when it failed (a time-out): the scan
    // then ends with this status.
    virtual ViStatus Failure() const = 0;
};

// VI_SUCCESS once every conversion the input allowed was made (a mismatch
// ends the scan there, as C's scanf ends, without error); VI_ERROR_INV_FMT
// or VI_ERROR_NSUP_FMT for a format it cannot read; a source's failure;
// VI_ERROR_USER_BUF for a null buffer or count.
ViStatus ScanInput(FormattedSource& source, const char* format, char terminationCharacter, va_list* arguments);
