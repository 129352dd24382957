/*
 * Answers reads and writes of a session's access attributes by routing each attribute code to a
 * getter or setter of SessionAccess. Both functions keep two answers apart: the returned bool says
 * whether the attribute belongs here, and status, written only when it does, says how the request
 * went. Writes check the value before any setter runs, so a refused one changes nothing.
 */
#include "sim/access_attributes.h"

#include <cstring>

namespace {

// Writes exactly sizeof(T) bytes, so the type named at each call sets the width: a ViUInt16 byte
// order fills 2 bytes, a ViInt32 increment 4. The buffer must have that room; memcpy spares it any
// alignment.
template <typename T>
ViStatus Answer(void* out, T value) {
    std::memcpy(out, &value, sizeof value);
    return VI_SUCCESS;
}

ViUInt16 OrderValue(ByteOrder order) {
    return order == ByteOrder::Big ? VI_BIG_ENDIAN : VI_LITTLE_ENDIAN;
}

}  // namespace

bool GetAccessAttribute(const SessionAccess& access, ViAttr attribute, void* value, ViStatus& status) {
    const SessionWindow window = access.Window();
    switch (attribute) {
    case VI_ATTR_SRC_BYTE_ORDER: status = Answer<ViUInt16>(value, OrderValue(access.sourceOrder())); return true;
    case VI_ATTR_DEST_BYTE_ORDER: status = Answer<ViUInt16>(value, OrderValue(access.destinationOrder())); return true;
    case VI_ATTR_WIN_BYTE_ORDER: status = Answer<ViUInt16>(value, OrderValue(access.windowOrder())); return true;
    case VI_ATTR_SRC_INCREMENT: status = Answer<ViInt32>(value, access.sourceIncrement() ? 1 : 0); return true;
    case VI_ATTR_DEST_INCREMENT: status = Answer<ViInt32>(value, access.destinationIncrement() ? 1 : 0); return true;
    case VI_ATTR_WIN_ACCESS:
        status = Answer<ViUInt16>(value, window.mapped ? VI_USE_OPERS : VI_NMAPPED);
        return true;
    case VI_ATTR_WIN_BASE_ADDR: status = Answer<ViBusAddress>(value, static_cast<ViBusAddress>(window.base)); return true;
    case VI_ATTR_WIN_SIZE: status = Answer<ViBusSize>(value, static_cast<ViBusSize>(window.size)); return true;
    default: return false;
    }
}

bool SetAccessAttribute(SessionAccess& access, ViAttr attribute, ViAttrState value, ViStatus& status) {
    switch (attribute) {
    case VI_ATTR_SRC_BYTE_ORDER:
    case VI_ATTR_DEST_BYTE_ORDER:
    case VI_ATTR_WIN_BYTE_ORDER: {
        if (value != VI_BIG_ENDIAN && value != VI_LITTLE_ENDIAN) {
            status = VI_ERROR_NSUP_ATTR_STATE;
            return true;
        }
        const ByteOrder order = value == VI_BIG_ENDIAN ? ByteOrder::Big : ByteOrder::Little;
        if (attribute == VI_ATTR_SRC_BYTE_ORDER) {
            access.SetSourceOrder(order);
        } else if (attribute == VI_ATTR_DEST_BYTE_ORDER) {
            access.SetDestinationOrder(order);
        } else {
            access.SetWindowOrder(order);
        }
        status = VI_SUCCESS;
        return true;
    }
    case VI_ATTR_SRC_INCREMENT:
    case VI_ATTR_DEST_INCREMENT:
        // Only 0 and 1 are increments here; 2 is refused rather than taken as true.
        if (value != 0 && value != 1) {
            status = VI_ERROR_NSUP_ATTR_STATE;
            return true;
        }
        if (attribute == VI_ATTR_SRC_INCREMENT) {
            access.SetSourceIncrement(value == 1);
        } else {
            access.SetDestinationIncrement(value == 1);
        }
        status = VI_SUCCESS;
        return true;
    case VI_ATTR_WIN_ACCESS:
    case VI_ATTR_WIN_BASE_ADDR:
    case VI_ATTR_WIN_SIZE:
        // Answered whatever the value, and with true, since the attribute is known even though it
        // can't be set.
        status = VI_ERROR_ATTR_READONLY;
        return true;
    default:
        return false;
    }
}
