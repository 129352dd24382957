#pragma once
// The lines of a program's output or of a file's text, for tests that check
// them one by one.

#include <string>
#include <vector>

// The lines of `text`, each without its line end ("\n" or "\r\n"). A last
// line without a line end counts; an empty text has no lines.
std::vector<std::string> Lines(const std::string& text);
