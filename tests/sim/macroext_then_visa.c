/* The same program with the two headers the other way round. */
#include "macro/macroext.h"
#include "visa/visa.h"

#include "tests/sim/header_order.h"

void StatusesWithMacroExtFirst(struct SharedStatuses* statuses) {
    statuses->success = VI_SUCCESS;
    statuses->successSync = VI_SUCCESS_SYNC;
    statuses->libraryNotFound = VI_ERROR_LIBRARY_NFOUND;
    statuses->timeout = VI_ERROR_TMO;
    statuses->alloc = VI_ERROR_ALLOC;
    statuses->invalidOffset = VI_ERROR_INV_OFFSET;
}
