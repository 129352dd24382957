// Session attributes: the table of session_attributes.cpp, read and set on
// the session's own values. Reading is never kept out by a lock; setting
// is, as any change of the session's accesses.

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

// The context of an open session (not a find list): false otherwise.
bool ContextOf(ViSession vi, SimSession& session, AttributeContext& context) {
    if (!SimFindSession(vi, session) || session.findList) {
        return false;
    }
    context.makersLibrary = IsMakersLibrary();
    if (session.instrument != nullptr) {
        const InstrumentDefinition& definition = session.instrument->definition;
        context.definition = &definition;
        context.name = &definition.identity.name;
        context.settings = session.settings;
        context.lockState = SimLockState(*session.instrument);
        context.managerSession = session.manager;
        context.window = session.access->View();
    }
    return true;
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viGetAttribute(ViObject vi, ViAttr attribute, void* value) {
    SimSession session;
    AttributeContext context;
    if (!ContextOf(vi, session, context)) {
        // A find list has no attributes of its own here.
        return SimFindSession(vi, session) ? VI_ERROR_NSUP_ATTR : VI_ERROR_INV_OBJECT;
    }
    return GetSessionAttribute(context, attribute, value);
}

ViStatus _VI_FUNC viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) {
    SimSession session;
    AttributeContext context;
    if (!ContextOf(vi, session, context)) {
        return SimFindSession(vi, session) ? VI_ERROR_NSUP_ATTR : VI_ERROR_INV_OBJECT;
    }
    if (session.instrument != nullptr) {
        const ViStatus locked = SimCheckAccess(vi, *session.instrument, "viSetAttribute");
        if (locked != VI_SUCCESS) {
            return locked;
        }
    }
    return SetSessionAttribute(context, attribute, value);
}

}  // extern "C"
