#pragma once
// The one reading of a version text "a.b.c.d" (the 1394 driver gate's
// minimum, "1394VersionCheck"), for the gate and for the tools that show the
// value as the gate reads it.

#include <windows.h>

// Reads up to four numbers separated by dots, as "%u.%u.%u.%u" reads them
// and stopping at the first character that does not fit; the numbers not
// given are 0. Each number is read as strtoul reads a 32-bit unsigned long
// in base 10: leading white space, an optional sign, decimal digits; a
// number beyond 4294967295 is 4294967295, and a negative one wraps
// ("-1" is 4294967295). No white space may stand before a dot.
//
// Forms the two halves of a file version from the numbers, in 32 bits:
// *ms = (a << 16) | b and *ls = (c << 16) | d, so that the bits of a and c
// above 15 are lost and those of b and d above 15 fall into the upper half.
void ReadVersionText(const char* text, DWORD* ms, DWORD* ls);
