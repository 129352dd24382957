#pragma once
// The content of a text file in UTF-8, whichever way Windows tools wrote it,
// decoded by one set of rules for every reader of the product's files (the
// macro files, the simulator's instrument files, suitecfg's backups):
//
// - UTF-8 with its byte-order mark (the mark removed) or without one;
// - UTF-16, little- or big-endian, with its mark (what Windows PowerShell 5
//   writes for `>`): whole units, every surrogate with its pair;
// - refused: UTF-16 without a mark (every second byte zero), and bytes that
//   no text holds: a control character other than tab, line feed, carriage
//   return and form feed, or a sequence that is not UTF-8.
//
// Plain C++, no exceptions: the support library's rules apply.

#include <cstddef>
#include <string>

enum class TextFault {
    kNone,
    kOddUtf16,       // marked as UTF-16, an odd number of bytes
    kBrokenUtf16,    // marked as UTF-16, a surrogate without its pair
    kUnmarkedUtf16,  // looks like UTF-16 without its mark
    kNotText,        // a byte no text holds
};

struct TextDecoding {
    TextFault fault = TextFault::kNone;
    // kNotText: the first such byte, its offset in the decoded text (the
    // file's bytes after the mark, for UTF-8) and its line, counted from 1.
    unsigned char byte = 0;
    size_t offset = 0;
    size_t line = 0;
    bool ok() const { return fault == TextFault::kNone; }
};

// Decodes `bytes` into `utf8` (left empty on a fault).
TextDecoding DecodeTextFile(const std::string& bytes, std::string* utf8);

// The fault as the end of a sentence about the file, for "<file> ...":
// "is not a text file (byte 0x00 at offset 15, line 2)",
// "is marked as UTF-16 but is not valid UTF-16 (an odd number of bytes)".
std::string TextFaultText(const TextDecoding& decoding);
