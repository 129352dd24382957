// The one interpreter of a macro's records, which the DLL's software path
// and the simulator's native macro function both run, over a bus of the
// test's own: what each record does, on which session, and a wait bounded
// by the bus's clock, which the test moves (so no case can hang).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/record_interpreter.h"

namespace {

// Records every access as "peek16 S 0x6" or "poke16 S 0x4=0x1"; reads
// answer from a table by address (0 elsewhere). Each clock reading moves
// the time on by a millisecond.
class RecordingBus {
public:
    std::vector<std::string> calls;
    std::vector<std::pair<uintptr_t, uint32_t>> values;
    uint32_t timeoutMs = 5;
    uint64_t nowMs = 1000;

    void Peek8(ViSession vi, ViAddr address, uint8_t* value) { *value = static_cast<uint8_t>(Read("peek8", vi, address)); }
    void Peek16(ViSession vi, ViAddr address, uint16_t* value) {
        *value = static_cast<uint16_t>(Read("peek16", vi, address));
    }
    void Peek32(ViSession vi, ViAddr address, ViUInt32* value) { *value = Read("peek32", vi, address); }
    void Poke8(ViSession vi, ViAddr address, uint8_t value) { Write("poke8", vi, address, value); }
    void Poke16(ViSession vi, ViAddr address, uint16_t value) { Write("poke16", vi, address, value); }
    void Poke32(ViSession vi, ViAddr address, uint32_t value) { Write("poke32", vi, address, value); }
    uint32_t TimeoutMs(ViSession) { return timeoutMs; }
    uint64_t Milliseconds() { return nowMs++; }

private:
    static std::string Hex(uint64_t value) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
        return text;
    }
    uint32_t Read(const char* op, ViSession vi, ViAddr address) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        calls.push_back(std::string(op) + " " + std::to_string(vi) + " " + Hex(at));
        for (const auto& entry : values) {
            if (entry.first == at) {
                return entry.second;
            }
        }
        return 0;
    }
    void Write(const char* op, ViSession vi, ViAddr address, uint32_t value) {
        calls.push_back(std::string(op) + " " + std::to_string(vi) + " " +
                        Hex(reinterpret_cast<uintptr_t>(address)) + "=" + Hex(value));
    }
};

MacroOp Record(uint16_t opcode, uint64_t address, uint32_t data = 0, uint32_t data2 = 0) {
    MacroOp op = {};
    op.opcode = opcode;
    op.address = address;
    op.data = data;
    op.data2 = data2;
    return op;
}

TEST(RecordInterpreter, EachRecordMakesItsAccessesOnTheHeadersSession) {
    uint16_t read16 = 0;
    std::vector<MacroOp> ops = {Record(0, 0, 77),
                                Record(MACRO_OP_POKE8, 0x1, 0x1AB),
                                Record(MACRO_OP_POKE16, 0x2, 0x12345),
                                Record(MACRO_OP_POKE32, 0x4, 0xDEADBEEF),
                                Record(MACRO_OP_MODIFY16, 0x6, 0x00F0, 0x0102),
                                Record(MACRO_OP_PEEK8, 0x8),
                                Record(MACRO_OP_PEEK16, 0x6, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&read16))),
                                Record(MACRO_OP_PEEK32, 0xC),
                                Record(0x7777, 0x10),
                                Record(MACRO_OP_DELAY, 0, 999)};
    if (sizeof(void*) == 8 && reinterpret_cast<uintptr_t>(&read16) > 0xFFFFFFFFu) {
        ops[6].data = 0;  // a destination above 4 GiB is not one a record can hold: read into scratch
    }
    RecordingBus bus;
    bus.values = {{0x6, 0x3456}};
    EXPECT_EQ(InterpretMacroRecords(bus, ops.data(), static_cast<uint32_t>(ops.size())), VI_SUCCESS_SYNC);
    const std::vector<std::string> expected = {"poke8 77 0x1=0xAB",     "poke16 77 0x2=0x2345", "poke32 77 0x4=0xDEADBEEF",
                                               "peek16 77 0x6",         "poke16 77 0x6=0x152",  "peek8 77 0x8",
                                               "peek16 77 0x6",         "peek32 77 0xC"};
    EXPECT_EQ(bus.calls, expected);
    if (ops[6].data != 0) {
        EXPECT_EQ(read16, 0x3456);
    }
}

// A wait that is never met polls until the session's time-out has passed
// on the bus's clock, then stops the list with VI_ERROR_TMO.
TEST(RecordInterpreter, AWaitNeverMetEndsAtTheTimeOutOnTheBusClock) {
    const MacroOp ops[] = {Record(0, 0, 5), Record(MACRO_OP_WAIT16, 0x6, 0x8000, 0x8000),
                           Record(MACRO_OP_POKE16, 0x4, 1)};
    RecordingBus bus;
    EXPECT_EQ(InterpretMacroRecords(bus, ops, 3), VI_ERROR_TMO);
    // The first read, then one at each millisecond until 5 have passed.
    EXPECT_EQ(bus.calls.size(), 1u + 4u);
    EXPECT_EQ(bus.calls.back(), "peek16 5 0x6") << "the record after the wait did not run";
}

TEST(RecordInterpreter, AWaitMetAtOnceAsksNeitherTheTimeOutNorTheClock) {
    const MacroOp ops[] = {Record(0, 0, 5), Record(MACRO_OP_WAIT16, 0x6, 0x8000, 0x8000)};
    RecordingBus bus;
    bus.values = {{0x6, 0x8042}};
    bus.timeoutMs = 0;
    EXPECT_EQ(InterpretMacroRecords(bus, ops, 2), VI_SUCCESS_SYNC);
    EXPECT_EQ(bus.nowMs, 1000u);
}

// Where a ViAddr is 32 bits wide, an address beyond them refuses the list
// before any access.
TEST(RecordInterpreter, AnAddressBeyondAViAddrRefusesTheWholeList) {
    const MacroOp ops[] = {Record(0, 0, 5), Record(MACRO_OP_POKE16, 0x4, 1),
                           Record(MACRO_OP_PEEK16, 0x100000006ull)};
    RecordingBus bus;
    const ViStatus status = InterpretMacroRecords(bus, ops, 3);
    if (kViAddrNarrowerThanRecordAddress) {
        EXPECT_EQ(status, VI_ERROR_INV_OFFSET);
        EXPECT_TRUE(bus.calls.empty());
    } else {
        EXPECT_EQ(status, VI_SUCCESS_SYNC);
        EXPECT_EQ(bus.calls.size(), 2u);
    }
}

}  // namespace
