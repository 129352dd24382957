#pragma once
// The attributes of a session's register accesses: the byte orders
// (VI_ATTR_SRC_BYTE_ORDER, DEST_BYTE_ORDER, WIN_BYTE_ORDER), the increments
// of a move (SRC_INCREMENT, DEST_INCREMENT) and the window's (WIN_ACCESS,
// WIN_BASE_ADDR, WIN_SIZE, read-only). Each value is written in its type's
// width.

#include "sim/session_access.h"
#include "visa/visa.h"

// False when `attribute` is none of these; else `status` is the answer.
bool GetAccessAttribute(const SessionAccess& access, ViAttr attribute, void* value, ViStatus& status);
bool SetAccessAttribute(SessionAccess& access, ViAttr attribute, ViAttrState value, ViStatus& status);
