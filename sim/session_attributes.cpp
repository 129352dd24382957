#include "sim/session_attributes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "macro/visa_functions.h"
#include "version.h"
#include "sim/message_attributes.h"

const char kSimulatorMaker[] = "Zantrel visasim";

uint32_t SimulatorImplementationVersion() {
    // The standard's layout: major, minor and sub-minor in 12, 12 and 8 bits.
    return (static_cast<uint32_t>(MACROEXT_VERSION_MAJOR) << 20) | (static_cast<uint32_t>(MACROEXT_VERSION_MINOR) << 8) |
           static_cast<uint32_t>(MACROEXT_VERSION_PATCH);
}

void SessionSettings::Reset() {
    maxQueueLength = 50;
    queueLengthFixed = false;
    srcIncrement = 1;
    destIncrement = 1;
    srcByteOrder = VI_BIG_ENDIAN;
    destByteOrder = VI_BIG_ENDIAN;
    winByteOrder = VI_BIG_ENDIAN;
    srcAccessPriv = VI_DATA_PRIV;
    destAccessPriv = VI_DATA_PRIV;
    winAccessPriv = VI_DATA_PRIV;
}

namespace {

// The largest queue a program may ask for: events are small, but a queue of
// billions would be an error of the program's, not a wish.
constexpr uint32_t kMaxQueueLength = 65535;

// What an instrument's settable attributes report before any session set them.
const SessionSettings& Defaults() {
    static const SessionSettings defaults;
    return defaults;
}

const SessionSettings& SettingsOf(const AttributeContext& c) {
    return c.settings != nullptr ? *c.settings : Defaults();
}

bool Number(AttributeValue& value, uint64_t number) {
    value.number = number;
    return true;
}
bool Text(AttributeValue& value, const char* text) {
    value.text = text;
    return true;
}

// Where an instrument's registers and memory blocks lie: from the lowest
// address to the end of the highest of them.
void RegisterExtent(const InstrumentDefinition& definition, uint64_t& base, uint64_t& size) {
    uint64_t low = UINT64_MAX;
    uint64_t end = 0;
    auto take = [&](uint64_t address, uint64_t bytes) {
        low = address < low ? address : low;
        end = address + bytes > end ? address + bytes : end;
    };
    for (const RegisterDefinition& reg : definition.registers) {
        take(reg.address, static_cast<uint64_t>(reg.width / 8));
    }
    for (const MemoryBlockDefinition& block : definition.memory.blocks) {
        take(block.address, block.size);
    }
    base = low == UINT64_MAX ? 0 : low;
    size = low == UINT64_MAX ? 0 : end - low;
}

// A setter of one settable field: the value must be one of [low, high].
template <typename T, std::atomic<T> SessionSettings::*field, uint64_t low, uint64_t high>
ViStatus SetRange(AttributeContext& c, ViAttrState value) {
    const uint64_t wide = static_cast<uint64_t>(value);
    if (wide < low || wide > high) {
        return VI_ERROR_NSUP_ATTR_STATE;
    }
    (c.settings->*field).store(static_cast<T>(wide));
    return VI_SUCCESS;
}

template <typename T, std::atomic<T> SessionSettings::*field>
bool GetField(const AttributeContext& c, AttributeValue& value) {
    return Number(value, static_cast<uint64_t>((SettingsOf(c).*field).load()));
}

bool GetTimeout(const AttributeContext& c, AttributeValue& value) {
    return Number(value, c.timeoutMs != nullptr ? c.timeoutMs->load() : c.definition->timeoutMs);
}

ViStatus SetTimeout(AttributeContext& c, ViAttrState value) {
    // Wider than 32 bits only in an x64 process.
    const uint64_t wide = static_cast<uint64_t>(value);
    if (wide > 0xFFFFFFFFu) {
        return VI_ERROR_NSUP_ATTR_STATE;
    }
    c.timeoutMs->store(static_cast<ViUInt32>(wide));
    return VI_SUCCESS;
}

ViStatus SetQueueLength(AttributeContext& c, ViAttrState value) {
    // The queue is made at the session's first enable; its length holds from then on.
    if (c.settings->queueLengthFixed.load()) {
        return VI_ERROR_ATTR_READONLY;
    }
    return SetRange<uint32_t, &SessionSettings::maxQueueLength, 1, kMaxQueueLength>(c, value);
}

using Settings = SessionSettings;
constexpr AttributeType U8 = AttributeType::UInt8;
constexpr AttributeType U16 = AttributeType::UInt16;
constexpr AttributeType I16 = AttributeType::Int16;
constexpr AttributeType U32 = AttributeType::UInt32;
constexpr AttributeType I32 = AttributeType::Int32;
constexpr AttributeType Addr = AttributeType::BusAddress;
constexpr AttributeType Size = AttributeType::BusSize;
constexpr AttributeType Sesn = AttributeType::Session;
constexpr AttributeType Str = AttributeType::String;

// Shorter names for the rows below.
using C = const AttributeContext&;
using V = AttributeValue&;
const ResourceName& NameOf(C c) {
    return c.definition->identity.name;
}
const InstrumentIdentity& IdentityOf(C c) {
    return c.definition->identity;
}

const AttributeRow kRows[] = {
    // Every session's: the resource's own.
    {VI_ATTR_RSRC_CLASS, "VI_ATTR_RSRC_CLASS", Str, true, true,
     [](C c, V v) { return Text(v, c.definition == nullptr ? "RM" : NameOf(c).resourceClass.c_str()); }, nullptr},
    {VI_ATTR_RSRC_NAME, "VI_ATTR_RSRC_NAME", Str, true, true,
     [](C c, V v) { return Text(v, c.definition == nullptr ? "" : NameOf(c).canonical.c_str()); }, nullptr},
    {VI_ATTR_RSRC_MANF_NAME, "VI_ATTR_RSRC_MANF_NAME", Str, true, true,
     [](C, V v) { return Text(v, kSimulatorMaker); }, nullptr},
    {VI_ATTR_RSRC_IMPL_VERSION, "VI_ATTR_RSRC_IMPL_VERSION", U32, true, true,
     [](C, V v) { return Number(v, SimulatorImplementationVersion()); }, nullptr},
    {VI_ATTR_RSRC_SPEC_VERSION, "VI_ATTR_RSRC_SPEC_VERSION", U32, true, true,
     [](C, V v) { return Number(v, kSimulatedSpecVersion); }, nullptr},
    {VI_ATTR_RSRC_LOCK_STATE, "VI_ATTR_RSRC_LOCK_STATE", U32, true, true,
     [](C c, V v) { return Number(v, c.lockState); }, nullptr},
    // The session's own.
    {VI_ATTR_RM_SESSION, "VI_ATTR_RM_SESSION", Sesn, false, true,
     [](C c, V v) { return Number(v, c.managerSession); }, nullptr},
    {VI_ATTR_TMO_VALUE, "VI_ATTR_TMO_VALUE", U32, false, true, GetTimeout, SetTimeout},
    {VI_ATTR_MAX_QUEUE_LENGTH, "VI_ATTR_MAX_QUEUE_LENGTH", U32, false, true,
     GetField<uint32_t, &Settings::maxQueueLength>, SetQueueLength},
    // The interface and the device, from the resource name and the file.
    {VI_ATTR_INTF_TYPE, "VI_ATTR_INTF_TYPE", U16, false, true,
     [](C c, V v) { return NameOf(c).interfaceType != 0 && Number(v, NameOf(c).interfaceType); }, nullptr},
    {VI_ATTR_INTF_NUM, "VI_ATTR_INTF_NUM", U16, false, true,
     [](C c, V v) { return NameOf(c).interfaceType != 0 && Number(v, NameOf(c).interfaceNumber); }, nullptr},
    {VI_ATTR_VXI_LA, "VI_ATTR_VXI_LA", I16, false, true,
     [](C c, V v) {
         return NameOf(c).logicalAddress >= 0 && Number(v, static_cast<uint64_t>(NameOf(c).logicalAddress));
     },
     nullptr},
    {VI_ATTR_SLOT, "VI_ATTR_SLOT", I16, false, true,
     [](C c, V v) { return Number(v, static_cast<uint64_t>(static_cast<int64_t>(IdentityOf(c).slot))); }, nullptr},
    {VI_ATTR_MANF_ID, "VI_ATTR_MANF_ID", U16, false, true, [](C c, V v) { return Number(v, IdentityOf(c).manfId); },
     nullptr},
    {VI_ATTR_MODEL_CODE, "VI_ATTR_MODEL_CODE", U16, false, true,
     [](C c, V v) { return Number(v, IdentityOf(c).modelCode); }, nullptr},
    {VI_ATTR_MANF_NAME, "VI_ATTR_MANF_NAME", Str, false, true,
     [](C c, V v) { return Text(v, IdentityOf(c).manfName.c_str()); }, nullptr},
    {VI_ATTR_MODEL_NAME, "VI_ATTR_MODEL_NAME", Str, false, true,
     [](C c, V v) { return Text(v, IdentityOf(c).modelName.c_str()); }, nullptr},
    // The device's memory and the session's window on it.
    {VI_ATTR_MEM_SPACE, "VI_ATTR_MEM_SPACE", U16, false, true,
     [](C c, V v) { return Number(v, static_cast<uint64_t>(c.definition->space)); }, nullptr},
    {VI_ATTR_MEM_BASE, "VI_ATTR_MEM_BASE", Addr, false, true,
     [](C c, V v) {
         uint64_t base = 0;
         uint64_t size = 0;
         RegisterExtent(*c.definition, base, size);
         return Number(v, base);
     },
     nullptr},
    {VI_ATTR_MEM_SIZE, "VI_ATTR_MEM_SIZE", Size, false, true,
     [](C c, V v) {
         uint64_t base = 0;
         uint64_t size = 0;
         RegisterExtent(*c.definition, base, size);
         return Number(v, size);
     },
     nullptr},
    {VI_ATTR_WIN_ACCESS, "VI_ATTR_WIN_ACCESS", U16, false, true, [](C c, V v) { return Number(v, c.window.access); },
     nullptr},
    {VI_ATTR_WIN_BASE_ADDR, "VI_ATTR_WIN_BASE_ADDR", Addr, false, true,
     [](C c, V v) { return c.window.access != VI_NMAPPED && Number(v, c.window.base); }, nullptr},
    {VI_ATTR_WIN_SIZE, "VI_ATTR_WIN_SIZE", Size, false, true,
     [](C c, V v) { return c.window.access != VI_NMAPPED && Number(v, c.window.size); }, nullptr},
    // How the session's accesses and moves are made.
    {VI_ATTR_SRC_INCREMENT, "VI_ATTR_SRC_INCREMENT", I32, false, true, GetField<int32_t, &Settings::srcIncrement>,
     SetRange<int32_t, &Settings::srcIncrement, 0, 1>},
    {VI_ATTR_DEST_INCREMENT, "VI_ATTR_DEST_INCREMENT", I32, false, true, GetField<int32_t, &Settings::destIncrement>,
     SetRange<int32_t, &Settings::destIncrement, 0, 1>},
    {VI_ATTR_SRC_BYTE_ORDER, "VI_ATTR_SRC_BYTE_ORDER", U16, false, true, GetField<uint16_t, &Settings::srcByteOrder>,
     SetRange<uint16_t, &Settings::srcByteOrder, VI_BIG_ENDIAN, VI_LITTLE_ENDIAN>},
    {VI_ATTR_DEST_BYTE_ORDER, "VI_ATTR_DEST_BYTE_ORDER", U16, false, true,
     GetField<uint16_t, &Settings::destByteOrder>,
     SetRange<uint16_t, &Settings::destByteOrder, VI_BIG_ENDIAN, VI_LITTLE_ENDIAN>},
    {VI_ATTR_WIN_BYTE_ORDER, "VI_ATTR_WIN_BYTE_ORDER", U16, false, true, GetField<uint16_t, &Settings::winByteOrder>,
     SetRange<uint16_t, &Settings::winByteOrder, VI_BIG_ENDIAN, VI_LITTLE_ENDIAN>},
    {VI_ATTR_SRC_ACCESS_PRIV, "VI_ATTR_SRC_ACCESS_PRIV", U16, false, true,
     GetField<uint16_t, &Settings::srcAccessPriv>, SetRange<uint16_t, &Settings::srcAccessPriv, VI_DATA_PRIV, VI_D64_NPRIV>},
    {VI_ATTR_DEST_ACCESS_PRIV, "VI_ATTR_DEST_ACCESS_PRIV", U16, false, true,
     GetField<uint16_t, &Settings::destAccessPriv>,
     SetRange<uint16_t, &Settings::destAccessPriv, VI_DATA_PRIV, VI_D64_NPRIV>},
    {VI_ATTR_WIN_ACCESS_PRIV, "VI_ATTR_WIN_ACCESS_PRIV", U16, false, true,
     GetField<uint16_t, &Settings::winAccessPriv>, SetRange<uint16_t, &Settings::winAccessPriv, VI_DATA_PRIV, VI_D64_NPRIV>},
    // The maker's library only: whether the session takes native macro lists.
    {VENDOR_MACRO_ATTR, "VENDOR_MACRO_ATTR", U32, false, true,
     [](C c, V v) { return c.makersLibrary && Number(v, c.definition->vendorMacro ? 1 : 0); }, nullptr},
};

bool SameNameIgnoringCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return a[i] == '\0' && i == b.size();
}

// Whether the session of `context` has the attribute of `row` at all.
bool SessionHas(const AttributeRow& row, const AttributeContext& context) {
    return context.definition == nullptr ? row.onManager : row.onInstrument;
}

template <typename T>
void Store(void* out, uint64_t number) {
    const T value = static_cast<T>(number);
    std::memcpy(out, &value, sizeof value);
}

}  // namespace

const AttributeRow* FindAttribute(ViAttr id) {
    for (const AttributeRow& row : kRows) {
        if (row.id == id) {
            return &row;
        }
    }
    for (size_t i = 0; i < kMessageAttributeRowCount; ++i) {
        if (kMessageAttributeRows[i].id == id) {
            return &kMessageAttributeRows[i];
        }
    }
    return nullptr;
}

const AttributeRow* FindAttributeNamed(const std::string& name) {
    for (const AttributeRow& row : kRows) {
        if (SameNameIgnoringCase(row.name, name)) {
            return &row;
        }
    }
    for (size_t i = 0; i < kMessageAttributeRowCount; ++i) {
        if (SameNameIgnoringCase(kMessageAttributeRows[i].name, name)) {
            return &kMessageAttributeRows[i];
        }
    }
    return nullptr;
}

size_t AttributeWidth(AttributeType type) {
    switch (type) {
    case AttributeType::UInt8:
        return sizeof(ViUInt8);
    case AttributeType::UInt16:
    case AttributeType::Int16:
        return sizeof(ViUInt16);
    case AttributeType::UInt32:
    case AttributeType::Int32:
        return sizeof(ViUInt32);
    case AttributeType::BusAddress:
        return sizeof(ViBusAddress);
    case AttributeType::BusSize:
        return sizeof(ViBusSize);
    case AttributeType::Session:
        return sizeof(ViSession);
    case AttributeType::String:
        return 256;
    }
    return 0;
}

bool ReadAttribute(const AttributeRow& row, const AttributeContext& context, AttributeValue& value) {
    value = AttributeValue();
    if (!SessionHas(row, context) || !row.get(context, value)) {
        return false;
    }
    // Signed types are kept sign-extended, so that a slot of -1 compares as -1.
    if (row.type == AttributeType::Int16) {
        value.number = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(value.number)));
    } else if (row.type == AttributeType::Int32) {
        value.number = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value.number)));
    }
    return true;
}

ViStatus GetSessionAttribute(const AttributeContext& context, ViAttr id, void* out) {
    const AttributeRow* row = FindAttribute(id);
    AttributeValue value;
    if (row == nullptr || !ReadAttribute(*row, context, value)) {
        return VI_ERROR_NSUP_ATTR;
    }
    if (out == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    switch (row->type) {
    case AttributeType::UInt8:
        Store<ViUInt8>(out, value.number);
        break;
    case AttributeType::UInt16:
        Store<ViUInt16>(out, value.number);
        break;
    case AttributeType::Int16:
        Store<ViInt16>(out, value.number);
        break;
    case AttributeType::UInt32:
        Store<ViUInt32>(out, value.number);
        break;
    case AttributeType::Int32:
        Store<ViInt32>(out, value.number);
        break;
    case AttributeType::BusAddress:
        Store<ViBusAddress>(out, value.number);
        break;
    case AttributeType::BusSize:
        Store<ViBusSize>(out, value.number);
        break;
    case AttributeType::Session:
        Store<ViSession>(out, value.number);
        break;
    case AttributeType::String:
        std::snprintf(static_cast<char*>(out), 256, "%s", value.text != nullptr ? value.text : "");
        break;
    }
    return VI_SUCCESS;
}

ViStatus SetSessionAttribute(AttributeContext& context, ViAttr id, ViAttrState value) {
    const AttributeRow* row = FindAttribute(id);
    AttributeValue current;
    if (row == nullptr || !ReadAttribute(*row, context, current)) {
        return VI_ERROR_NSUP_ATTR;
    }
    if (row->set == nullptr || context.settings == nullptr || context.timeoutMs == nullptr) {
        return VI_ERROR_ATTR_READONLY;
    }
    return row->set(context, value);
}
