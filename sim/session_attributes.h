#pragma once
// The attributes a session answers, as one table: each row names the
// attribute, the type of its value, which sessions have it, how its value is
// found and, for a settable one, how a new value is checked and kept. One
// function reads any row and one writes any row, each value in exactly the
// width of its type, so that a 16-bit attribute fills two bytes of the
// caller's buffer and no more.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/instrument_definition.h"
#include "sim/resource_name.h"
#include "visa/visa.h"

class FormattedSession;

// What a program may set on an instrument session, one per session. The
// memory accesses read the increments, byte orders and privileges; the
// event queue reads the queue's length and fixes it at the session's first
// enable (queueLengthFixed), after which it is read-only.
struct SessionSettings {
    std::atomic<uint32_t> maxQueueLength{50};
    std::atomic<bool> queueLengthFixed{false};
    std::atomic<int32_t> srcIncrement{1};
    std::atomic<int32_t> destIncrement{1};
    std::atomic<uint16_t> srcByteOrder{VI_BIG_ENDIAN};
    std::atomic<uint16_t> destByteOrder{VI_BIG_ENDIAN};
    std::atomic<uint16_t> winByteOrder{VI_BIG_ENDIAN};
    std::atomic<uint16_t> srcAccessPriv{VI_DATA_PRIV};
    std::atomic<uint16_t> destAccessPriv{VI_DATA_PRIV};
    std::atomic<uint16_t> winAccessPriv{VI_DATA_PRIV};

    // The values a session opens with.
    void Reset();
};

// The window a session has mapped, as its attributes report it.
struct WindowView {
    uint16_t access = VI_NMAPPED;
    uint64_t base = 0;
    uint64_t size = 0;
};

// Everything an attribute's value comes from, gathered by the caller.
struct AttributeContext {
    bool makersLibrary = false;                      // the library with VENDOR_MACRO_ATTR
    const InstrumentDefinition* definition = nullptr;  // null: a resource manager session
    const ResourceName* name = nullptr;              // the instrument's parsed resource name
    SessionSettings* settings = nullptr;             // null: the instrument's values before any session
    std::atomic<ViUInt32>* timeoutMs = nullptr;      // the session's time-out; null: the instrument's
    uint16_t lockState = VI_NO_LOCK;
    uint32_t managerSession = 0;
    WindowView window;
    FormattedSession* message = nullptr;  // a message-based session's I/O (message_attributes.cpp)
};

enum class AttributeType { UInt8, UInt16, Int16, UInt32, Int32, BusAddress, BusSize, Session, String };

// The value of one attribute: a number, or a terminated text.
struct AttributeValue {
    uint64_t number = 0;
    const char* text = nullptr;
};

struct AttributeRow {
    ViAttr id;
    const char* name;
    AttributeType type;
    bool onManager;     // the resource manager session has it
    bool onInstrument;  // an instrument session has it
    // False when this session lacks it after all.
    bool (*get)(const AttributeContext& context, AttributeValue& value);
    // Null for a read-only attribute; otherwise checks and keeps the value.
    ViStatus (*set)(AttributeContext& context, ViAttrState value);
};

// The row of `id`, or of the name `name` ignoring case; null when none.
const AttributeRow* FindAttribute(ViAttr id);
const AttributeRow* FindAttributeNamed(const std::string& name);

// The number of bytes the attribute's value fills in the caller's buffer.
size_t AttributeWidth(AttributeType type);

// viGetAttribute and viSetAttribute on one session: VI_ERROR_NSUP_ATTR,
// VI_ERROR_ATTR_READONLY or VI_ERROR_NSUP_ATTR_STATE as the standard says.
// `out` receives exactly AttributeWidth bytes, a text at most 256 with its
// terminator.
ViStatus GetSessionAttribute(const AttributeContext& context, ViAttr id, void* out);
ViStatus SetSessionAttribute(AttributeContext& context, ViAttr id, ViAttrState value);

// The value of attribute row `row`, as a number sign-extended from its type
// or as a text; false when the session lacks it.
bool ReadAttribute(const AttributeRow& row, const AttributeContext& context, AttributeValue& value);

// What RSRC_MANF_NAME, RSRC_IMPL_VERSION and RSRC_SPEC_VERSION report.
extern const char kSimulatorMaker[];
uint32_t SimulatorImplementationVersion();
constexpr uint32_t kSimulatedSpecVersion = 0x00500800;  // VISA 5.8
