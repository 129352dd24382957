#include "sim/json_positions.h"

#include <unordered_set>

#include "sim/json_document.h"

namespace {

// The walks are recursive; the parser refused deeper nesting already.
constexpr int kMaxDepth = kMaxJsonDepth;

bool IsContinuationByte(char c) {
    // UTF-8 continuation bytes have 10 as their top two bits: é is C3 A9, and only A9 matches, so
    // the pair counts as one column.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The number of values in `value`, as deep as the index follows: enough
// room is made for the index at once, not grown by doubling.
size_t CountValues(const nlohmann::ordered_json& value, int depth) {
    size_t count = 1;
    if (value.is_structured() && depth < kMaxDepth) {
        for (const auto& child : value) {
            count += CountValues(child, depth + 1);
        }
    }
    return count;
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

bool JsonPositions::Index(const std::string& text, const nlohmann::ordered_json& document) {
    text_ = &text;
    at_ = 0;
    nodes_.clear();
    nodes_.reserve(CountValues(document, 0));
    SkipBlanks();
    return Value(0) && KeysOf(document, kDocument);
}

JsonNode JsonPositions::Child(JsonNode node, size_t ordinal) const {
    JsonNode child = FirstChild(node);
    for (size_t i = 0; i < ordinal && child < nodes_.size(); ++i) {
        child = NextSibling(child);
    }
    return child;
}

TextPlace JsonPositions::PlaceAt(JsonNode node, bool key) const {
    if (node >= nodes_.size()) {
        return TextPlace();
    }
    return PlaceOfOffset(*text_, key ? KeyOffset(node) : nodes_[node].value);
}

TextPlace JsonPositions::ValueAt(JsonNode node) const {
    return PlaceAt(node, false);
}

TextPlace JsonPositions::KeyAt(JsonNode node) const {
    return PlaceAt(node, true);
}

void JsonPositions::SkipBlanks() {
    while (at_ < text_->size() && IsBlank((*text_)[at_])) {
        ++at_;
    }
}

// The opening quote of the key before a member's value, found backwards:
// blanks, the colon, blanks, the closing quote, then the first quote with
// an even run of backslashes before it (an escaped quote has an odd one).
// The value of an element has no key: its own offset stands for it.
size_t JsonPositions::KeyOffset(JsonNode member) const {
    const std::string& text = *text_;
    size_t at = nodes_[member].value;
    while (at > 0 && IsBlank(text[at - 1])) {
        --at;
    }
    if (at == 0 || text[at - 1] != ':') {
        return nodes_[member].value;
    }
    --at;
    while (at > 0 && IsBlank(text[at - 1])) {
        --at;
    }
    if (at < 2 || text[at - 1] != '"') {
        return nodes_[member].value;
    }
    at -= 2;  // inside the key, before its closing quote
    for (;; --at) {
        if (text[at] == '"') {
            size_t backslashes = 0;
            while (backslashes < at && text[at - 1 - backslashes] == '\\') {
                ++backslashes;
            }
            if (backslashes % 2 == 0) {
                return at;
            }
        }
        if (at == 0) {
            return nodes_[member].value;
        }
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

bool JsonPositions::Value(int depth) {
    const size_t node = nodes_.size();
    nodes_.push_back({static_cast<uint32_t>(at_), 0});
    bool ok = true;
    if (at_ < text_->size()) {
        if (depth >= kMaxDepth) {
            problemOffset = at_;
            problem = "nests deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        switch ((*text_)[at_]) {
        case '{': ok = Object(depth + 1); break;
        case '[': ok = Array(depth + 1); break;
        case '"': SkipString(); break;
        default: SkipScalar(); break;
        }
    }
    nodes_[node].end = static_cast<JsonNode>(nodes_.size());
    return ok;
}

bool JsonPositions::Object(int depth) {
    ++at_;  // {
    SkipBlanks();
    while (at_ < text_->size() && (*text_)[at_] != '}') {
        SkipString();
        SkipBlanks();
        ++at_;  // :
        SkipBlanks();
        if (!Value(depth)) {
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

bool JsonPositions::Array(int depth) {
    ++at_;  // [
    SkipBlanks();
    while (at_ < text_->size() && (*text_)[at_] != ']') {
        if (!Value(depth)) {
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

// The parser keeps one member per key, so an object whose text holds more
// keys than its parsed form has members holds a key twice. Up to the first
// repeated key the members stand in the text's order, so their values are
// checked first: a repeat inside them comes earlier in the text.
bool JsonPositions::KeysOf(const nlohmann::ordered_json& value, JsonNode node) {
    if (!value.is_structured()) {
        return true;
    }
    size_t children = 0;
    for (JsonNode child = FirstChild(node); child < nodes_[node].end; child = NextSibling(child)) {
        ++children;
    }
    const bool repeated = value.is_object() && children != value.size();
    std::string key;
    const size_t checked = repeated ? SecondKey(node, key) : children;
    JsonNode child = FirstChild(node);
    size_t ordinal = 0;
    for (auto member = value.begin(); member != value.end() && ordinal < checked; ++member, ++ordinal) {
        if (!KeysOf(*member, child)) {
            return false;
        }
        child = NextSibling(child);
    }
    if (repeated) {
        problemOffset = KeyOffset(child);
        problem = "the key \"" + key + "\" is given twice in one object";
        return false;
    }
    return true;
}

// The ordinal of the first member of `object` whose key an earlier member
// has, with that key.
size_t JsonPositions::SecondKey(JsonNode object, std::string& key) const {
    std::unordered_set<std::string> seen;
    size_t ordinal = 0;
    for (JsonNode child = FirstChild(object); child < nodes_[object].end; child = NextSibling(child), ++ordinal) {
        // The key as the parser decodes it, escapes and all.
        const size_t start = KeyOffset(child);
        size_t end = start + 1;
        while (end < text_->size() && (*text_)[end] != '"') {
            end += (*text_)[end] == '\\' ? 2 : 1;
        }
        const nlohmann::ordered_json decoded =
            nlohmann::ordered_json::parse(text_->substr(start, end + 1 - start), nullptr, false);
        key = decoded.is_string() ? decoded.get<std::string>() : std::string();
        if (!seen.insert(key).second) {
            return ordinal;
        }
    }
    return ordinal;
}
