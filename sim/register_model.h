#pragma once
// The registers of one instrument and what reads and writes do to them. It
// knows nothing of files, sessions or clocks: the time of an access is given
// to it in microseconds.

#include <cstdint>
#include <vector>

#include "sim/instrument_spec.h"

enum class AccessError {
    None,
    NoRegister,  // no register at the address
    Width,       // a register there, of another width
};

struct AccessResult {
    AccessError error = AccessError::None;
    int registerIndex = -1;  // the register reached, -1 when none
    uint32_t value = 0;      // read: the value (all ones on a bus error); write: the register's value after it
};

class RegisterModel {
public:
    // Every register starts at its reset value. `spec` must outlive the model.
    explicit RegisterModel(const InstrumentSpec& spec);

    AccessResult Read(uint64_t address, int width, uint64_t nowUs);
    AccessResult Write(uint64_t address, int width, uint32_t value, uint64_t nowUs);

    // The value a register holds, without reading it (a read may take the
    // next value of its sequence instead).
    uint32_t Held(size_t index) const { return values_[index]; }

private:
    struct PendingRule {
        size_t rule;
        uint64_t dueUs;
    };

    // Finds the register for an access; fills `result` with a bus error when
    // there is none of that width.
    bool Find(uint64_t address, int width, AccessResult& result) const;
    void ApplyDueRules(uint64_t nowUs);
    void Apply(const RuleSpec& rule);
    void Trigger(size_t written, uint64_t nowUs);

    const InstrumentSpec& spec_;
    std::vector<uint32_t> values_;
    std::vector<size_t> readsTaken_;  // per register: values of its sequence returned so far
    std::vector<size_t> byAddress_;   // register indices sorted by address
    std::vector<PendingRule> pending_;  // at most one per rule
};
