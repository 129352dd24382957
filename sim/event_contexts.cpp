#include "sim/event_contexts.h"

#include <windows.h>

#include <cstring>
#include <unordered_map>

namespace {

constexpr ViObject kFirstContext = 0x40000000u;
constexpr ViObject kLastContext = 0x7FFFFFFFu;

struct Context {
    ViSession owner;
    EventAction event;
};

SRWLOCK g_lock = SRWLOCK_INIT;
// Made on first use and kept for the process's life: its memory goes with
// the process, so that nothing is freed under the loader lock.
std::unordered_map<ViObject, Context>* g_contexts = nullptr;
ViObject g_next = kFirstContext;

template <typename T>
ViStatus Answer(void* value, T answer) {
    std::memcpy(value, &answer, sizeof answer);
    return VI_SUCCESS;
}

}  // namespace

ViEventType EventTypeOf(EventKind kind) {
    switch (kind) {
    case EventKind::Signal: return VI_EVENT_VXI_SIGP;
    case EventKind::Interrupt: return VI_EVENT_VXI_VME_INTR;
    default: return 0;
    }
}

EventKind EventKindOf(ViEventType type) {
    switch (type) {
    case VI_EVENT_VXI_SIGP: return EventKind::Signal;
    case VI_EVENT_VXI_VME_INTR: return EventKind::Interrupt;
    default: return EventKind::None;
    }
}

bool IsEventContextNumber(ViObject object) {
    return object >= kFirstContext && object <= kLastContext;
}

ViEvent OpenEventContext(ViSession owner, const EventAction& event) {
    AcquireSRWLockExclusive(&g_lock);
    ViEvent opened = 0;
    try {
        if (g_contexts == nullptr) {
            g_contexts = new std::unordered_map<ViObject, Context>();
        }
        // A number still open when the counter comes round again is passed over.
        while (g_contexts->count(g_next) != 0) {
            g_next = g_next == kLastContext ? kFirstContext : g_next + 1;
        }
        g_contexts->emplace(g_next, Context{owner, event});
        opened = g_next;
        g_next = g_next == kLastContext ? kFirstContext : g_next + 1;
    } catch (...) {
        opened = 0;
    }
    ReleaseSRWLockExclusive(&g_lock);
    return opened;
}

bool CloseEventContext(ViObject context) {
    AcquireSRWLockExclusive(&g_lock);
    const bool closed = g_contexts != nullptr && g_contexts->erase(context) != 0;
    ReleaseSRWLockExclusive(&g_lock);
    return closed;
}

void CloseEventContextsOf(ViSession owner) {
    AcquireSRWLockExclusive(&g_lock);
    if (g_contexts != nullptr) {
        for (auto it = g_contexts->begin(); it != g_contexts->end();) {
            it = it->second.owner == owner ? g_contexts->erase(it) : std::next(it);
        }
    }
    ReleaseSRWLockExclusive(&g_lock);
}

ViStatus EventContextAttribute(ViObject context, ViAttr attribute, void* value) {
    AcquireSRWLockShared(&g_lock);
    bool open = false;
    EventAction event;
    if (g_contexts != nullptr) {
        const auto found = g_contexts->find(context);
        if (found != g_contexts->end()) {
            open = true;
            event = found->second.event;
        }
    }
    ReleaseSRWLockShared(&g_lock);
    if (!open) {
        return VI_ERROR_INV_OBJECT;
    }
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    if (attribute == VI_ATTR_EVENT_TYPE) {
        return Answer<ViEventType>(value, EventTypeOf(event.kind));
    }
    if (event.kind == EventKind::Signal && attribute == VI_ATTR_SIGP_STATUS_ID) {
        return Answer<ViUInt16>(value, static_cast<ViUInt16>(event.statusId));
    }
    if (event.kind == EventKind::Interrupt && attribute == VI_ATTR_INTR_STATUS_ID) {
        return Answer<ViUInt32>(value, event.statusId);
    }
    if (event.kind == EventKind::Interrupt && attribute == VI_ATTR_RECV_INTR_LEVEL) {
        return Answer<ViInt16>(value, static_cast<ViInt16>(event.level));
    }
    return VI_ERROR_NSUP_ATTR;
}

ViStatus SetEventContextAttribute(ViObject context, ViAttr attribute) {
    uint32_t scratch[2] = {};
    const ViStatus known = EventContextAttribute(context, attribute, scratch);
    return known == VI_SUCCESS ? VI_ERROR_ATTR_READONLY : known;
}
