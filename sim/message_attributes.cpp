#include "sim/message_attributes.h"

#include "sim/formatted_session.h"
#include "sim/instrument_definition.h"

namespace {

using C = const AttributeContext&;
using V = AttributeValue&;

// The protocols a program may choose; the simulated instrument talks the
// same with each.
constexpr uint64_t kProtocolNormal = VI_PROT_NORMAL;
constexpr uint64_t kProtocolLast = VI_PROT_USBTMC_VENDOR;

bool Number(V value, uint64_t number) {
    value.number = number;
    return true;
}

bool Text(V value, const char* text) {
    value.text = text;
    return true;
}

// A message-based instrument's; a find's context has no session, and its
// session attributes are then the values a session opens with.
bool IsMessageBased(C c) {
    return c.definition != nullptr && c.definition->messageBased;
}

const MessageAddress& AddressOf(C c) {
    return c.definition->message.address;
}

uint16_t Interface(C c) {
    return c.definition->identity.name.interfaceType;
}

bool IsSocket(C c) {
    return c.definition->identity.name.resourceClass == "SOCKET";
}

ViStatus SetBoolean(std::atomic<bool>& field, ViAttrState value) {
    if (value != VI_TRUE && value != VI_FALSE) {
        return VI_ERROR_NSUP_ATTR_STATE;
    }
    field.store(value == VI_TRUE);
    return VI_SUCCESS;
}

// The value of a session's field, or of a session that opens now.
template <typename T>
uint64_t FieldOf(C c, std::atomic<T> FormattedSession::*field, T opening) {
    return static_cast<uint64_t>(c.message != nullptr ? (c.message->*field).load() : opening);
}

template <std::atomic<bool> FormattedSession::*field, bool opening>
bool GetBoolean(C c, V v) {
    return IsMessageBased(c) && Number(v, FieldOf(c, field, opening) ? VI_TRUE : VI_FALSE);
}

template <std::atomic<bool> FormattedSession::*field>
ViStatus SetBooleanField(AttributeContext& c, ViAttrState value) {
    if (c.message == nullptr) {
        return VI_ERROR_NSUP_ATTR;
    }
    return SetBoolean(c.message->*field, value);
}

constexpr AttributeType U8 = AttributeType::UInt8;
constexpr AttributeType U16 = AttributeType::UInt16;
constexpr AttributeType U32 = AttributeType::UInt32;
constexpr AttributeType Str = AttributeType::String;
using S = FormattedSession;

}  // namespace

const AttributeRow kMessageAttributeRows[] = {
    {VI_ATTR_TERMCHAR, "VI_ATTR_TERMCHAR", U8, false, true,
     [](C c, V v) {
         return IsMessageBased(c) &&
                Number(v, FieldOf<uint8_t>(c, &FormattedSession::terminationCharacter, '\n'));
     },
     [](AttributeContext& c, ViAttrState value) -> ViStatus {
         if (c.message == nullptr) {
             return VI_ERROR_NSUP_ATTR;
         }
         if (static_cast<uint64_t>(value) > 0xFF) {
             return VI_ERROR_NSUP_ATTR_STATE;
         }
         c.message->terminationCharacter.store(static_cast<uint8_t>(value));
         return VI_SUCCESS;
     }},
    {VI_ATTR_TERMCHAR_EN, "VI_ATTR_TERMCHAR_EN", U16, false, true, GetBoolean<&S::terminationCharacterEnabled, false>,
     SetBooleanField<&S::terminationCharacterEnabled>},
    {VI_ATTR_SEND_END_EN, "VI_ATTR_SEND_END_EN", U16, false, true, GetBoolean<&S::sendEnd, true>,
     SetBooleanField<&S::sendEnd>},
    {VI_ATTR_SUPPRESS_END_EN, "VI_ATTR_SUPPRESS_END_EN", U16, false, true, GetBoolean<&S::suppressEnd, false>,
     SetBooleanField<&S::suppressEnd>},
    {VI_ATTR_IO_PROT, "VI_ATTR_IO_PROT", U16, false, true,
     [](C c, V v) {
         return IsMessageBased(c) && Number(v, FieldOf<uint16_t>(c, &FormattedSession::ioProtocol, VI_PROT_NORMAL));
     },
     [](AttributeContext& c, ViAttrState value) -> ViStatus {
         if (c.message == nullptr) {
             return VI_ERROR_NSUP_ATTR;
         }
         if (static_cast<uint64_t>(value) < kProtocolNormal || static_cast<uint64_t>(value) > kProtocolLast) {
             return VI_ERROR_NSUP_ATTR_STATE;
         }
         c.message->ioProtocol.store(static_cast<uint16_t>(value));
         return VI_SUCCESS;
     }},
    // The bytes a read may take now: the standard's for a serial port, and
    // every message-based session's here, so that a test of any instrument
    // can see what waits for it.
    {VI_ATTR_ASRL_AVAIL_NUM, "VI_ATTR_ASRL_AVAIL_NUM", U32, false, true,
     [](C c, V v) { return IsMessageBased(c) && Number(v, c.message != nullptr ? c.message->BytesWaiting() : 0); },
     nullptr},
    // Where the instrument is, from its resource name.
    {VI_ATTR_GPIB_PRIMARY_ADDR, "VI_ATTR_GPIB_PRIMARY_ADDR", U16, false, true,
     [](C c, V v) { return IsMessageBased(c) && Interface(c) == kInterfaceGpib && Number(v, AddressOf(c).primary); },
     nullptr},
    {VI_ATTR_GPIB_SECONDARY_ADDR, "VI_ATTR_GPIB_SECONDARY_ADDR", U16, false, true,
     [](C c, V v) {
         return IsMessageBased(c) && Interface(c) == kInterfaceGpib && Number(v, AddressOf(c).secondary);
     },
     nullptr},
    // The simulator resolves no name: the address is the host as written.
    {VI_ATTR_TCPIP_ADDR, "VI_ATTR_TCPIP_ADDR", Str, false, true,
     [](C c, V v) {
         return IsMessageBased(c) && Interface(c) == kInterfaceTcpip && Text(v, AddressOf(c).host.c_str());
     },
     nullptr},
    {VI_ATTR_TCPIP_HOSTNAME, "VI_ATTR_TCPIP_HOSTNAME", Str, false, true,
     [](C c, V v) {
         return IsMessageBased(c) && Interface(c) == kInterfaceTcpip && Text(v, AddressOf(c).host.c_str());
     },
     nullptr},
    {VI_ATTR_TCPIP_PORT, "VI_ATTR_TCPIP_PORT", U16, false, true,
     [](C c, V v) {
         return IsMessageBased(c) && Interface(c) == kInterfaceTcpip && IsSocket(c) && Number(v, AddressOf(c).port);
     },
     nullptr},
    {VI_ATTR_TCPIP_DEVICE_NAME, "VI_ATTR_TCPIP_DEVICE_NAME", Str, false, true,
     [](C c, V v) {
         return IsMessageBased(c) && Interface(c) == kInterfaceTcpip && !IsSocket(c) &&
                Text(v, AddressOf(c).device.c_str());
     },
     nullptr},
};

const size_t kMessageAttributeRowCount = sizeof kMessageAttributeRows / sizeof kMessageAttributeRows[0];
