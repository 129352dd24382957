/*
 * Lays out text in two passes over the stored rows: the first finds each column's width, the
 * second pads by it.
 */
#include "tools/suitecfg/text_table.h"

#include <algorithm>

namespace {

// Characters as a terminal counts them, near enough: code points.
size_t Width(const std::string& utf8) {
    size_t width = 0;
    for (char c : utf8) {
        // Continuation bytes are 10xxxxxx and add nothing: of C3 A9 only C3 counts.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++width;
        }
    }
    return width;
}

}  // namespace

void TextTable::AddRow(std::vector<std::string> cells) {
    rows_.push_back(std::move(cells));
}

std::string TextTable::Render(const std::string& indent) const {
    std::vector<size_t> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length; the max keeps a shorter row from dropping widths.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], Width(row[column]));
        }
    }
    std::string text;
    for (const auto& row : rows_) {
        std::string line = indent;
        for (size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size()) {
                // Never wraps below zero, since the first pass measured this cell too: 5 - 3 + 2
                // gives 4 blanks.
                line += std::string(widths[column] - Width(row[column]) + 2, ' ');
            }
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        text += line + "\n";
    }
    return text;
}
