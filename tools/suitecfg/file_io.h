#pragma once
// Whole files in and out, by UTF-8 name; "-" is standard input when read
// and standard output when written.

#include <string>

extern const char kStandardStream[];  // "-"

enum class FileRead {
    kRead,
    kCannotRead,  // the system's own words in `problem`
    kTooLarge,    // larger than the limit
};

// The whole file's bytes into `content`, with `problem` saying why not.
FileRead ReadWholeFile(const std::string& name, size_t limit, std::string* content, std::string* problem);

// Creates or replaces the file with `content` (or writes it to standard
// output).
bool WriteWholeFile(const std::string& name, const std::string& content, std::string* problem);
