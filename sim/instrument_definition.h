#pragma once
// What an instrument is made of: its registers, its memory and the rules that
// change registers over time. Filled from the instrument file; the register
// and memory models run it. Values are held in 64 bits, the widest register.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/memory_definition.h"
#include "sim/instrument_identity.h"
#include "sim/message_definition.h"

struct RegisterDefinition {
    std::string name;
    uint64_t address = 0;
    int width = 16;               // 8, 16, 32 or 64
    uint64_t reset = 0;           // value when the instrument is first opened
    uint64_t readOnly = 0;        // bits that a write leaves as they are
    uint64_t clearOnWrite = 0;    // bits that a written 1 clears and a written 0 leaves
    std::vector<uint64_t> reads;  // values that successive reads return, the last one again and again
};

// An event that a rule raises instead of changing a register: a VXI signal
// (its status word is 16 bits) or a VME interrupt at `level` 1 to 7 (its
// status/ID is 32 bits); or a message-based instrument's service request.
enum class EventKind { None, Signal, Interrupt, ServiceRequest };

struct EventAction {
    EventKind kind = EventKind::None;
    uint32_t statusId = 0;
    int level = 0;  // an interrupt's level; 0 for a signal
};

// When a write leaves (value & mask) == equals in register `trigger`, the bits
// of `set` become 1 and those of `clear` 0 in register `target`, `afterUs`
// microseconds after the write; or, when `event` has a kind, that event is
// raised then and no register changes. A rule whose "then" lists several
// actions is held as one rule per action.
// The longest delay of a rule: one day. A file that asks for more is refused.
constexpr uint64_t kMaxAfterUs = 86400ull * 1000000ull;

struct RuleDefinition {
    size_t trigger = 0;  // index into the instrument's registers
    uint64_t mask = 0;
    uint64_t equals = 0;
    size_t target = 0;
    uint64_t set = 0;
    uint64_t clear = 0;
    uint64_t afterUs = 0;  // at most kMaxAfterUs
    EventAction event;
};

struct InstrumentDefinition {
    std::string resource;
    int space = 1;  // 1 A16, 2 A24, 3 A32, 4 A64
    uint32_t timeoutMs = 2000;
    bool vendorMacro = false;
    InstrumentIdentity identity;
    std::vector<RegisterDefinition> registers;
    std::vector<RuleDefinition> rules;
    MemoryDefinition memory;
    bool messageBased = false;  // a GPIB, TCPIP, USB or ASRL instrument: `message` instead of registers
    MessageDefinition message;
};

// The mask of a register's `width` bits.
inline uint64_t WidthMask(int width) {
    return width >= 64 ? ~0ull : (1ull << width) - 1;
}
