#pragma once
// Parses a JSON text into nlohmann's document without letting an exception
// out: a text that does not parse, a number that no double can hold
// ("1e400") and nesting deeper than kMaxJsonDepth levels come back with the
// byte at which the parser stopped and its message, so that the reader can
// name the line and column. The depth is bounded while the document is
// built: the document copies a member's value when its object grows, and a
// copy of a value nested without bound would exhaust the stack.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

// Deeper than any file of this product needs.
constexpr int kMaxJsonDepth = 64;

struct JsonRefusal {
    size_t offset = 0;    // of the first byte of the token that was refused
    std::string message;  // "syntax error while parsing value - invalid literal; last read: 'tru'"
    bool tooDeep = false;  // the text parses as far as it was read, but nests too deep
};

// False with `refusal` filled when `text` is no JSON document.
bool ParseJsonDocument(const std::string& text, nlohmann::ordered_json& document, JsonRefusal& refusal);
