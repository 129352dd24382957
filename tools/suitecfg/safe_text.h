#pragma once
// Texts and bytes from the registry made safe to show: whatever a value holds,
// the output stays one readable line per entry.

#include <cstddef>
#include <string>

// ANSI code page text as UTF-8, with control characters written as escapes
// (\t, \r, \n, \xNN for the others, \u0080 to \u009F for C1 controls), so that
// a stored text cannot break a line or drive the terminal.
std::string DisplayText(const std::string& ansi);

// UTF-8 text with control characters escaped as DisplayText does.
std::string EscapeControls(const std::string& utf8);

// Bytes as lower-case hex pairs separated by blanks: "de ad 00".
std::string HexBytes(const unsigned char* bytes, size_t count);

// A text from the user for a one-line message: quoted, controls escaped, and
// cut to its first 60 characters (with its length said) when it is longer.
std::string Quoted(const std::string& utf8);

// UTF-8 text with controls escaped, cut to its first `maxChars` characters
// with "..." when it is longer.
std::string CutText(const std::string& utf8, size_t maxChars);

// "1 alias", "3 aliases": a count with its noun in the right number.
std::string Counted(size_t count, const char* one, const char* many);
