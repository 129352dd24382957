#pragma once
// The lines of a program's output or of a file's text, for tests that check
// them one by one.

#include <string>
#include <vector>

// The lines of `text`, each without its line end ("\n" or "\r\n"). A last
// line without a line end counts; an empty text has no lines.
std::vector<std::string> Lines(const std::string& text);

// The rest of the first line of `text` that begins with `name` and a blank;
// "(not reported)" when no line does.
std::string LineValue(const std::string& text, const std::string& name);
