/*
 * Translates between the simulator's event kinds and VISA's event types, and turns an event into a
 * session-table object whose attributes can be asked for. OpenEventContext stores the event in the
 * new object, and the attribute functions answer from there alone, without going back to the
 * instrument.
 */
#include "sim/event_contexts.h"

#include <cstring>
#include <memory>

namespace {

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
    case EventKind::ServiceRequest: return VI_EVENT_SERVICE_REQ;
    default: return 0;
    }
}

EventKind EventKindOf(ViEventType type) {
    switch (type) {
    case VI_EVENT_VXI_SIGP: return EventKind::Signal;
    case VI_EVENT_VXI_VME_INTR: return EventKind::Interrupt;
    case VI_EVENT_SERVICE_REQ: return EventKind::ServiceRequest;
    default: return EventKind::None;
    }
}

ViEvent OpenEventContext(ViSession owner, SimInstrument* instrument, const EventAction& event) {
    try {
        auto context = std::make_shared<SimSession>();
        context->kind = SimObjectKind::Event;
        context->parent = owner;
        context->instrument = instrument;
        context->event = event;
        return SimAddObject(std::move(context));
    } catch (...) {
        // Covers the allocation as well as SimAddObject: the caller gets VI_NULL instead of an
        // exception.
        return VI_NULL;
    }
}

ViStatus EventContextAttribute(const SimSession& context, ViAttr attribute, void* value) {
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    const EventAction& event = context.event;
    if (attribute == VI_ATTR_EVENT_TYPE) {
        return Answer<ViEventType>(value, EventTypeOf(event.kind));
    }
    if (event.kind == EventKind::Signal && attribute == VI_ATTR_SIGP_STATUS_ID) {
        // Keeps the low 16 bits: 0x12345 is answered as 0x2345.
        return Answer<ViUInt16>(value, static_cast<ViUInt16>(event.statusId));
    }
    if (event.kind == EventKind::Interrupt && attribute == VI_ATTR_INTR_STATUS_ID) {
        return Answer<ViUInt32>(value, event.statusId);
    }
    if (event.kind == EventKind::Interrupt && attribute == VI_ATTR_RECV_INTR_LEVEL) {
        return Answer<ViInt16>(value, static_cast<ViInt16>(event.level));
    }
    // Also the answer for an attribute of another kind, such as the interrupt level of a signal.
    return VI_ERROR_NSUP_ATTR;
}

ViStatus SetEventContextAttribute(const SimSession& context, ViAttr attribute) {
    // Eight bytes, room for the widest answer above. The read is run only to learn whether the
    // attribute exists, and its value is dropped.
    uint32_t scratch[2] = {};
    const ViStatus known = EventContextAttribute(context, attribute, scratch);
    return known == VI_SUCCESS ? VI_ERROR_ATTR_READONLY : known;
}
