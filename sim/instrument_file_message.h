#pragma once
// The instrument file's keys of a message-based instrument (one whose
// resource is GPIB, TCPIP, USB or ASRL): "termination", "dialogues",
// "properties", "errors", "reads" and "blocks". The file's reader calls this
// for each instrument and places a refusal at the value (or key) it names.

#include <nlohmann/json.hpp>
#include <string>

#include "sim/json_positions.h"
#include "sim/message_definition.h"
#include "sim/resource_name.h"

// The keys above, which an instrument object may hold.
extern const char* const kMessageInstrumentKeys[6];

struct MessageFileRefusal {
    JsonNode node = 0;   // the value the refusal is about
    bool atKey = false;  // at its key rather than at the value
    std::string message;
};

// Whether an instrument of this resource talks in messages rather than
// registers.
bool IsMessageResource(const ResourceName& name);

// The GPIB and TCPIP address fields of a parsed resource name.
MessageAddress AddressOf(const ResourceName& name);

// Reads the message keys of the instrument object at `node`. A
// register-based instrument (`messageBased` false) may hold none of them, and
// a message-based one no registers or rules. False with `refusal` filled
// when the keys are not allowed.
bool ReadMessageKeys(const nlohmann::ordered_json& instrument, JsonNode node, const JsonPositions& positions,
                     bool messageBased, MessageDefinition& message, MessageFileRefusal& refusal);
