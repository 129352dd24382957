/*
 * Ranks known names by how close they are to a typed one. ClosestNames widens and cuts the input,
 * measures it against each known name with EditDistance, keeps those that start with it or lie
 * within AllowedEdits, then sorts them and returns the first `count`. The cut to kComparedChars
 * bounds the work that a very long input can cause.
 */
#include "tools/suitecfg/closest_names.h"

#include <algorithm>

#include "tools/suitecfg/registry_names.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

// Longer input says nothing more about which name was meant.
const size_t kComparedChars = 256;
const size_t kMaxEdits = 2;
const size_t kMinPrefixChars = 3;

// Edits (insert, delete, replace, swap of neighbours) that turn `a` into `b`,
// keeping the last two rows only.
// Characters are compared as the registry compares names, case ignored
// in every script.
size_t EditDistance(const std::wstring& a, const std::wstring& b) {
    std::vector<size_t> before(b.size() + 1);
    std::vector<size_t> previous(b.size() + 1);
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = previous[j - 1] + (SameRegistryChar(a[i - 1], b[j - 1]) ? 0 : 1);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitution});
            // "gte" against "get": at i = 3, j = 3 the crossed letters match and before[1] is 0,
            // so the swap costs 1 where two replacements would cost 2.
            if (i > 1 && j > 1 && SameRegistryChar(a[i - 1], b[j - 2]) && SameRegistryChar(a[i - 2], b[j - 1])) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
        }
        // The rows move up by one and `row` receives the oldest, which the next pass overwrites.
        // The finished row is therefore in `previous` when the loop ends.
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return previous[b.size()];
}

// Edits allowed for input of `length` characters.
size_t AllowedEdits(size_t length) {
    // Length 0 gives 0, lengths 1 to 3 give 1, and 4 or more give 2.
    return std::min(kMaxEdits, (length + 2) / 3);
}

}  // namespace

std::vector<std::string> ClosestNames(const std::string& typed, const std::vector<std::string>& known,
                                      size_t count) {
    std::wstring wanted = Utf8ToWide(typed);
    wanted.resize(std::min(wanted.size(), kComparedChars));
    const size_t allowed = AllowedEdits(wanted.size());
    struct Candidate {
        bool prefix;
        size_t distance;
        size_t order;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < known.size(); ++i) {
        const std::wstring name = Utf8ToWide(known[i]);
        // "wai" is seven edits away from "wait-ready" and is kept only because of this test.
        const bool prefix = wanted.size() >= kMinPrefixChars && name.size() >= wanted.size() &&
                            SameRegistryName(name.substr(0, wanted.size()), wanted);
        const size_t distance = EditDistance(wanted, name);
        if (prefix || distance <= allowed) {
            candidates.push_back({prefix, distance, i});
        }
    }
    // Stable, so that names of equal rank keep their order in `known`.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.prefix != b.prefix) {
            return a.prefix;
        }
        return a.distance < b.distance;
    });
    std::vector<std::string> closest;
    for (size_t i = 0; i < candidates.size() && closest.size() < count; ++i) {
        closest.push_back(known[candidates[i].order]);
    }
    return closest;
}
