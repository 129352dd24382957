/* The statuses that both visa.h and macroext.h name, as a C file that
 * includes them in one order or the other sees them. */
#ifndef TESTS_SIM_HEADER_ORDER_H
#define TESTS_SIM_HEADER_ORDER_H

#ifdef __cplusplus
extern "C" {
#endif

struct SharedStatuses {
    long success;
    long successSync;
    long libraryNotFound;
    long timeout;
    long alloc;
    long invalidOffset;
};

void StatusesWithVisaFirst(struct SharedStatuses* statuses);
void StatusesWithMacroExtFirst(struct SharedStatuses* statuses);
long CppHeaderFirstSuccess(void);

#ifdef __cplusplus
}
#endif

#endif
