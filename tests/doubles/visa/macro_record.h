#pragma once
// Building macro records in tests, the demo and the benchmark.

#include "macro/macroext.h"

inline MacroOp Op(uint16_t opcode, uint64_t address = 0, uint32_t data = 0, uint32_t data2 = 0) {
    MacroOp op = {};
    op.opcode = opcode;
    op.address = address;
    op.data = data;
    op.data2 = data2;
    return op;
}
