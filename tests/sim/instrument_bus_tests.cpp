// An instrument's memory and registers as its bus sees them, as a table: each
// case declares registers and memory blocks, then accesses and moves in a
// byte order, and what each must answer.

#include <gtest/gtest.h>

#include "sim/instrument_bus.h"

namespace {

// Checks reads, writes and block moves on an InstrumentBus, mostly through a table of cases. Each
// case lists registers, memory blocks and steps built with the small helper functions; the
// parameterized test makes new models and a bus from them and runs the steps in order, so a later
// step sees what earlier ones changed. Single accesses are compared in the test itself, while
// moves go through CheckMove, which picks the element type from the step's width. The tests after
// the table cover which block or register was reached, a move of a megabyte and a move of no
// elements.
enum class Op { Read, Write, MoveIn, MoveOut };

constexpr ByteOrder kBig = ByteOrder::Big;
constexpr ByteOrder kLittle = ByteOrder::Little;

// The helpers below fill this by position, so a field added or moved here must be matched in each
// of their braces.
struct Step {
    Op op;
    uint64_t address;
    int width;
    ByteOrder order;
    // Read: the value expected; Write: the value written. MoveIn: the values
    // expected of the elements moved; MoveOut: the values written.
    std::vector<uint64_t> values;
    BusError error = BusError::None;
    bool increment = true;
    // Zero means "not given", so the table cannot ask for a move of no elements; a separate test
    // at the end does that.
    size_t count = 0;  // MoveIn: elements asked for (the values' number when 0)
    size_t done = 0;   // moves: elements moved (the values' number when 0)
};

// The value is compared on an error too, so a failing read has to expect all ones in its width,
// such as 0xFFFF for 16 bits.
Step Read(uint64_t address, int width, ByteOrder order, uint64_t expected, BusError error = BusError::None) {
    return {Op::Read, address, width, order, {expected}, error};
}
Step Write(uint64_t address, int width, ByteOrder order, uint64_t value, BusError error = BusError::None) {
    return {Op::Write, address, width, order, {value}, error};
}
// Built this way, the move is expected to complete without error. One that breaks off is wrapped
// in Stopped.
Step MoveIn(uint64_t address, int width, ByteOrder order, std::vector<uint64_t> expected, bool increment = true) {
    return {Op::MoveIn, address, width, order, std::move(expected), BusError::None, increment};
}
Step MoveOut(uint64_t address, int width, ByteOrder order, std::vector<uint64_t> values, bool increment = true) {
    return {Op::MoveOut, address, width, order, std::move(values), BusError::None, increment};
}
// A move of `count` elements that stops after `done` of them with `error`;
// `values` are those of the elements moved (MoveIn) or all to write (MoveOut).
Step Stopped(Step step, size_t count, size_t done, BusError error) {
    // Must not be 0, or CheckMove ignores `done` and expects as many elements as there are values.
    step.count = count;
    step.done = done;
    step.error = error;
    return step;
}

// `reads` are values handed out one per read, the last one repeating: {1, 2, 3} read five times
// gives 1, 2, 3, 3, 3. Bits set in `clearOnWrite` are cleared by writing a one to them: 0x00FF
// after writes of 0x0001, 0x0002 and 0x0080 is 0x007C.
RegisterDefinition Reg(const char* name, uint64_t address, int width, uint64_t reset = 0,
                       std::vector<uint64_t> reads = {}, uint64_t clearOnWrite = 0) {
    RegisterDefinition reg;
    reg.name = name;
    reg.address = address;
    reg.width = width;
    reg.reset = reset;
    reg.reads = std::move(reads);
    reg.clearOnWrite = clearOnWrite;
    return reg;
}

// `fill` is the starting value of each byte, so a fill of 0xA5 reads as 0xA5A5 in 16 bits.
MemoryBlockDefinition Block(const char* name, uint64_t address, uint64_t size, uint8_t fill = 0,
                            bool readOnly = false) {
    MemoryBlockDefinition block;
    block.name = name;
    block.address = address;
    block.size = size;
    block.fill = fill;
    block.readOnly = readOnly;
    return block;
}

// The name becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores.
struct BusCase {
    const char* name;
    ByteOrder busOrder;
    std::vector<RegisterDefinition> registers;
    std::vector<MemoryBlockDefinition> blocks;
    std::vector<Step> steps;
};

// Sixteen bytes below the end of the 64-bit space: a 16-byte block here ends exactly at the top,
// where start plus size wraps to 0.
constexpr uint64_t kTop = 0xFFFFFFFFFFFFFFF0ull;

// For memory, the order given in the step decides how bytes make up a value. Writing 0x01020304
// big-endian at 0x1000 stores 01 02 03 04, so the byte at 0x1003 is 0x04 and a little-endian read
// of the same word gives 0x04030201. A register holds a number in the bus's order and has its
// bytes turned round for the other one: 0x1234 on a big-endian bus reads as 0x3412 in
// little-endian. Steps within a case build on each other, so they can't be reordered freely.
const BusCase kCases[] = {
    {"ABigEndianBlockHoldsTheMostSignificantByteFirst",
     kBig,
     {},
     {Block("M", 0x1000, 16)},
     {Write(0x1000, 32, kBig, 0x01020304), Read(0x1000, 8, kBig, 0x01), Read(0x1003, 8, kBig, 0x04),
      Read(0x1000, 16, kBig, 0x0102), Read(0x1002, 16, kBig, 0x0304), Read(0x1000, 64, kBig, 0x0102030400000000ull),
      Read(0x1000, 32, kLittle, 0x04030201), Read(0x1000, 16, kLittle, 0x0201)}},
    {"ALittleEndianBlockHoldsTheLeastSignificantByteFirst",
     kLittle,
     {},
     {Block("M", 0x1000, 16)},
     {Write(0x1000, 32, kLittle, 0x01020304), Read(0x1000, 8, kLittle, 0x04), Read(0x1003, 8, kLittle, 0x01),
      Read(0x1000, 32, kBig, 0x04030201), Write(0x1008, 64, kBig, 0x1122334455667788ull),
      Read(0x1008, 8, kLittle, 0x11), Read(0x1008, 64, kLittle, 0x8877665544332211ull)}},
    {"ABlockStartsWithItsFillAndAReadOnlyOneRefusesWrites",
     kBig,
     {},
     {Block("ROM", 0x0, 8, 0xA5, true), Block("RAM", 0x8, 8, 0x3C)},
     {Read(0x0, 16, kBig, 0xA5A5), Write(0x0, 16, kBig, 0x1234, BusError::ReadOnly), Read(0x0, 32, kBig, 0xA5A5A5A5),
      Read(0x8, 64, kBig, 0x3C3C3C3C3C3C3C3Cull)}},
    {"AnAccessOffItsWidthsGridIsMisalignedAndReadsAllOnes",
     kBig,
     {},
     {Block("M", 0x1000, 16, 0x11)},
     {Read(0x1001, 16, kBig, 0xFFFF, BusError::Misaligned), Read(0x1002, 32, kBig, 0xFFFFFFFF, BusError::Misaligned),
      Read(0x1004, 64, kBig, ~0ull, BusError::Misaligned), Write(0x1001, 16, kBig, 0, BusError::Misaligned),
      Read(0x1001, 8, kBig, 0x11), Read(0x1000, 16, kBig, 0x1111)}},
    {"AnAccessThatRunsPastTheBlocksEndIsABusError",
     kBig,
     {},
     {Block("M", 0x1000, 6), Block("N", 0x1008, 8)},
     {Read(0x1004, 32, kBig, 0xFFFFFFFF, BusError::Nothing), Read(0x1006, 16, kBig, 0xFFFF, BusError::Nothing),
      Read(0x1004, 16, kBig, 0x0000)}},
    {"AMoveWalksABlockInEitherOrder",
     kBig,
     {},
     {Block("M", 0x2000, 16)},
     {MoveOut(0x2000, 32, kBig, {0x01020304, 0x05060708, 0x090A0B0C}),
      MoveIn(0x2000, 32, kBig, {0x01020304, 0x05060708, 0x090A0B0C}),
      MoveIn(0x2000, 32, kLittle, {0x04030201, 0x08070605}), MoveIn(0x2002, 16, kBig, {0x0304, 0x0506}),
      MoveIn(0x2000, 8, kBig, {0x01, 0x02, 0x03}), MoveIn(0x2000, 64, kBig, {0x0102030405060708ull}),
      MoveOut(0x2008, 16, kLittle, {0xBBAA, 0xDDCC}), MoveIn(0x2008, 8, kBig, {0xAA, 0xBB, 0xCC, 0xDD})}},
    {"ALongMoveTurnsEveryElementRoundWholeWordsAndTail",
     kBig,
     {},
     {Block("M", 0x0, 32)},
     {MoveOut(0x0, 16, kBig, {0x0102, 0x0304, 0x0506, 0x0708, 0x090A}),
      MoveIn(0x0, 8, kBig, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A}),
      MoveIn(0x0, 16, kBig, {0x0102, 0x0304, 0x0506, 0x0708, 0x090A}),
      MoveOut(0x10, 32, kBig, {0x11223344, 0x55667788, 0x99AABBCC}),
      MoveIn(0x10, 8, kBig, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}),
      MoveIn(0x10, 32, kBig, {0x11223344, 0x55667788, 0x99AABBCC}),
      MoveIn(0x10, 64, kBig, {0x1122334455667788ull})}},
    {"AMovePastTheBlocksEndStopsWhereNothingIs",
     kBig,
     {},
     {Block("M", 0x2000, 8, 0x77)},
     {Stopped(MoveIn(0x2000, 32, kBig, {0x77777777, 0x77777777}), 5, 2, BusError::Nothing),
      Stopped(MoveOut(0x2004, 32, kBig, {1, 2, 3}), 3, 1, BusError::Nothing), MoveIn(0x2004, 32, kBig, {1})}},
    {"AMoveGoesOnFromABlockIntoTheRegisterAfterIt",
     kBig,
     {Reg("AFTER", 0x1008, 32, 0xCAFEF00D)},
     {Block("M", 0x1000, 8, 0x01)},
     {MoveIn(0x1000, 32, kBig, {0x01010101, 0x01010101, 0xCAFEF00D}),
      Stopped(MoveIn(0x1004, 32, kBig, {0x01010101, 0xCAFEF00D}), 3, 2, BusError::Nothing)}},
    {"AMoveAtOneAddressDrainsAFifoAndRepeatsItsLastValue",
     kBig,
     {Reg("FIFO", 0x100, 32, 0, {1, 2, 3})},
     {},
     {MoveIn(0x100, 32, kBig, {1, 2, 3, 3, 3}, false), Read(0x100, 32, kBig, 3)}},
    {"AMoveWalkingPastAFifoMeetsNothing",
     kBig,
     {Reg("FIFO", 0x100, 32, 0, {1, 2, 3})},
     {},
     {Stopped(MoveIn(0x100, 32, kBig, {1}), 4, 1, BusError::Nothing), MoveIn(0x100, 32, kBig, {2, 3}, false)}},
    {"AMoveOutAtOneAddressWritesTheRegisterEachTime",
     kBig,
     {Reg("EVENTS", 0x10, 16, 0x00FF, {}, 0x00FF)},
     {},
     {MoveOut(0x10, 16, kBig, {0x0001, 0x0002, 0x0080}, false), Read(0x10, 16, kBig, 0x007C)}},
    {"AMoveAtOneAddressOfABlockRepeatsOneElement",
     kBig,
     {},
     {Block("M", 0x0, 8)},
     {Write(0x4, 32, kBig, 0xABCD0123), MoveIn(0x4, 32, kBig, {0xABCD0123, 0xABCD0123, 0xABCD0123}, false),
      MoveOut(0x0, 16, kBig, {1, 2, 3}, false), Read(0x0, 16, kBig, 3), Read(0x2, 16, kBig, 0)}},
    {"AMoveOfAnotherWidthThanTheRegistersIsABusError",
     kBig,
     {Reg("DATA", 0x100, 32, 5)},
     {},
     {Stopped(MoveIn(0x100, 16, kBig, {}), 2, 0, BusError::Width),
      Stopped(MoveOut(0x100, 16, kBig, {1, 2}), 2, 0, BusError::Width), Read(0x100, 32, kBig, 5)}},
    {"AMoveToAReadOnlyBlockWritesNothing",
     kBig,
     {},
     {Block("ROM", 0x0, 8, 0x42, true)},
     {Stopped(MoveOut(0x0, 32, kBig, {1, 2}), 2, 0, BusError::ReadOnly),
      Stopped(MoveOut(0x0, 32, kBig, {1, 2}, false), 2, 0, BusError::ReadOnly), MoveIn(0x0, 32, kBig, {0x42424242, 0x42424242})}},
    {"AMoveThatStartsOffTheGridOfABlockIsMisaligned",
     kBig,
     {},
     {Block("M", 0x0, 16)},
     {Stopped(MoveIn(0x2, 32, kBig, {}), 2, 0, BusError::Misaligned),
      Stopped(MoveOut(0x1, 16, kBig, {1}), 1, 0, BusError::Misaligned)}},
    {"AMoveThatStartsWhereNothingIsMovesNothing",
     kBig,
     {Reg("A", 0x0, 32)},
     {},
     {Stopped(MoveIn(0x40, 32, kBig, {}), 3, 0, BusError::Nothing)}},
    {"AMoveStopsAtTheEndOfTheSixtyFourBitSpaceRatherThanWrapRound",
     kBig,
     {Reg("ZERO", 0x0, 32, 0x12345678)},
     {Block("TOP", kTop, 16, 0x99)},
     {Stopped(MoveIn(kTop, 32, kBig, {0x99999999, 0x99999999, 0x99999999, 0x99999999}), 5, 4, BusError::Nothing),
      Write(kTop + 8, 64, kBig, 0x0102030405060708ull), Read(kTop + 15, 8, kBig, 0x08)}},
    {"ARegisterSeenInTheOtherOrderHasItsBytesTurnedRound",
     kBig,
     {Reg("W16", 0x0, 16, 0x1234), Reg("W32", 0x4, 32, 0x01020304), Reg("W64", 0x8, 64, 0x0102030405060708ull),
      Reg("W8", 0x10, 8, 0xAB)},
     {},
     {Read(0x0, 16, kLittle, 0x3412), Read(0x4, 32, kLittle, 0x04030201), Read(0x8, 64, kLittle, 0x0807060504030201ull),
      Read(0x10, 8, kLittle, 0xAB), Write(0x0, 16, kLittle, 0xCDAB), Read(0x0, 16, kBig, 0xABCD),
      Write(0x8, 64, kBig, 0xFFEEDDCCBBAA9988ull), Read(0x8, 64, kBig, 0xFFEEDDCCBBAA9988ull)}},
    {"AnInstrumentWithNothingAnswersEveryAccessWithABusError",
     kBig,
     {},
     {},
     {Read(0x0, 8, kBig, 0xFF, BusError::Nothing), Write(0x0, 64, kBig, 0, BusError::Nothing)}},
};

// Time stands still at 0, so no result in these tests can come from time passing.
struct StepTime : AccessTime {
    uint64_t Microseconds() override { return 0; }
};

// The bus is not told a width; it can only take it from the type of the buffer pointer, so T has
// to be as wide as the step says. The overload below sees to that.
template <typename T>
void CheckMove(InstrumentBus& bus, const Step& step, AccessTime& time) {
    // Without a count, the move is expected to transfer all the values. With one, the two numbers
    // differ: Stopped(..., 5, 2, ...) asks for 5 elements and expects 2 to arrive.
    const size_t count = step.count != 0 ? step.count : step.values.size();
    const size_t done = step.count != 0 ? step.done : step.values.size();
    BusMove move;
    if (step.op == Op::MoveIn) {
        // Sized for the elements asked for, not those expected, since the bus is given `count` as
        // the room it may fill.
        std::vector<T> buffer(count, 0);
        move = bus.MoveIn(step.address, step.increment, step.order, count, buffer.data(), time);
        // Only the elements that should have arrived are compared; the second bound keeps the
        // index within the values listed.
        for (size_t i = 0; i < done && i < step.values.size(); ++i) {
            EXPECT_EQ(buffer[i], static_cast<T>(step.values[i])) << "element " << i;
        }
    } else {
        // Here the number of values sets the length of the move, including those that should not
        // get through. A stopped MoveOut therefore lists them all: {1, 2, 3} at 0x2004, in a block
        // that ends at 0x2008, stores the 1 and stops with `done` at 1.
        std::vector<T> buffer(step.values.begin(), step.values.end());
        move = bus.MoveOut(step.address, step.increment, step.order, buffer.size(), buffer.data(), time);
    }
    EXPECT_EQ(move.error, step.error);
    EXPECT_EQ(move.done, step.op == Op::MoveIn ? done : (step.count != 0 ? step.done : step.values.size()));
}

// Turns the step's run-time width into the element type. A width other than 8, 16 or 32 is run as
// 64 bits.
void CheckMove(InstrumentBus& bus, const Step& step, AccessTime& time) {
    switch (step.width) {
    case 8: CheckMove<uint8_t>(bus, step, time); break;
    case 16: CheckMove<uint16_t>(bus, step, time); break;
    case 32: CheckMove<uint32_t>(bus, step, time); break;
    default: CheckMove<uint64_t>(bus, step, time); break;
    }
}

class InstrumentBusTable : public ::testing::TestWithParam<BusCase> {};

TEST_P(InstrumentBusTable, AnswersEveryStep) {
    const BusCase& c = GetParam();
    // The models are built anew for each case, because reads can drain a register's queue and
    // writes change memory; nothing carries over to the next case.
    InstrumentDefinition definition;
    definition.registers = c.registers;
    definition.memory.byteOrder = c.busOrder;
    definition.memory.blocks = c.blocks;
    RegisterModel registers(definition);
    MemoryModel memory(definition.memory);
    // The bus gets the same byte order as the memory definition above; a case has just one order
    // for both.
    InstrumentBus bus(registers, memory, c.busOrder);
    StepTime time;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        // The expectations are shared by all steps, so a failure could not be placed without this
        // number. It counts from 0 in the case's list.
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.op) {
        case Op::Read: {
            const BusAccess access = bus.Read(step.address, step.width, step.order, time);
            EXPECT_EQ(access.error, step.error);
            // Compared whatever the error, which is how the all-ones answer of a failed read is
            // checked.
            EXPECT_EQ(access.value, step.values[0]);
            break;
        }
        case Op::Write:
            EXPECT_EQ(bus.Write(step.address, step.width, step.order, step.values[0], time).error, step.error);
            break;
        // Takes both MoveIn and MoveOut; CheckMove tells them apart by `op`.
        default:
            CheckMove(bus, step, time);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstrumentBusTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

TEST(InstrumentBus, TellsWhichBlockOrRegisterAnAccessReached) {
    InstrumentDefinition definition;
    definition.registers = {Reg("A", 0x0, 16), Reg("B", 0x2, 16)};
    definition.memory.blocks = {Block("LOW", 0x100, 0x10), Block("HIGH", 0x200, 0x10)};
    RegisterModel registers(definition);
    MemoryModel memory(definition.memory);
    InstrumentBus bus(registers, memory, ByteOrder::Big);
    StepTime time;
    EXPECT_EQ(bus.Read(0x2, 16, kBig, time).registerIndex, 1);
    // HIGH is second in the list, hence index 1. The access is the last 32-bit word that fits:
    // 0x20C plus 4 is 0x210, the block's end.
    EXPECT_EQ(bus.Read(0x20C, 32, kBig, time).block, 1);
    EXPECT_EQ(memory.Block(bus.Read(0x20C, 32, kBig, time).block).name, "HIGH");
    // The last byte of LOW, 0x100 + 0x10 - 1. The next address, 0x110, belongs to nothing, so both
    // indexes are -1 there.
    EXPECT_EQ(bus.Read(0x10F, 8, kBig, time).block, 0);
    const BusAccess nothing = bus.Read(0x110, 8, kBig, time);
    EXPECT_EQ(nothing.block, -1);
    EXPECT_EQ(nothing.registerIndex, -1);
    uint32_t values[2] = {};
    // A move reports its block as well. Two 4-byte elements from 0x208 end exactly at 0x210.
    EXPECT_EQ(bus.MoveIn(0x208, true, kBig, 2, values, time).block, 1);
}

TEST(InstrumentBus, AMoveOfAMegabyteMatchesAByteByByteRead) {
    InstrumentDefinition definition;
    definition.memory.blocks = {Block("SAMPLES", 0x100000, 1 << 20)};
    RegisterModel registers(definition);
    MemoryModel memory(definition.memory);
    InstrumentBus bus(registers, memory, ByteOrder::Big);
    StepTime time;
    // 2^18 elements of 4 bytes fill the block of 2^20 bytes exactly.
    std::vector<uint32_t> written(1 << 18);
    for (size_t i = 0; i < written.size(); ++i) {
        // Multiplying by an odd number and keeping 32 bits gives a different value for each index,
        // so an element stored in the wrong place shows up.
        written[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    ASSERT_EQ(bus.MoveOut(0x100000, true, kBig, written.size(), written.data(), time).done, written.size());
    // The first two, one in the middle and the last are read back through single accesses, so this
    // check does not depend on MoveIn. The braces give all four the type size_t, which the list
    // needs to be deduced.
    for (size_t i : {size_t{0}, size_t{1}, size_t{12345}, written.size() - 1}) {
        uint64_t word = 0;
        for (int b = 0; b < 4; ++b) {
            // Earlier bytes move up as later ones arrive, so the lowest address ends on top, as
            // big-endian storage requires: 01 02 03 04 becomes 0x01020304.
            word = (word << 8) | bus.Read(0x100000 + i * 4 + static_cast<uint64_t>(b), 8, kBig, time).value;
        }
        EXPECT_EQ(word, written[i]) << "element " << i;
    }
    std::vector<uint32_t> read(written.size());
    // Written big-endian and read little-endian, each element should come back with its bytes
    // reversed.
    ASSERT_EQ(bus.MoveIn(0x100000, true, kLittle, read.size(), read.data(), time).done, read.size());
    // The reversal is spelled out by hand: 0x11223344 gives 0x44000000, 0x00330000, 0x00002200 and
    // 0x00000011, together 0x44332211.
    EXPECT_EQ(read[7], ((written[7] & 0xFF) << 24) | ((written[7] & 0xFF00) << 8) | ((written[7] >> 8) & 0xFF00) |
                           (written[7] >> 24));
}

}  // namespace

namespace {

TEST(InstrumentBus, AMoveOfNoElementsTouchesNothing) {
    InstrumentDefinition definition;
    // Each read of this register uses up a value, so even one stray access would leave a trace.
    definition.registers = {Reg("FIFO", 0x0, 32, 0, {7, 8})};
    RegisterModel registers(definition);
    MemoryModel memory(definition.memory);
    InstrumentBus bus(registers, memory, ByteOrder::Big);
    StepTime time;
    uint32_t value = 0;
    const BusMove none = bus.MoveIn(0x0, false, kBig, 0, &value, time);
    EXPECT_EQ(none.error, BusError::None);
    EXPECT_EQ(none.done, 0u);
    // Still the first value, 7. Had the empty move read the register once, this would be 8.
    EXPECT_EQ(bus.Read(0x0, 32, kBig, time).value, 7u);
}

}  // namespace
