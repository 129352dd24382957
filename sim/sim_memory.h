#pragma once
// An instrument's memory blocks while the simulator runs them.

#include <memory>
#include <string>
#include <vector>

#include "sim/memory_model.h"

struct SimMemory {
    std::unique_ptr<MemoryModel> model;     // made with the register model when first opened
    std::vector<std::string> quotedBlocks;  // the blocks' names as JSON texts; only when the trace is on
};
