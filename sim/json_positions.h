#pragma once
// Where each value and each key of a JSON text stands, so that a refusal can
// name its line and column. The text must already have parsed as JSON; this
// pass only walks it.
//
// Values are numbered in the order they appear in the text (the whole
// document is node 0), and the index keeps two numbers per value: where it
// starts, and the number of the first value after it and everything inside
// it. So a child is reached from its parent without a name or a path ever
// being built: the first child follows its parent, the next one starts
// where the previous one's subtree ends. A member's key is found from its
// value when a refusal names it.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct TextPlace {
    int line = 1;
    int column = 1;  // in characters, the first one 1
};

// The line and column of byte `offset` of `text`.
TextPlace PlaceOfOffset(const std::string& text, size_t offset);

// A value's number in the index.
using JsonNode = uint32_t;

class JsonPositions {
public:
    static constexpr JsonNode kDocument = 0;

    // Walks `text`, whose parsed form is `document`. False when it nests
    // deeper than the index follows, or when an object holds a key twice
    // (the parser keeps one of them silently); `problemOffset` and
    // `problem` say where and what.
    bool Index(const std::string& text, const nlohmann::ordered_json& document);

    // The first value inside an array or object (its first element, or the
    // value of its first member), and the value after `node` in the same
    // array or object. Only for nodes that have one: an array or object of
    // n values has n children.
    JsonNode FirstChild(JsonNode node) const { return node + 1; }
    JsonNode NextSibling(JsonNode node) const { return nodes_[node].end; }
    // The value of member `ordinal` (0 for the first) of the object at `node`.
    JsonNode Child(JsonNode node, size_t ordinal) const;

    // The place of the value, or of the key of a member; the start of the
    // text for a node the index does not hold.
    TextPlace ValueAt(JsonNode node) const;
    TextPlace KeyAt(JsonNode node) const;

    size_t problemOffset = 0;
    std::string problem;

private:
    struct Node {
        uint32_t value;  // offset of the value's first byte
        JsonNode end;    // the node after this one and everything in it
    };

    bool Value(int depth);
    bool Object(int depth);
    bool Array(int depth);
    void SkipBlanks();
    void SkipString();
    void SkipScalar();
    bool KeysOf(const nlohmann::ordered_json& value, JsonNode node);
    size_t KeyOffset(JsonNode member) const;
    size_t SecondKey(JsonNode object, std::string& key) const;
    TextPlace PlaceAt(JsonNode node, bool key) const;

    const std::string* text_ = nullptr;
    size_t at_ = 0;
    std::vector<Node> nodes_;
};
