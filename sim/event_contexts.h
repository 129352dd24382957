#pragma once
// The event contexts that viWaitOnEvent returns and a handler receives:
// objects of the session table, opened from their session (so closing the
// session closes them), answering the event's attributes, and closed with
// viClose (a handler's by the simulator once the handlers return).

#include "sim/instrument_definition.h"
#include "sim/simulator.h"
#include "visa/visa.h"

// The event type VISA names for `kind`, and the reverse: None for a type
// that the simulator does not raise.
ViEventType EventTypeOf(EventKind kind);
EventKind EventKindOf(ViEventType type);

// A new context of `owner`'s; 0 when none can be made (no memory, no number
// left, or the owner closed meanwhile).
ViEvent OpenEventContext(ViSession owner, SimInstrument* instrument, const EventAction& event);

// VI_ATTR_EVENT_TYPE and the event's status attributes, each in its type's
// width; VI_ERROR_NSUP_ATTR for another attribute.
ViStatus EventContextAttribute(const SimSession& context, ViAttr attribute, void* value);
// The attributes of a context are read-only.
ViStatus SetEventContextAttribute(const SimSession& context, ViAttr attribute);
