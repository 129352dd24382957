/*
 * Splits text at each "\n" and finds a line by its leading name. "a\r\n\nb" gives "a", an empty
 * line and "b", while a closing "\n" adds no line, because the scan ends once start reaches the
 * size.
 */
#include "tests/harness/text_lines.h"

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string LineValue(const std::string& text, const std::string& name) {
    const std::string start = name + " ";
    for (const std::string& line : Lines(text)) {
        if (line.compare(0, start.size(), start) == 0) {
            return line.substr(start.size());
        }
    }
    return "(not reported)";
}
