/*
 * Turns a VISA status code into a fixed English sentence by scanning a constant table from the
 * top. The table is read-only data, so lookups share no changing state and need no setup.
 */
#include "sim/status_text.h"

namespace {

// Pairs one status with its sentence; the text points at a string literal, so a row owns nothing.
struct StatusTextRow {
    ViStatus status;
    const char* text;
};

// Row order carries no meaning to the search, but if a status were listed twice only its first row
// would be found.
const StatusTextRow kStatusTexts[] = {
    {VI_SUCCESS, "Operation completed successfully."},
    {VI_SUCCESS_SYNC, "Operation completed successfully, and this operation was synchronous."},
    {VI_WARN_NULL_OBJECT, "The specified object reference is uninitialized."},
    {VI_WARN_UNKNOWN_STATUS, "The status code passed to the operation could not be interpreted."},
    {VI_ERROR_SYSTEM_ERROR, "Unknown system error (miscellaneous error)."},
    {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
    {VI_ERROR_RSRC_NFOUND,
     "Insufficient location information or the requested device or resource is not present in the system."},
    {VI_ERROR_TMO, "Timeout expired before operation completed."},
    {VI_ERROR_NSUP_ATTR, "The specified attribute is not defined or supported by the referenced session."},
    {VI_ERROR_NSUP_ATTR_STATE, "The specified state of the attribute is not valid, or is not supported."},
    {VI_ERROR_ATTR_READONLY, "The specified attribute is read-only."},
    {VI_ERROR_BERR, "Bus error occurred during transfer."},
    {VI_ERROR_ALLOC, "Insufficient system resources to perform necessary memory allocation."},
    {VI_ERROR_INV_SPACE, "Invalid address space specified."},
    {VI_ERROR_INV_OFFSET, "Invalid offset specified."},
    {VI_ERROR_NSUP_OPER, "The given session or object reference does not support this operation."},
    {VI_ERROR_USER_BUF, "A specified user buffer is not valid or cannot be accessed for the required size."},
    {VI_ERROR_LIBRARY_NFOUND, "A code library required by VISA could not be located or loaded."},
};

}  // namespace

// The returned pointer stays valid for the life of the process and must not be freed.
const char* StatusText(ViStatus status) {
    for (const StatusTextRow& row : kStatusTexts) {
        if (row.status == status) {
            return row.text;
        }
    }
    // VI_WARN_UNKNOWN_STATUS has a row of its own but is not substituted here, so the caller must
    // handle null itself.
    return nullptr;
}
