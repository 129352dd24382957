#pragma once
// The handlers installed on one session, per event kind, each a function and
// the user's value that goes with it. The most recent comes first when an
// event is handled, as VISA calls them. A template over the function's type,
// so that this list knows nothing of VISA and its tests use plain functions.

#include <cstddef>
#include <vector>

#include "sim/event_queue.h"

template <typename Function>
class HandlerList {
public:
    struct Entry {
        Function function;
        void* user;
    };

    void Install(EventKind kind, Function function, void* user) { entries_[Index(kind)].push_back({function, user}); }

    // Removes every entry of `kind` with this function and value; a null
    // function removes every entry of `kind`. False when nothing matched a
    // named function (a null one is never refused).
    bool Uninstall(EventKind kind, Function function, void* user) {
        std::vector<Entry>& entries = entries_[Index(kind)];
        if (function == nullptr) {
            entries.clear();
            return true;
        }
        const size_t before = entries.size();
        for (size_t i = entries.size(); i-- > 0;) {
            if (entries[i].function == function && entries[i].user == user) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        return entries.size() != before;
    }

    bool Installed(EventKind kind) const { return !entries_[Index(kind)].empty(); }

    // The handlers of `kind` in the order they are called: the most recent first.
    std::vector<Entry> CallOrder(EventKind kind) const {
        const std::vector<Entry>& entries = entries_[Index(kind)];
        return std::vector<Entry>(entries.rbegin(), entries.rend());
    }

private:
    static size_t Index(EventKind kind) { return kind == EventKind::Interrupt ? 1 : 0; }

    std::vector<Entry> entries_[2];
};
