#pragma once
// Where each value and each key of a JSON text stands, so that a refusal can
// name its line and column. The text must already have parsed as JSON; this
// pass only walks it. Places are named by JSON pointer ("/instruments/0/space").

#include <cstddef>
#include <map>
#include <string>

struct TextPlace {
    int line = 1;
    int column = 1;  // in characters, the first one 1
};

// The line and column of byte `offset` of `text`.
TextPlace PlaceOfOffset(const std::string& text, size_t offset);

class JsonPositions {
public:
    // Walks `text`. False when it nests deeper than the index follows or holds
    // a key twice in one object; `problemOffset` and `problem` say where and what.
    bool Index(const std::string& text);

    // The place of the value at `pointer`, or of its key; the start of the
    // text when the index does not know it.
    TextPlace ValueAt(const std::string& pointer) const;
    TextPlace KeyAt(const std::string& pointer) const;

    size_t problemOffset = 0;
    std::string problem;

private:
    bool Value(const std::string& pointer, int depth);
    bool Object(const std::string& pointer, int depth);
    bool Array(const std::string& pointer, int depth);
    void SkipBlanks();
    void SkipString();
    void SkipScalar();
    TextPlace PlaceOf(const std::map<std::string, size_t>& offsets, const std::string& pointer) const;

    const std::string* text_ = nullptr;
    size_t at_ = 0;
    std::map<std::string, size_t> values_;
    std::map<std::string, size_t> keys_;
};

// The JSON pointer of member `key` of the object at `pointer`, or of element `index`.
std::string PointerOfMember(const std::string& pointer, const std::string& key);
std::string PointerOfElement(const std::string& pointer, size_t index);
