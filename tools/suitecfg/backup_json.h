#pragma once
// The JSON of a backup, parsed with the limits a file from anywhere needs:
// nesting of at most 64 levels, refused before the parser goes into it;
// every malformed place (a syntax error, a number beyond the range of a
// double) named by line and column; and names that one object holds twice as
// the registry compares them ("SCOPÉ" and "scopé" are one entry), which a
// JSON parser would quietly reduce to the last.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Containers inside one another, the outermost counted: deeper is refused.
const int kMaxBackupNesting = 64;

// Parses UTF-8 JSON text. False when the text is not JSON a backup may be;
// `problems` says why (with the place), and holds every name given twice
// even when the parse succeeds.
bool ParseBackupJson(const std::string& content, nlohmann::ordered_json* parsed, std::vector<std::string>* problems);

// "line 3, column 14" of the byte at `offset` of UTF-8 text, columns counted
// in characters from 1.
std::string TextPlace(const std::string& content, size_t offset);
