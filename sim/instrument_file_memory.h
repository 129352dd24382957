#pragma once
// The instrument file's memory keys: an instrument's "byteOrder" ("big" or
// "little") and its "memory" blocks
//   {"name": "SAMPLES", "address": "0x200000", "size": 1024, "fill": 0, "readOnly": false}
// each within the instrument's space, at most kMaxBlockBytes, overlapping no
// other block and no register. The instrument file's reader calls it once
// per instrument, after the registers.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/instrument_definition.h"
#include "sim/json_positions.h"

struct PlacedJson {
    const nlohmann::ordered_json* json;  // an instrument object
    JsonNode node;                       // its node in `positions`
};

struct MemoryKeysRefusal {
    TextPlace place;
    std::string message;
};

// Fills `definition.memory` from the instrument at `instrument`, whose
// registers and space `definition` already holds, with the node of each
// register's address in `registerAddresses`. `fileBytes` counts the bytes of
// every block of the file so far, against kMaxMemoryBytes.
bool ReadMemoryKeys(const PlacedJson& instrument, const JsonPositions& positions,
                    const std::vector<JsonNode>& registerAddresses, InstrumentDefinition& definition,
                    uint64_t& fileBytes, MemoryKeysRefusal& refusal);

// Decimal or "0x" hexadecimal text of an unsigned 64-bit number.
bool ParseUnsignedText(const std::string& text, uint64_t& value);
