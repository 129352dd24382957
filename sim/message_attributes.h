#pragma once
// The attribute rows of a message-based session: its termination and END
// settings, its protocol, where the instrument is (GPIB and TCPIP
// addresses) and the bytes waiting. The attribute table looks them up after
// its own rows; a register-based session has none of them.

#include <cstddef>

#include "sim/session_attributes.h"

extern const AttributeRow kMessageAttributeRows[];
extern const size_t kMessageAttributeRowCount;
