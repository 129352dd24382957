#pragma once
// Whole files in and out, by UTF-8 name; "-" is standard input.

#include <string>

// False with `problem` saying why (the system's own words) when the file
// cannot be read, or is larger than `limit` bytes.
bool ReadWholeFile(const std::string& name, size_t limit, std::string* content, std::string* problem);

// Creates or replaces the file with `content`.
bool WriteWholeFile(const std::string& name, const std::string& content, std::string* problem);
