#pragma once
// The event contexts that viWaitOnEvent returns and a handler receives: VISA
// objects of their own, answering the event's attributes, closed with
// viClose (a handler's by the simulator once the handlers return). Their
// numbers are drawn from a range of their own and not given out again until
// the counter has gone round a billion numbers, so that a context closed
// twice, or used after its close, is refused and never reaches another.

#include <cstdint>

#include "sim/instrument_definition.h"
#include "visa/visa.h"

// The event type VISA names for `kind`, and the reverse: None for a type
// that the simulator does not raise.
ViEventType EventTypeOf(EventKind kind);
EventKind EventKindOf(ViEventType type);

// A new context of `owner`'s; 0 when there is no memory for one.
ViEvent OpenEventContext(ViSession owner, const EventAction& event);
bool IsEventContextNumber(ViObject object);
// False for a number that is no open context.
bool CloseEventContext(ViObject context);
// Closes every context of a session that is being closed.
void CloseEventContextsOf(ViSession owner);

// VI_ATTR_EVENT_TYPE and the event's status attributes, each in its type's
// width. VI_ERROR_INV_OBJECT for a number that is no open context,
// VI_ERROR_NSUP_ATTR for another attribute.
ViStatus EventContextAttribute(ViObject context, ViAttr attribute, void* value);
// The attributes of a context are read-only.
ViStatus SetEventContextAttribute(ViObject context, ViAttr attribute);
