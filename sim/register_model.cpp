#include "sim/register_model.h"

#include <algorithm>

RegisterModel::RegisterModel(const InstrumentSpec& spec) : spec_(spec) {
    const size_t count = spec.registers.size();
    values_.resize(count);
    readsTaken_.assign(count, 0);
    byAddress_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        values_[i] = spec.registers[i].reset;
        byAddress_[i] = i;
    }
    std::sort(byAddress_.begin(), byAddress_.end(), [&spec](size_t a, size_t b) {
        return spec.registers[a].address < spec.registers[b].address;
    });
    pending_.reserve(spec.rules.size());
}

bool RegisterModel::Find(uint64_t address, int width, AccessResult& result) const {
    const auto found = std::lower_bound(byAddress_.begin(), byAddress_.end(), address,
                                        [this](size_t index, uint64_t wanted) {
                                            return spec_.registers[index].address < wanted;
                                        });
    result.value = WidthMask(width);
    if (found == byAddress_.end() || spec_.registers[*found].address != address) {
        result.error = AccessError::NoRegister;
        return false;
    }
    result.registerIndex = static_cast<int>(*found);
    if (spec_.registers[*found].width != width) {
        result.error = AccessError::Width;
        return false;
    }
    return true;
}

AccessResult RegisterModel::Read(uint64_t address, int width, uint64_t nowUs) {
    ApplyDueRules(nowUs);
    AccessResult result;
    if (!Find(address, width, result)) {
        return result;
    }
    const size_t index = static_cast<size_t>(result.registerIndex);
    const std::vector<uint32_t>& reads = spec_.registers[index].reads;
    if (reads.empty()) {
        result.value = values_[index];
    } else if (readsTaken_[index] < reads.size()) {
        result.value = reads[readsTaken_[index]++];
    } else {
        result.value = reads.back();
    }
    return result;
}

AccessResult RegisterModel::Write(uint64_t address, int width, uint32_t value, uint64_t nowUs) {
    ApplyDueRules(nowUs);
    AccessResult result;
    if (!Find(address, width, result)) {
        return result;
    }
    const size_t index = static_cast<size_t>(result.registerIndex);
    const RegisterSpec& reg = spec_.registers[index];
    const uint32_t old = values_[index];
    const uint32_t kept = old & reg.readOnly;
    const uint32_t clearable = ~reg.readOnly & reg.clearOnWrite;
    const uint32_t writable = ~reg.readOnly & ~reg.clearOnWrite;
    values_[index] = (kept | (old & clearable & ~value) | (value & writable)) & WidthMask(width);
    result.value = values_[index];
    Trigger(index, nowUs);
    return result;
}

// A rule whose condition the write met comes due `afterUs` later; met again
// while it is pending, it comes due `afterUs` after the latest write, as a
// command given anew restarts on an instrument.
void RegisterModel::Trigger(size_t written, uint64_t nowUs) {
    for (size_t r = 0; r < spec_.rules.size(); ++r) {
        const RuleSpec& rule = spec_.rules[r];
        if (rule.trigger != written || (values_[written] & rule.mask) != rule.equals) {
            continue;
        }
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [r](const PendingRule& p) { return p.rule == r; }),
                       pending_.end());
        if (rule.afterUs == 0) {
            Apply(rule);
        } else {
            pending_.push_back({r, nowUs + rule.afterUs});
        }
    }
}

void RegisterModel::ApplyDueRules(uint64_t nowUs) {
    if (pending_.empty()) {
        return;
    }
    // In the order they come due, so that a later rule wins over an earlier one.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PendingRule& a, const PendingRule& b) { return a.dueUs < b.dueUs; });
    size_t applied = 0;
    while (applied < pending_.size() && pending_[applied].dueUs <= nowUs) {
        Apply(spec_.rules[pending_[applied].rule]);
        ++applied;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
}

void RegisterModel::Apply(const RuleSpec& rule) {
    uint32_t& value = values_[rule.target];
    value = (value | rule.set) & ~rule.clear;
}
