// The attribute table: every value in its type's width and no wider, texts
// terminated within 256 bytes, and the refusals, for instrument and manager
// sessions.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/session_attributes.h"

namespace {

// Checks how session attributes are read and set through an attribute context, which points at a
// definition, a name, settings and a timeout. Values are read into a buffer filled with a guard
// byte, so a test sees both the value and how far the write reached. Instrument tests start from a
// fixture that wires a complete context and then change its members; the manager test uses a
// context with none of them attached.
constexpr unsigned char kGuard = 0xA5;
// Supported only while the context's makersLibrary flag is set. It then reads 1 or 0 after the
// definition's vendorMacro flag, and can't be set.
constexpr ViAttr kVendorMacroAttr = 0x0FFF0016;

// A buffer of guard bytes with room for any attribute.
struct Guarded {
    // Larger than the 256 bytes a text may take, so that a write past that limit lands in the
    // guard and is noticed instead of damaging other memory.
    unsigned char bytes[300];
    Guarded() { std::memset(bytes, kGuard, sizeof bytes); }
    // How many bytes from the start are no longer the guard, counting up to the last changed one.
    size_t Touched() const {
        size_t last = 0;
        for (size_t i = 0; i < sizeof bytes; ++i) {
            // A written byte that happens to equal the guard looks untouched, so the count can
            // come out too low but never too high. The number tests therefore check for at most
            // the width, not exactly the width.
            if (bytes[i] != kGuard) {
                last = i + 1;
            }
        }
        return last;
    }
    // Copies the first bytes into a zeroed 64-bit value, which gives the number on a little-endian
    // machine. The width must not exceed 8.
    uint64_t Number(size_t width) const {
        uint64_t value = 0;
        std::memcpy(&value, bytes, width);
        return value;
    }
};

// The context holds pointers to the members beside it, so a test can change the definition or
// settings after construction and the next call sees it. The fixture must outlive every use of its
// context.
struct Fixture {
    InstrumentDefinition definition;
    SessionSettings settings;
    std::atomic<ViUInt32> timeoutMs{1500};
    AttributeContext context;

    Fixture() {
        // Written in lower case on purpose: the name test expects the parsed, canonical
        // VXI0::24::INSTR instead of this text.
        definition.resource = "vxi0::24::instr";
        ParseResourceName(definition.resource, definition.identity.name);
        definition.space = VI_A24_SPACE;
        definition.vendorMacro = true;
        definition.identity.alias = "DIGITIZER";
        definition.identity.manfId = 0x0F1A;
        definition.identity.modelCode = 0x1234;
        definition.identity.manfName = "Tessaline Instruments";
        definition.identity.modelName = "DZ-16 digitizer";
        definition.identity.slot = 5;
        RegisterDefinition id;
        id.name = "ID";
        id.address = 0x100;
        id.width = 16;
        RegisterDefinition data;
        data.name = "DATA";
        data.address = 0x200;
        data.width = 32;
        // The registers span 0x100 to 0x204, the end of the 32-bit one at 0x200. That gives the
        // memory base of 0x100 and the size of 0x104 in the table below.
        definition.registers = {id, data};
        // Puts the settings at their defaults, which the table below expects: increments of 1,
        // big-endian order and a queue length of 50.
        settings.Reset();
        context.definition = &definition;
        context.timeoutMs = &timeoutMs;
        context.name = &definition.identity.name;
        context.settings = &settings;
        context.lockState = VI_EXCLUSIVE_LOCK;
        context.managerSession = 0x1001;
    }
};

struct NumberCase {
    ViAttr id;
    // In bytes. Bus addresses and sizes use sizeof(void*), so their expected width follows the
    // build's pointer size.
    size_t width;
    uint64_t expected;
};

const NumberCase kNumbers[] = {
    {VI_ATTR_RSRC_IMPL_VERSION, 4, 0x00100000},
    {VI_ATTR_RSRC_SPEC_VERSION, 4, 0x00500800},
    {VI_ATTR_RSRC_LOCK_STATE, 4, VI_EXCLUSIVE_LOCK},
    {VI_ATTR_RM_SESSION, 4, 0x1001},
    {VI_ATTR_TMO_VALUE, 4, 1500},
    {VI_ATTR_MAX_QUEUE_LENGTH, 4, 50},
    {VI_ATTR_INTF_TYPE, 2, VI_INTF_VXI},
    {VI_ATTR_INTF_NUM, 2, 0},
    {VI_ATTR_VXI_LA, 2, 24},
    {VI_ATTR_SLOT, 2, 5},
    {VI_ATTR_MANF_ID, 2, 0x0F1A},
    {VI_ATTR_MODEL_CODE, 2, 0x1234},
    {VI_ATTR_MEM_SPACE, 2, VI_A24_SPACE},
    {VI_ATTR_MEM_BASE, sizeof(void*), 0x100},
    {VI_ATTR_MEM_SIZE, sizeof(void*), 0x104},
    {VI_ATTR_WIN_ACCESS, 2, VI_NMAPPED},
    {VI_ATTR_SRC_INCREMENT, 4, 1},
    {VI_ATTR_DEST_INCREMENT, 4, 1},
    {VI_ATTR_SRC_BYTE_ORDER, 2, VI_BIG_ENDIAN},
    {VI_ATTR_DEST_BYTE_ORDER, 2, VI_BIG_ENDIAN},
    {VI_ATTR_WIN_BYTE_ORDER, 2, VI_BIG_ENDIAN},
    {VI_ATTR_SRC_ACCESS_PRIV, 2, VI_DATA_PRIV},
    {VI_ATTR_DEST_ACCESS_PRIV, 2, VI_DATA_PRIV},
    {VI_ATTR_WIN_ACCESS_PRIV, 2, VI_DATA_PRIV},
    {kVendorMacroAttr, 4, 1},
};

TEST(SessionAttributesTest, NumbersFillExactlyTheWidthOfTheirType) {
    Fixture f;
    // Needed for the last row only, whose attribute is otherwise unsupported.
    f.context.makersLibrary = true;
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(FindAttribute(c.id) != nullptr ? FindAttribute(c.id)->name : "unknown");
        Guarded out;
        ASSERT_EQ(GetSessionAttribute(f.context, c.id, out.bytes), VI_SUCCESS);
        EXPECT_LE(out.Touched(), c.width);
        EXPECT_EQ(out.Number(c.width), c.expected);
        // The type recorded for the attribute must agree with the width that was written, since
        // callers size their buffers by it.
        EXPECT_EQ(AttributeWidth(FindAttribute(c.id)->type), c.width);
    }
}

TEST(SessionAttributesTest, AnUnknownSlotIsMinusOneInSixteenBits) {
    Fixture f;
    f.definition.identity.slot = -1;
    Guarded out;
    ASSERT_EQ(GetSessionAttribute(f.context, VI_ATTR_SLOT, out.bytes), VI_SUCCESS);
    // The value -1 writes two 0xFF bytes and nothing after them. A 32-bit write would touch four
    // bytes and overrun a caller's ViInt16.
    EXPECT_EQ(out.Touched(), 2u);
    ViInt16 slot = 0;
    std::memcpy(&slot, out.bytes, sizeof slot);
    EXPECT_EQ(slot, -1);
    AttributeValue value;
    ASSERT_TRUE(ReadAttribute(*FindAttribute(VI_ATTR_SLOT), f.context, value));
    // The internal value is carried in 64 bits and must be sign-extended: -1 and not 65535, or a
    // condition such as VI_ATTR_SLOT==-1 would fail.
    EXPECT_EQ(static_cast<int64_t>(value.number), -1);
}

struct TextCase {
    ViAttr id;
    const char* expected;
};

TEST(SessionAttributesTest, TextsAreCopiedTerminated) {
    Fixture f;
    const TextCase cases[] = {
        {VI_ATTR_RSRC_CLASS, "INSTR"},
        {VI_ATTR_RSRC_NAME, "VXI0::24::INSTR"},  // canonical, whatever the file's case
        {VI_ATTR_RSRC_MANF_NAME, "Zantrel visasim"},
        {VI_ATTR_MANF_NAME, "Tessaline Instruments"},
        {VI_ATTR_MODEL_NAME, "DZ-16 digitizer"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.expected);
        Guarded out;
        ASSERT_EQ(GetSessionAttribute(f.context, c.id, out.bytes), VI_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<const char*>(out.bytes), c.expected);
        // The text plus its terminator and no padding: "INSTR" touches 6 bytes.
        EXPECT_EQ(out.Touched(), std::strlen(c.expected) + 1);
    }
}

TEST(SessionAttributesTest, ALongestModelNameFillsTheWholeBufferAndNoMore) {
    Fixture f;
    f.definition.identity.modelName = std::string(255, 'M');
    Guarded out;
    ASSERT_EQ(GetSessionAttribute(f.context, VI_ATTR_MODEL_NAME, out.bytes), VI_SUCCESS);
    // 255 characters and the terminator fill the 256 bytes exactly.
    EXPECT_EQ(out.Touched(), 256u);
    EXPECT_EQ(out.bytes[255], '\0');
    // Even a text longer than the file allows stays within 256 bytes.
    f.definition.identity.modelName = std::string(400, 'M');
    Guarded longer;
    ASSERT_EQ(GetSessionAttribute(f.context, VI_ATTR_MODEL_NAME, longer.bytes), VI_SUCCESS);
    // The 400 characters are cut to 255, so the terminator still lands in the last allowed byte.
    EXPECT_EQ(longer.Touched(), 256u);
    EXPECT_EQ(longer.bytes[255], '\0');
}

TEST(SessionAttributesTest, TheMemoryReachesFromTheLowestRegisterOrBlockToTheEndOfTheHighest) {
    Fixture f;
    MemoryBlockDefinition samples;
    samples.name = "SAMPLES";
    samples.address = 0x1000;
    samples.size = 0x400;
    f.definition.memory.blocks = {samples};
    ViBusAddress base = 0;
    ViBusSize size = 0;
    ASSERT_EQ(GetSessionAttribute(f.context, VI_ATTR_MEM_BASE, &base), VI_SUCCESS);
    ASSERT_EQ(GetSessionAttribute(f.context, VI_ATTR_MEM_SIZE, &size), VI_SUCCESS);
    EXPECT_EQ(base, 0x100u);
    // The block ends at 0x1000 + 0x400 = 0x1400, beyond the last register, and the lowest register
    // is at 0x100, so the size is 0x1300. The gaps in between count too.
    EXPECT_EQ(size, 0x1300u);
    f.definition.registers.clear();
    f.definition.memory.blocks.clear();
    ASSERT_EQ(GetSessionAttribute(f.context, VI_ATTR_MEM_SIZE, &size), VI_SUCCESS);
    // With neither registers nor blocks there is no lowest or highest address, and the call must
    // still succeed with a size of 0.
    EXPECT_EQ(size, 0u);
}

TEST(SessionAttributesTest, AMappedWindowReportsItsPlace) {
    Fixture f;
    Guarded unmapped;
    EXPECT_EQ(GetSessionAttribute(f.context, VI_ATTR_WIN_BASE_ADDR, unmapped.bytes), VI_ERROR_NSUP_ATTR);
    // A refused read must leave the caller's buffer alone.
    EXPECT_EQ(unmapped.Touched(), 0u);
    // Filling in the window by hand stands for a mapping; the attributes only report what the
    // context holds.
    f.context.window.access = VI_USE_OPERS;
    f.context.window.base = 0x2000;
    f.context.window.size = 0x100;
    const NumberCase cases[] = {{VI_ATTR_WIN_ACCESS, 2, VI_USE_OPERS},
                                {VI_ATTR_WIN_BASE_ADDR, sizeof(void*), 0x2000},
                                {VI_ATTR_WIN_SIZE, sizeof(void*), 0x100}};
    for (const NumberCase& c : cases) {
        Guarded out;
        ASSERT_EQ(GetSessionAttribute(f.context, c.id, out.bytes), VI_SUCCESS);
        EXPECT_LE(out.Touched(), c.width);
        EXPECT_EQ(out.Number(c.width), c.expected);
    }
}

struct SetCase {
    ViAttr id;
    ViAttrState value;
    ViStatus expected;
};

// An attribute that exists but can't be set answers read-only, one that the session lacks answers
// unsupported, and a settable one with a value outside its range answers unsupported state. The
// cast of -1 makes sure a huge unsigned value isn't cut down to an accepted one.
const SetCase kSets[] = {
    {VI_ATTR_TMO_VALUE, 0, VI_SUCCESS},
    {VI_ATTR_TMO_VALUE, 0xFFFFFFFFu, VI_SUCCESS},
    {VI_ATTR_MAX_QUEUE_LENGTH, 1, VI_SUCCESS},
    {VI_ATTR_MAX_QUEUE_LENGTH, 0, VI_ERROR_NSUP_ATTR_STATE},
    {VI_ATTR_SRC_INCREMENT, 0, VI_SUCCESS},
    {VI_ATTR_SRC_INCREMENT, 1, VI_SUCCESS},
    {VI_ATTR_SRC_INCREMENT, 2, VI_ERROR_NSUP_ATTR_STATE},
    {VI_ATTR_DEST_INCREMENT, static_cast<ViAttrState>(-1), VI_ERROR_NSUP_ATTR_STATE},
    {VI_ATTR_SRC_BYTE_ORDER, VI_LITTLE_ENDIAN, VI_SUCCESS},
    {VI_ATTR_DEST_BYTE_ORDER, 2, VI_ERROR_NSUP_ATTR_STATE},
    {VI_ATTR_WIN_BYTE_ORDER, VI_LITTLE_ENDIAN, VI_SUCCESS},
    {VI_ATTR_SRC_ACCESS_PRIV, VI_D64_NPRIV, VI_SUCCESS},
    {VI_ATTR_DEST_ACCESS_PRIV, VI_PROG_PRIV, VI_SUCCESS},
    {VI_ATTR_WIN_ACCESS_PRIV, 8, VI_ERROR_NSUP_ATTR_STATE},
    {VI_ATTR_RSRC_NAME, 0, VI_ERROR_ATTR_READONLY},
    {VI_ATTR_MANF_ID, 1, VI_ERROR_ATTR_READONLY},
    {VI_ATTR_SLOT, 1, VI_ERROR_ATTR_READONLY},
    {VI_ATTR_WIN_ACCESS, VI_USE_OPERS, VI_ERROR_ATTR_READONLY},
    {VI_ATTR_RSRC_LOCK_STATE, VI_NO_LOCK, VI_ERROR_ATTR_READONLY},
    {VI_ATTR_TERMCHAR, 10, VI_ERROR_NSUP_ATTR},  // a message-based session's
    {0x12345678, 0, VI_ERROR_NSUP_ATTR},
    {kVendorMacroAttr, 1, VI_ERROR_NSUP_ATTR},  // not this library's
};

TEST(SessionAttributesTest, SettingKeepsAllowedValuesAndRefusesTheRest) {
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(FindAttribute(c.id) != nullptr ? FindAttribute(c.id)->name : "unknown");
        // Made anew for each row, so that a value set by one row can't affect the next.
        Fixture f;
        Guarded before;
        // The status is kept because some rows name attributes that can't be read. Setting must
        // not change whether a read succeeds.
        const ViStatus had = GetSessionAttribute(f.context, c.id, before.bytes);
        EXPECT_EQ(SetSessionAttribute(f.context, c.id, c.value), c.expected);
        Guarded after;
        EXPECT_EQ(GetSessionAttribute(f.context, c.id, after.bytes), had);
        // Without this, the lookup below would dereference a null pointer for an id that the table
        // of attributes doesn't know.
        if (had != VI_SUCCESS) {
            continue;
        }
        const size_t width = AttributeWidth(FindAttribute(c.id)->type);
        if (c.expected == VI_SUCCESS) {
            // Reduces the value to the attribute's width, for example to 0xFFFF for two bytes.
            // Width 8 is handled apart because shifting a 64-bit value by 64 is undefined in C++.
            EXPECT_EQ(after.Number(width), static_cast<uint64_t>(c.value) & (width >= 8 ? ~0ull : (1ull << (8 * width)) - 1));
        } else {
            // Compares the whole buffer, guard bytes included, so a change in either the value or
            // its width shows.
            EXPECT_EQ(std::memcmp(before.bytes, after.bytes, sizeof before.bytes), 0);  // unchanged
        }
    }
}

TEST(SessionAttributesTest, TheSessionsSettingsAreWhatItsAccessesRead) {
    Fixture f;
    ASSERT_EQ(SetSessionAttribute(f.context, VI_ATTR_SRC_INCREMENT, 0), VI_SUCCESS);
    ASSERT_EQ(SetSessionAttribute(f.context, VI_ATTR_DEST_BYTE_ORDER, VI_LITTLE_ENDIAN), VI_SUCCESS);
    ASSERT_EQ(SetSessionAttribute(f.context, VI_ATTR_TMO_VALUE, 250), VI_SUCCESS);
    EXPECT_EQ(f.settings.srcIncrement.load(), 0);
    EXPECT_EQ(f.settings.destByteOrder.load(), VI_LITTLE_ENDIAN);
    // The timeout is stored in its own atomic, outside the settings, so it is checked separately
    // and isn't part of their Reset.
    EXPECT_EQ(f.timeoutMs.load(), 250u);
    f.settings.Reset();
    EXPECT_EQ(f.settings.srcIncrement.load(), 1);
}

TEST(SessionAttributesTest, TheQueueLengthBecomesReadOnlyOnceTheQueueIsMade) {
    Fixture f;
    ASSERT_EQ(SetSessionAttribute(f.context, VI_ATTR_MAX_QUEUE_LENGTH, 10), VI_SUCCESS);
    // Set by hand here in place of making a queue. The refused 20 must then leave the earlier 10
    // in force.
    f.settings.queueLengthFixed = true;
    EXPECT_EQ(SetSessionAttribute(f.context, VI_ATTR_MAX_QUEUE_LENGTH, 20), VI_ERROR_ATTR_READONLY);
    EXPECT_EQ(f.settings.maxQueueLength.load(), 10u);
}

TEST(SessionAttributesTest, TheMakersAttributeIsTheMakersLibrarysOnly) {
    Fixture f;
    Guarded out;
    EXPECT_EQ(GetSessionAttribute(f.context, kVendorMacroAttr, out.bytes), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(out.Touched(), 0u);
    f.context.makersLibrary = true;
    // Even where the attribute is supported it can only be read.
    EXPECT_EQ(SetSessionAttribute(f.context, kVendorMacroAttr, 0), VI_ERROR_ATTR_READONLY);
    f.definition.vendorMacro = false;
    ASSERT_EQ(GetSessionAttribute(f.context, kVendorMacroAttr, out.bytes), VI_SUCCESS);
    EXPECT_EQ(out.Number(4), 0u);
}

TEST(SessionAttributesTest, TheManagerAnswersItsOwnAttributesOnly) {
    // Nothing is attached to this context, neither definition, name, settings nor timeout, and
    // that is what makes it a manager session.
    AttributeContext manager;
    const TextCase texts[] = {{VI_ATTR_RSRC_CLASS, "RM"}, {VI_ATTR_RSRC_MANF_NAME, "Zantrel visasim"}};
    for (const TextCase& c : texts) {
        Guarded out;
        ASSERT_EQ(GetSessionAttribute(manager, c.id, out.bytes), VI_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<const char*>(out.bytes), c.expected);
    }
    Guarded lock;
    ASSERT_EQ(GetSessionAttribute(manager, VI_ATTR_RSRC_LOCK_STATE, lock.bytes), VI_SUCCESS);
    EXPECT_EQ(lock.Number(4), static_cast<uint64_t>(VI_NO_LOCK));
    const ViAttr instrumentOnly[] = {VI_ATTR_TMO_VALUE, VI_ATTR_MANF_ID, VI_ATTR_INTF_TYPE, VI_ATTR_WIN_ACCESS,
                                     VI_ATTR_SRC_INCREMENT, kVendorMacroAttr};
    for (ViAttr id : instrumentOnly) {
        Guarded out;
        EXPECT_EQ(GetSessionAttribute(manager, id, out.bytes), VI_ERROR_NSUP_ATTR);
        EXPECT_EQ(out.Touched(), 0u);
        // Unsupported takes precedence over read-only: VI_ATTR_MANF_ID is read-only for an
        // instrument, but the manager doesn't have it at all.
        EXPECT_EQ(SetSessionAttribute(manager, id, 0), VI_ERROR_NSUP_ATTR);
    }
    EXPECT_EQ(SetSessionAttribute(manager, VI_ATTR_RSRC_CLASS, 0), VI_ERROR_ATTR_READONLY);
}

TEST(SessionAttributesTest, AttributesAreFoundByNameIgnoringCase) {
    ASSERT_NE(FindAttributeNamed("VI_ATTR_MANF_ID"), nullptr);
    EXPECT_EQ(FindAttributeNamed("vi_attr_manf_id")->id, static_cast<ViAttr>(VI_ATTR_MANF_ID));
    // The whole name must agree: neither a shortened name nor one with an extra character may find
    // the attribute.
    EXPECT_EQ(FindAttributeNamed("VI_ATTR_MANF"), nullptr);
    EXPECT_EQ(FindAttributeNamed("VI_ATTR_MANF_ID_"), nullptr);
}

}  // namespace
