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
// output). The content is written to a new file beside the target, flushed
// to the disk and moved over the target in one step: on any failure the
// target is as it was, and nothing is left beside it.
bool WriteWholeFile(const std::string& name, const std::string& content, std::string* problem);
