#pragma once
// When each instrument next has an event due: at most one time per
// instrument, the earliest asked for, so that a rule met again and again
// while pending never grows the list. A time that turns out early (the rule
// was met again and now comes due later) costs one look at the instrument,
// which then asks for its new time. Pure: the timer thread holds the lock
// and reads the clock.

#include <cstdint>
#include <vector>

template <typename Key>
class DueTimes {
public:
    // Keeps the earlier of `dueUs` and the time already held for `key`.
    // True when the earliest time of all became earlier, so that a sleeping
    // timer must wake to wait for it instead.
    bool Schedule(Key key, uint64_t dueUs) {
        uint64_t earliest = 0;
        const bool hadEarliest = Earliest(earliest);
        bool found = false;
        for (Entry& entry : entries_) {
            if (entry.key == key) {
                found = true;
                if (dueUs >= entry.dueUs) {
                    return false;
                }
                entry.dueUs = dueUs;
            }
        }
        if (!found) {
            entries_.push_back({key, dueUs});
        }
        return !hadEarliest || dueUs < earliest;
    }

    bool Earliest(uint64_t& dueUs) const {
        bool found = false;
        for (const Entry& entry : entries_) {
            if (!found || entry.dueUs < dueUs) {
                dueUs = entry.dueUs;
                found = true;
            }
        }
        return found;
    }

    // Moves the keys due by `nowUs` into `due`, earliest first, and forgets them.
    void TakeDue(uint64_t nowUs, std::vector<Key>& due) {
        std::vector<Entry> taken;
        for (size_t i = 0; i < entries_.size();) {
            if (entries_[i].dueUs <= nowUs) {
                taken.push_back(entries_[i]);
                entries_[i] = entries_.back();
                entries_.pop_back();
            } else {
                ++i;
            }
        }
        for (size_t i = 1; i < taken.size(); ++i) {
            for (size_t j = i; j > 0 && taken[j].dueUs < taken[j - 1].dueUs; --j) {
                Entry swapped = taken[j];
                taken[j] = taken[j - 1];
                taken[j - 1] = swapped;
            }
        }
        for (const Entry& entry : taken) {
            due.push_back(entry.key);
        }
    }

    void Clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        Key key;
        uint64_t dueUs;
    };
    std::vector<Entry> entries_;
};
