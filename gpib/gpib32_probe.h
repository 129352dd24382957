#pragma once
// Probe of an installed GPIB-32 library of another vendor.
//
// Each query loads the library, asks it and unloads it again before it
// returns, whatever the outcome: nothing stays loaded between queries, and a
// change of the "Gpib32Status" setting takes effect at the next query. The
// file is "gpib-32.orig.dll" when GetGpib32Status() is exactly 1 or 4, else
// "gpib-32.dll" (the default 99 included), loaded by bare file name through
// the system's standard search order. A library counts as usable only when
// it exports ibfindA, ibonl and ibask; one that lacks any of them is
// unloaded at once and treated as absent. Failures are not logged, and the
// thread's last-error value is left as it was.
//
// Queries may come from any thread; they are serialised, one lock being
// held from the load to the unload of each, so that one query's unload never
// frees the library under another. The probe releases only its own load: a
// process that loaded the same library itself keeps it.

#ifdef __cplusplus
extern "C" {
#endif

// Answer of GetGpib32CopyrightText when no usable library can be loaded.
// It begins with a carriage return and a line feed.
#define GPIB32_NOT_INSTALLED_TEXT "\r\n<A non-Zantrel 488 library is not installed.>"

// Capacity of the probe's copy of the copyright text, terminator included.
#define GPIB32_COPYRIGHT_CHARS 1024

// 1 when board `board` is present, 0 when it is absent or no usable library
// can be loaded. The board's unit "GPIB<board>" (signed decimal, "GPIB-1"
// for -1) is looked up with ibfindA; a descriptor of -1 means no unit, and
// every other value, other negative ones included, is used as a descriptor.
// The board counts as absent when ibask for option 0x80A1 yields 4095; the
// unit is then taken off line with ibonl(descriptor, 0) in every case.
int IsGpib32BoardPresent(int board);

// The library's copyright text (its data item "CopyrightString"), "" when the
// library exports no such item, or GPIB32_NOT_INSTALLED_TEXT when no usable
// library can be loaded. Never null. The text is a copy owned by the probe,
// at most GPIB32_COPYRIGHT_CHARS - 1 characters (a longer text is cut and
// terminated); it stays readable after the library is unloaded, until the
// next call of this function, which rewrites it. The caller does not free it.
const char* GetGpib32CopyrightText(void);

#ifdef __cplusplus
}
#endif
