#pragma once
// Reads a whole text file as UTF-8, whichever way Windows tools wrote it,
// by the product's one set of rules (common/text_decoding.h).

#include <string>

// Fills `text` with the file's content in UTF-8, the mark removed. On
// failure returns false with `error` saying why ("cannot be opened: ...",
// "is not a text file (byte 0x00 at offset 3, line 1)").
bool ReadTextFileAsUtf8(const std::wstring& path, std::string& text, std::string& error);

// A path in the ANSI code page as the wide calls take it, and back (a
// character the code page lacks becomes '?'): for messages.
std::wstring WideFromAnsi(const std::string& text);
std::string AnsiFromWide(const std::wstring& text);

