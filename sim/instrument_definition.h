#pragma once
// What an instrument is made of: its registers and the rules that change them
// over time. Filled from the instrument file; the register model runs it.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/instrument_identity.h"
#include "sim/message_definition.h"

struct RegisterDefinition {
    std::string name;
    uint64_t address = 0;
    int width = 16;               // 8, 16 or 32
    uint32_t reset = 0;           // value when the instrument is first opened
    uint32_t readOnly = 0;        // bits that a write leaves as they are
    uint32_t clearOnWrite = 0;    // bits that a written 1 clears and a written 0 leaves
    std::vector<uint32_t> reads;  // values that successive reads return, the last one again and again
};

// When a write leaves (value & mask) == equals in register `trigger`, the bits
// of `set` become 1 and those of `clear` 0 in register `target`, `afterUs`
// microseconds after the write.
// The longest delay of a rule: one day. A file that asks for more is refused.
constexpr uint64_t kMaxAfterUs = 86400ull * 1000000ull;

struct RuleDefinition {
    size_t trigger = 0;  // index into the instrument's registers
    uint32_t mask = 0;
    uint32_t equals = 0;
    size_t target = 0;
    uint32_t set = 0;
    uint32_t clear = 0;
    uint64_t afterUs = 0;  // at most kMaxAfterUs
};

struct InstrumentDefinition {
    std::string resource;
    int space = 1;  // 1 A16, 2 A24, 3 A32
    uint32_t timeoutMs = 2000;
    bool vendorMacro = false;
    InstrumentIdentity identity;
    std::vector<RegisterDefinition> registers;
    std::vector<RuleDefinition> rules;
    bool messageBased = false;  // a GPIB, TCPIP, USB or ASRL instrument: `message` instead of registers
    MessageDefinition message;
};

// The mask of a register's `width` bits.
inline uint32_t WidthMask(int width) {
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}
