#pragma once
// The registers of one instrument and what reads and writes do to them. It
// knows nothing of files, sessions or clocks: it asks the access for its
// time, in microseconds, only when a rule needs it.

#include <cstdint>
#include <vector>

#include "sim/instrument_definition.h"

enum class AccessError {
    None,
    NoRegister,  // no register at the address
    Width,       // a register there, of another width
};

struct AccessResult {
    AccessError error = AccessError::None;
    int registerIndex = -1;  // the register reached, -1 when none
    uint64_t value = 0;      // read: the value (all ones on a bus error); write: the register's value after it
};

// The time of one access. The model asks for it only while a rule is pending
// or when a write starts one, so that most accesses never read a clock.
class AccessTime {
public:
    virtual uint64_t Microseconds() = 0;

protected:
    ~AccessTime() = default;
};

class RegisterModel {
public:
    // Every register starts at its reset value. `definition` must outlive the model.
    explicit RegisterModel(const InstrumentDefinition& definition);

    AccessResult Read(uint64_t address, int width, AccessTime& time);
    AccessResult Write(uint64_t address, int width, uint64_t value, AccessTime& time);

    // The value a register holds, without reading it (a read may take the
    // next value of its sequence instead).
    uint64_t Held(size_t index) const { return values_[index]; }
    // What a read of register `index` returns next, as Read() would at the
    // time of a read that found it just before: a move that reads one
    // register again and again finds it once.
    uint64_t ReadAgain(size_t index);

    // Events: a rule that raises one adds it to a list that the caller takes
    // after each access, and a pending one says when it comes due, so that a
    // timer can raise it then without waiting for the next access.
    void Advance(AccessTime& time) { ApplyDueRules(time); }
    bool HasRaised() const { return !raised_.empty(); }
    bool HasPending() const { return !pending_.empty(); }
    // Moves the raised events, in the order they came due, into `events`.
    void TakeRaised(std::vector<EventAction>& events);
    // The earliest time a pending event comes due; false when none is pending.
    bool NextEventDue(uint64_t& dueUs) const;

private:
    struct PendingRule {
        size_t rule;
        uint64_t dueUs;
    };

    // Finds the register for an access; fills `result` with a bus error when
    // there is none of that width.
    bool Find(uint64_t address, int width, AccessResult& result) const;
    void ApplyDueRules(AccessTime& time);
    void Apply(const RuleDefinition& rule);
    void Trigger(size_t written, AccessTime& time);

    const InstrumentDefinition& definition_;
    std::vector<uint64_t> values_;
    std::vector<size_t> readsTaken_;  // per register: values of its sequence returned so far
    std::vector<size_t> byAddress_;   // register indices sorted by address
    std::vector<PendingRule> pending_;  // at most one per rule
    std::vector<EventAction> raised_;   // raised and not yet taken
};
