#pragma once
// Who an instrument is: its resource name parsed, the alias a program may
// open it by, and what its attributes report of its maker and model.

#include <cstdint>
#include <string>

#include "sim/resource_name.h"

struct InstrumentIdentity {
    ResourceName name;      // the instrument's "resource", parsed; one that is no VISA name has
                            // interface type 0 and its text as written for canonical name
    std::string alias;      // empty: none
    uint16_t manfId = 0;
    uint16_t modelCode = 0;
    std::string manfName;   // at most 255 bytes
    std::string modelName;  // at most 255 bytes
    int16_t slot = -1;      // -1: unknown, as VI_ATTR_SLOT reports it
};
