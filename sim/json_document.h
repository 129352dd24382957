#pragma once
// Parses a JSON text into nlohmann's document without letting an exception
// out: a text that does not parse, and a number that no double can hold
// ("1e400"), come back with the byte at which the parser stopped and its
// message, so that the reader can name the line and column.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

struct JsonRefusal {
    size_t offset = 0;    // of the first byte of the token that was refused
    std::string message;  // "syntax error while parsing value - invalid literal; last read: 'tru'"
};

// False with `refusal` filled when `text` is no JSON document.
bool ParseJsonDocument(const std::string& text, nlohmann::ordered_json& document, JsonRefusal& refusal);
