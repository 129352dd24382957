// Session attributes: the table of session_attributes.cpp, read and set on
// the session's own values. Reading is never kept out by a lock; setting
// is, as any change of the session's accesses.

#include <cstdio>
#include <cstring>

#include "macro/visa_functions.h"
#include "sim/sim_attributes.h"
#include "sim/event_contexts.h"
#include "sim/access_records.h"
#include "sim/simulator.h"
#include "sim/visa_locks.h"
#include "visa/visa.h"

#ifndef VISASIM_NATIVE_MACRO
#define VISASIM_NATIVE_MACRO 0
#endif

namespace {

// Whether this file is the maker's, with the native macro function: a
// function rather than the bare macro in a condition, which compilers would
// call constant.
bool IsMakersLibrary() {
    return VISASIM_NATIVE_MACRO != 0;
}

// The context of a resource manager or instrument session.
AttributeContext ContextOf(SimSession& session) {
    AttributeContext context;
    context.makersLibrary = IsMakersLibrary();
    if (session.kind == SimObjectKind::Instrument) {
        const InstrumentDefinition& definition = session.instrument->definition;
        context.definition = &definition;
        context.name = &definition.identity.name;
        context.settings = &session.settings;
        context.timeoutMs = &session.timeoutMs;
        context.lockState = SimLockState(*session.instrument);
        context.managerSession = session.parent;
        context.window = session.access.View();
        context.message = session.message.get();
    }
    return context;
}

bool HasAttributes(const SimSession& session) {
    return session.kind == SimObjectKind::Manager || session.kind == SimObjectKind::Instrument;
}

// The simulator's own attributes of the bus errors; false for any other.
bool SimBusErrorAttribute(SimInstrument& instrument, ViAttr attribute, void* value) {
    const SimBusErrors errors = SimBusErrorsOf(instrument);
    const char* reason = errors.firstError == AccessError::NoRegister ? "no register"
                         : errors.firstError == AccessError::Width    ? "width"
                                                                      : "";
    switch (attribute) {
    case VISASIM_ATTR_BUS_ERRORS:
        std::memcpy(value, &errors.count, sizeof errors.count);
        return true;
    case VISASIM_ATTR_FIRST_BUS_ERROR_ADDRESS:
        std::memcpy(value, &errors.firstAddress, sizeof errors.firstAddress);
        return true;
    case VISASIM_ATTR_FIRST_BUS_ERROR_OP:
        std::snprintf(static_cast<char*>(value), 256, "%s", errors.firstOp);
        return true;
    case VISASIM_ATTR_FIRST_BUS_ERROR_REASON:
        std::snprintf(static_cast<char*>(value), 256, "%s", reason);
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viGetAttribute(ViObject vi, ViAttr attribute, void* value) {
    const std::shared_ptr<SimSession> session = SimSessionOf(vi);
    if (session == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    if (session->kind == SimObjectKind::Event) {
        return EventContextAttribute(*session, attribute, value);
    }
    if (session->kind == SimObjectKind::Instrument && SimBusErrorAttribute(*session->instrument, attribute, value)) {
        return VI_SUCCESS;
    }
    // Find lists answer none.
    if (!HasAttributes(*session)) {
        return VI_ERROR_NSUP_ATTR;
    }
    return GetSessionAttribute(ContextOf(*session), attribute, value);
}

ViStatus _VI_FUNC viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) {
    const std::shared_ptr<SimSession> session = SimSessionOf(vi);
    if (session == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    if (session->kind == SimObjectKind::Event) {
        return SetEventContextAttribute(*session, attribute);
    }
    if (!HasAttributes(*session)) {
        return VI_ERROR_NSUP_ATTR;
    }
    if (session->kind == SimObjectKind::Instrument) {
        const ViStatus locked = SimCheckAccess(vi, *session->instrument, "viSetAttribute");
        if (locked != VI_SUCCESS) {
            return locked;
        }
    }
    AttributeContext context = ContextOf(*session);
    const ViStatus status = SetSessionAttribute(context, attribute, value);
    if (status == VI_SUCCESS && session->kind == SimObjectKind::Instrument) {
        SimAccessRecords().Sync(vi, session->settings);
    }
    return status;
}

}  // extern "C"
