/* A C program that includes the simulator's VISA header and then the macro
 * extension's client header: it builds warning-free (-Wall -Wextra -Werror),
 * and the statuses the two both name have one value. */
#include "visa/visa.h"
#include "macro/macroext.h"

#include "tests/sim/header_order.h"

void StatusesWithVisaFirst(struct SharedStatuses* statuses) {
    statuses->success = VI_SUCCESS;
    statuses->successSync = VI_SUCCESS_SYNC;
    statuses->libraryNotFound = VI_ERROR_LIBRARY_NFOUND;
    statuses->timeout = VI_ERROR_TMO;
    statuses->alloc = VI_ERROR_ALLOC;
    statuses->invalidOffset = VI_ERROR_INV_OFFSET;
}
