#include "tools/suitecfg/closest_names.h"

#include <algorithm>

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), Lower);
    return text;
}

// Levenshtein distance, one row at a time.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            size_t substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> ClosestNames(const std::string& typed, const std::vector<std::string>& known,
                                      size_t count, size_t maxDistance) {
    // Very long input says nothing more about which name was meant.
    const std::string wanted = LowerAscii(typed.substr(0, 256));
    struct Candidate {
        bool prefix;
        size_t distance;
        size_t order;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < known.size(); ++i) {
        const std::string name = LowerAscii(known[i]);
        const bool prefix = !wanted.empty() && name.compare(0, wanted.size(), wanted) == 0;
        candidates.push_back({prefix, EditDistance(wanted, name), i});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.prefix != b.prefix) {
            return a.prefix;
        }
        return a.distance < b.distance;
    });
    std::vector<std::string> closest;
    for (size_t i = 0; i < candidates.size() && closest.size() < count; ++i) {
        if (candidates[i].prefix || candidates[i].distance <= maxDistance) {
            closest.push_back(known[candidates[i].order]);
        }
    }
    return closest;
}
