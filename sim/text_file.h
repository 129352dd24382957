#pragma once
// Reads a whole text file as UTF-8, whichever way Windows tools wrote it:
// UTF-8 with or without a byte-order mark, or UTF-16 (little or big endian)
// with its mark, as Windows PowerShell writes.

#include <string>

// Fills `text` with the file's content in UTF-8, the mark removed. On
// failure returns false with `error` saying why ("cannot be opened: ...").
bool ReadTextFileAsUtf8(const std::string& path, std::string& text, std::string& error);

// The UTF-8 form of `bytes`, the content of a file: a UTF-8 mark is dropped,
// UTF-16 with its mark is converted. False when UTF-16 does not convert.
bool DecodeTextBytes(const std::string& bytes, std::string& text);
