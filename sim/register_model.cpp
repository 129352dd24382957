/*
 * Simulates a bank of registers whose writes can set off rules, at once or after a delay. Read and
 * Write first apply the rules that have come due, then look up the address, so an access sees the
 * registers as they stand at its time. A write then checks the rules it triggers; a delayed one
 * waits in the pending list until an access or Advance finds it due. A rule either changes a
 * register or adds an event to the raised list, which the caller empties. Nothing here locks, so
 * callers on several threads must take turns.
 */
#include "sim/register_model.h"

#include <algorithm>

namespace {

// `nowUs` + `afterUs`, held at the clock's end rather than wrapped round to a
// time long past: a rule due beyond the end of time never applies.
uint64_t DueAt(uint64_t nowUs, uint64_t afterUs) {
    // The test subtracts because the sum could wrap: with `nowUs` 5 below the maximum and
    // `afterUs` 10, 10 > 5 gives UINT64_MAX.
    return afterUs > UINT64_MAX - nowUs ? UINT64_MAX : nowUs + afterUs;
}

}  // namespace

RegisterModel::RegisterModel(const InstrumentDefinition& definition) : definition_(definition) {
    const size_t count = definition.registers.size();
    values_.resize(count);
    readsTaken_.assign(count, 0);
    byAddress_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        values_[i] = definition.registers[i].reset;
        byAddress_[i] = i;
    }
    // Sorts indices, not registers, since rules, values and callers refer to registers by their
    // place in the definition.
    std::sort(byAddress_.begin(), byAddress_.end(), [&definition](size_t a, size_t b) {
        return definition.registers[a].address < definition.registers[b].address;
    });
    // Trigger removes a rule's old entry before adding a new one, so this capacity is enough and
    // later writes need not allocate.
    pending_.reserve(definition.rules.size());
}

// Only a register's exact start address finds it; an address inside one gives NoRegister. On a
// width error `registerIndex` still names the register that was reached.
bool RegisterModel::Find(uint64_t address, int width, AccessResult& result) const {
    const auto found = std::lower_bound(byAddress_.begin(), byAddress_.end(), address,
                                        [this](size_t index, uint64_t wanted) {
                                            return definition_.registers[index].address < wanted;
                                        });
    // Set up front as the answer to a bus error; Read and Write replace it on success.
    result.value = WidthMask(width);
    if (found == byAddress_.end() || definition_.registers[*found].address != address) {
        result.error = AccessError::NoRegister;
        return false;
    }
    result.registerIndex = static_cast<int>(*found);
    if (definition_.registers[*found].width != width) {
        result.error = AccessError::Width;
        return false;
    }
    return true;
}

AccessResult RegisterModel::Read(uint64_t address, int width, AccessTime& time) {
    ApplyDueRules(time);
    AccessResult result;
    if (!Find(address, width, result)) {
        return result;
    }
    result.value = ReadAgain(static_cast<size_t>(result.registerIndex));
    return result;
}

// Applies no due rules, which is left to the caller. With `reads` of 1, 2 the results are 1, 2, 2
// and so on; such a register never shows its held value here, though writes and rules still change
// it.
uint64_t RegisterModel::ReadAgain(size_t index) {
    const std::vector<uint64_t>& reads = definition_.registers[index].reads;
    if (reads.empty()) {
        return values_[index];
    }
    if (readsTaken_[index] < reads.size()) {
        return reads[readsTaken_[index]++];
    }
    return reads.back();
}

AccessResult RegisterModel::Write(uint64_t address, int width, uint64_t value, AccessTime& time) {
    ApplyDueRules(time);
    AccessResult result;
    if (!Find(address, width, result)) {
        return result;
    }
    const size_t index = static_cast<size_t>(result.registerIndex);
    const RegisterDefinition& reg = definition_.registers[index];
    const uint64_t old = values_[index];
    // Each bit falls in one of three groups, and read-only wins over clear-on-write. With readOnly
    // 0xF0, clearOnWrite 0x0C, an old value of 0xAF and 0x05 written, 0xA0 is kept, 0x08 survives
    // because no 1 was written to it, and 0x01 is stored: 0xA9.
    const uint64_t kept = old & reg.readOnly;
    const uint64_t clearable = ~reg.readOnly & reg.clearOnWrite;
    const uint64_t writable = ~reg.readOnly & ~reg.clearOnWrite;
    values_[index] = (kept | (old & clearable & ~value) | (value & writable)) & WidthMask(width);
    // Taken before the rules run, so the change of an immediate rule does not show in it.
    result.value = values_[index];
    Trigger(index, time);
    return result;
}

// A rule whose condition the write met comes due `afterUs` later; met again
// while it is pending, it comes due `afterUs` after the latest write, as a
// command given anew restarts on an instrument.
void RegisterModel::Trigger(size_t written, AccessTime& time) {
    for (size_t r = 0; r < definition_.rules.size(); ++r) {
        const RuleDefinition& rule = definition_.rules[r];
        // Compares the value now held, not the one written. It is read afresh for each rule, so an
        // immediate rule that changes this register affects the rules after it.
        if (rule.trigger != written || (values_[written] & rule.mask) != rule.equals) {
            continue;
        }
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [r](const PendingRule& p) { return p.rule == r; }),
                       pending_.end());
        if (rule.afterUs == 0) {
            Apply(rule);
        } else {
            // A write at 100 us with a delay of 50 comes due at 150; a second one at 120 moves
            // that to 170.
            pending_.push_back({r, DueAt(time.Microseconds(), rule.afterUs)});
        }
    }
}

void RegisterModel::ApplyDueRules(AccessTime& time) {
    if (pending_.empty()) {
        return;
    }
    const uint64_t nowUs = time.Microseconds();
    // In the order they come due, so that a later rule wins over an earlier one.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PendingRule& a, const PendingRule& b) { return a.dueUs < b.dueUs; });
    // Apply never touches the pending list, so it can be walked here and its applied front erased
    // in one go. Rules due at the same time keep the order they were added in.
    size_t applied = 0;
    while (applied < pending_.size() && pending_[applied].dueUs <= nowUs) {
        Apply(definition_.rules[pending_[applied].rule]);
        ++applied;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
}

// Does not call Trigger, so a rule's change to a register sets off no further rules.
void RegisterModel::Apply(const RuleDefinition& rule) {
    if (rule.event.kind != EventKind::None) {
        raised_.push_back(rule.event);
        return;
    }
    uint64_t& value = values_[rule.target];
    // Clearing comes last, so a bit in both masks ends up 0: value 1, set 6 and clear 2 give 5.
    value = (value | rule.set) & ~rule.clear;
}

void RegisterModel::TakeRaised(std::vector<EventAction>& events) {
    events.insert(events.end(), raised_.begin(), raised_.end());
    raised_.clear();
}

bool RegisterModel::NextEventDue(uint64_t& dueUs) const {
    bool found = false;
    for (const PendingRule& pending : pending_) {
        // The list may be unsorted after a write, so all of it is searched. Rules without an event
        // are passed over, as their effect can wait for the next access. `found` is tested first
        // because the caller's `dueUs` may hold nothing yet.
        if (definition_.rules[pending.rule].event.kind != EventKind::None && (!found || pending.dueUs < dueUs)) {
            dueUs = pending.dueUs;
            found = true;
        }
    }
    return found;
}
