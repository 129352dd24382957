#pragma once
// How suitecfg shows a run list value: its registry type by name and its data
// by what the type says it is, always on one line and safe for a terminal.

#include <windows.h>

#include <string>

// "REG_SZ", "REG_EXPAND_SZ", "REG_MULTI_SZ", "REG_DWORD", "REG_QWORD",
// "REG_BINARY", "REG_NONE"; any other type as its number in decimal.
std::string RegistryTypeName(DWORD type);

// The data of a value of `type`, as the narrow registry read delivers it:
// - texts (REG_SZ, REG_EXPAND_SZ, not expanded) with control characters
//   escaped, the terminator dropped (a zero inside shows as \x00);
// - multi-strings as their parts, each in double quotes ("one" "two"), a
//   quote inside a part written \";
// - REG_DWORD and REG_QWORD of their size as unsigned numbers with their hex
//   form: 4096 (0x00001000);
// - everything else, and numbers of the wrong size, as hex, the first 64
//   bytes and the byte count when there are more.
// Data without bytes shows "(empty)".
std::string ShowRunData(DWORD type, const unsigned char* data, unsigned int size);
