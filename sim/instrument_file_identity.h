#pragma once
// The instrument file's keys that say who an instrument is: its resource
// name (which must be a register-based INSTR resource), "alias", "manfId",
// "modelCode", "manfName", "modelName" and "slot". The file's reader calls
// this for each instrument and places a refusal at the member it names.

#include <string>

#include <nlohmann/json.hpp>

#include "sim/instrument_identity.h"

struct IdentityRefusal {
    const char* key = "resource";  // the member the refusal is about
    std::string message;
};

// False with `refusal` filled when a key's value is not allowed.
bool ReadInstrumentIdentity(const nlohmann::ordered_json& instrument, const std::string& resource,
                            InstrumentIdentity& identity, IdentityRefusal& refusal);

// Whether `name` (a resource name in any case and form, or an alias in any
// case) names the instrument of `identity`. `parsed` is `name` parsed, or
// null when it is no resource name.
bool IdentityAnswersTo(const InstrumentIdentity& identity, const std::string& name, const ResourceName* parsed);
