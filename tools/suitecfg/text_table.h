#pragma once
// A table of text cells printed with aligned columns, for people to read.

#include <string>
#include <vector>

class TextTable {
public:
    // Cells are UTF-8 and already safe to show (see safe_text.h).
    void AddRow(std::vector<std::string> cells);
    // The rows, each column padded to its widest cell, two blanks between
    // columns, no blanks at the end of a line; every line ends with "\n".
    std::string Render(const std::string& indent = "") const;

private:
    std::vector<std::vector<std::string>> rows_;
};
