/*
 * Walks JSON text and records the byte offset at which each value and each object key begins,
 * filed under its JSON pointer. Index clears the cursor and both maps, then Value, Object and
 * Array recurse over the shared cursor at_, each leaving it just past what it consumed. A false
 * return unwinds the whole walk, with problem and problemOffset already set. Offsets become lines
 * and columns only when a place is asked for.
 */
#include "sim/json_positions.h"

#include <nlohmann/json.hpp>

namespace {

// Deeper than any instrument file needs; the walk is recursive.
constexpr int kMaxDepth = 64;

bool IsContinuationByte(char c) {
    // UTF-8 continuation bytes have 10 as their top two bits: é is C3 A9, and only A9 matches, so
    // the pair counts as one column.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

TextPlace PlaceOfOffset(const std::string& text, size_t offset) {
    TextPlace place;
    const size_t end = offset < text.size() ? offset : text.size();
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++place.line;
            place.column = 1;
        } else if (!IsContinuationByte(text[i])) {
            ++place.column;
        }
    }
    return place;
}

// Escaping keeps pointers unambiguous: the key "a/b" becomes "a~1b", so it can't be confused with
// member b inside a.
std::string PointerOfMember(const std::string& pointer, const std::string& key) {
    std::string escaped;
    for (char c : key) {
        if (c == '~') {
            escaped += "~0";
        } else if (c == '/') {
            escaped += "~1";
        } else {
            escaped += c;
        }
    }
    return pointer + "/" + escaped;
}

std::string PointerOfElement(const std::string& pointer, size_t index) {
    return pointer + "/" + std::to_string(index);
}

bool JsonPositions::Index(const std::string& text) {
    // Only the address is kept, so the text must stay alive and unchanged for later ValueAt and
    // KeyAt calls.
    text_ = &text;
    at_ = 0;
    values_.clear();
    keys_.clear();
    SkipBlanks();
    return Value("", 0);
}

TextPlace JsonPositions::PlaceOf(const std::map<std::string, size_t>& offsets, const std::string& pointer) const {
    const auto found = offsets.find(pointer);
    return PlaceOfOffset(*text_, found == offsets.end() ? 0 : found->second);
}

TextPlace JsonPositions::ValueAt(const std::string& pointer) const {
    return PlaceOf(values_, pointer);
}

// Only object members have key entries, so an array element's pointer yields the start of the
// text.
TextPlace JsonPositions::KeyAt(const std::string& pointer) const {
    return PlaceOf(keys_, pointer);
}

void JsonPositions::SkipBlanks() {
    const std::string& text = *text_;
    while (at_ < text.size() && (text[at_] == ' ' || text[at_] == '\t' || text[at_] == '\n' || text[at_] == '\r')) {
        ++at_;
    }
}

void JsonPositions::SkipString() {
    const std::string& text = *text_;
    ++at_;  // the opening quote
    while (at_ < text.size() && text[at_] != '"') {
        // A backslash takes the next character with it, so an escaped quote doesn't end the
        // string.
        at_ += text[at_] == '\\' ? 2 : 1;
    }
    ++at_;  // the closing quote
}

void JsonPositions::SkipScalar() {
    const std::string& text = *text_;
    while (at_ < text.size() && text[at_] != ',' && text[at_] != '}' && text[at_] != ']' && text[at_] != ' ' &&
           text[at_] != '\t' && text[at_] != '\n' && text[at_] != '\r') {
        ++at_;
    }
}

bool JsonPositions::Value(const std::string& pointer, int depth) {
    // Recorded before descending, so a container's place is its opening bracket.
    values_[pointer] = at_;
    if (at_ >= text_->size()) {
        return true;
    }
    switch ((*text_)[at_]) {
    case '{':
        // Only containers add depth: the outermost is level 1, level 64 is still walked and level
        // 65 is refused.
        return Object(pointer, depth + 1);
    case '[':
        return Array(pointer, depth + 1);
    case '"':
        SkipString();
        return true;
    default:
        SkipScalar();
        return true;
    }
}

bool JsonPositions::Object(const std::string& pointer, int depth) {
    if (depth > kMaxDepth) {
        problemOffset = at_;
        problem = "nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    ++at_;  // {
    SkipBlanks();
    while (at_ < text_->size() && (*text_)[at_] != '}') {
        const size_t keyStart = at_;
        SkipString();
        // The key as the parser decodes it, escapes and all.
        const std::string key = nlohmann::json::parse(text_->substr(keyStart, at_ - keyStart)).get<std::string>();
        const std::string member = PointerOfMember(pointer, key);
        if (keys_.count(member) != 0) {
            problemOffset = keyStart;
            problem = "the key \"" + key + "\" is given twice in one object";
            return false;
        }
        keys_[member] = keyStart;
        SkipBlanks();
        ++at_;  // :
        SkipBlanks();
        if (!Value(member, depth)) {
            return false;
        }
        SkipBlanks();
        if (at_ < text_->size() && (*text_)[at_] == ',') {
            ++at_;
            SkipBlanks();
        }
    }
    ++at_;  // }
    return true;
}

bool JsonPositions::Array(const std::string& pointer, int depth) {
    if (depth > kMaxDepth) {
        problemOffset = at_;
        problem = "nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    ++at_;  // [
    SkipBlanks();
    size_t index = 0;
    while (at_ < text_->size() && (*text_)[at_] != ']') {
        if (!Value(PointerOfElement(pointer, index++), depth)) {
            return false;
        }
        SkipBlanks();
        if (at_ < text_->size() && (*text_)[at_] == ',') {
            ++at_;
            SkipBlanks();
        }
    }
    ++at_;  // ]
    return true;
}
