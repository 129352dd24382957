// The register model as a table: each case gives a few registers and rules,
// then accesses at given times and what each must answer.

#include <gtest/gtest.h>

#include "sim/register_model.h"

namespace {

enum class Op { Read, Write };

struct Step {
    Op op;
    uint64_t address;
    int width;
    uint32_t value;  // write: the value written; read: the value expected
    uint64_t atUs;
    AccessError error = AccessError::None;
};

struct ModelCase {
    const char* name;
    std::vector<RegisterDefinition> registers;
    std::vector<RuleDefinition> rules;
    std::vector<Step> steps;
};

RegisterDefinition Reg(const char* name, uint64_t address, int width, uint32_t reset = 0, uint32_t readOnly = 0,
                 uint32_t clearOnWrite = 0, std::vector<uint32_t> reads = {}) {
    RegisterDefinition reg;
    reg.name = name;
    reg.address = address;
    reg.width = width;
    reg.reset = reset;
    reg.readOnly = readOnly;
    reg.clearOnWrite = clearOnWrite;
    reg.reads = std::move(reads);
    return reg;
}

// Register 0 is CTRL at 0x04, register 1 STATUS at 0x06.
RuleDefinition Rule(uint32_t mask, uint32_t equals, uint32_t set, uint32_t clear, uint64_t afterUs) {
    RuleDefinition rule;
    rule.trigger = 0;
    rule.mask = mask;
    rule.equals = equals;
    rule.target = 1;
    rule.set = set;
    rule.clear = clear;
    rule.afterUs = afterUs;
    return rule;
}

Step Read(uint64_t address, int width, uint32_t expected, uint64_t atUs = 0) {
    return {Op::Read, address, width, expected, atUs};
}
Step Write(uint64_t address, int width, uint32_t value, uint64_t atUs = 0) {
    return {Op::Write, address, width, value, atUs};
}
Step BusError(Op op, uint64_t address, int width, uint32_t value, AccessError error) {
    return {op, address, width, value, 0, error};
}

const std::vector<RegisterDefinition> kCtrlStatus = {Reg("CTRL", 0x04, 16), Reg("STATUS", 0x06, 16)};

const ModelCase kCases[] = {
    {"ResetValuesAndPlainBitsTakeTheWrite",
     {Reg("A", 0x00, 8, 0x5A), Reg("B", 0x02, 16, 0x1234), Reg("C", 0x10, 32, 0xDEADBEEF)},
     {},
     {Read(0x00, 8, 0x5A), Read(0x02, 16, 0x1234), Read(0x10, 32, 0xDEADBEEF), Write(0x02, 16, 0xBEEF),
      Read(0x02, 16, 0xBEEF), Write(0x10, 32, 0x01020304), Read(0x10, 32, 0x01020304)}},
    {"ReadOnlyBitsKeepTheirValue",
     {Reg("ID", 0x00, 16, 0x5A17, 0xFF00)},
     {},
     {Write(0x00, 16, 0x0000), Read(0x00, 16, 0x5A00), Write(0x00, 16, 0xFFFF), Read(0x00, 16, 0x5AFF)}},
    {"AWrittenOneClearsAndAWrittenZeroLeaves",
     {Reg("EVENTS", 0x00, 16, 0x00F3, 0, 0x00FF)},
     {},
     {Write(0x00, 16, 0x0001), Read(0x00, 16, 0x00F2), Write(0x00, 16, 0x0000), Read(0x00, 16, 0x00F2),
      Write(0x00, 16, 0x1F00), Read(0x00, 16, 0x1FF2)}},
    {"ReadOnlyWinsOverClearOnWrite",
     {Reg("S", 0x00, 16, 0x8001, 0x8000, 0x8001)},
     {},
     {Write(0x00, 16, 0xFFFF), Read(0x00, 16, 0xFFFE)}},
    {"ReadsComeInTurnThenTheLastAgainWhateverIsWritten",
     {Reg("FIFO", 0x00, 16, 0x0000, 0, 0, {1, 2, 3})},
     {},
     {Read(0x00, 16, 1), Write(0x00, 16, 0x7777), Read(0x00, 16, 2), Read(0x00, 16, 3), Read(0x00, 16, 3),
      Write(0x00, 16, 0x8888), Read(0x00, 16, 3)}},
    {"ARuleAppliesOnlyAfterItsDelay",
     kCtrlStatus,
     {Rule(0x0001, 0x0001, 0x8000, 0x0000, 500)},
     {Write(0x04, 16, 0x0001, 1000), Read(0x06, 16, 0x0000, 1499), Read(0x06, 16, 0x8000, 1500)}},
    {"ARuleWithoutDelayAppliesAtTheWrite",
     {Reg("CTRL", 0x04, 16), Reg("STATUS", 0x06, 16, 0x80FF)},
     {Rule(0x0001, 0x0001, 0x0000, 0x8001, 0)},
     {Write(0x04, 16, 0x0001, 10), Read(0x06, 16, 0x00FE, 10)}},
    {"ARuleWhoseConditionTheWriteMissesDoesNothing",
     kCtrlStatus,
     {Rule(0x0101, 0x0101, 0x8000, 0x0000, 0)},
     {Write(0x04, 16, 0x0001), Read(0x06, 16, 0x0000), Write(0x04, 16, 0x0101), Read(0x06, 16, 0x8000)}},
    {"ARuleTestsTheValueTheWriteLeaves",
     {Reg("CTRL", 0x04, 16, 0x0100, 0x0100), Reg("STATUS", 0x06, 16)},
     {Rule(0x0101, 0x0101, 0x0001, 0x0000, 0)},
     {Write(0x04, 16, 0x0001), Read(0x06, 16, 0x0001)}},
    {"ARuleMetAgainWhilePendingComesDueAfterTheLatestWrite",
     kCtrlStatus,
     {Rule(0x0001, 0x0001, 0x8000, 0x0000, 500)},
     {Write(0x04, 16, 0x0001, 0), Write(0x04, 16, 0x0001, 400), Read(0x06, 16, 0x0000, 600),
      Read(0x06, 16, 0x8000, 900)}},
    {"ARuleDueBeyondTheEndOfTheClockNeverApplies",
     kCtrlStatus,
     {Rule(0x0001, 0x0001, 0x8000, 0x0000, UINT64_MAX - 100)},
     {Write(0x04, 16, 0x0001, 1000), Read(0x06, 16, 0x0000, 1001), Read(0x06, 16, 0x0000, UINT64_MAX - 1)}},
    {"ARuleOfTheLongestDelayAppliesADayLater",
     kCtrlStatus,
     {Rule(0x0001, 0x0001, 0x8000, 0x0000, kMaxAfterUs)},
     {Write(0x04, 16, 0x0001, 5), Read(0x06, 16, 0x0000, kMaxAfterUs + 4), Read(0x06, 16, 0x8000, kMaxAfterUs + 5)}},
    {"DueRulesApplyInTheOrderTheyCameDue",
     kCtrlStatus,
     {Rule(0x0001, 0x0001, 0x8000, 0x0000, 300), Rule(0x0002, 0x0002, 0x0000, 0x8000, 100)},
     // set at 300 after clear at 100, both due by 1000: the later one wins
     {Write(0x04, 16, 0x0003, 0), Read(0x06, 16, 0x8000, 1000)}},
    {"NoRegisterIsABusErrorThatReadsAllOnes",
     kCtrlStatus,
     {},
     {BusError(Op::Read, 0x08, 16, 0xFFFF, AccessError::NoRegister),
      BusError(Op::Read, 0x08, 8, 0xFF, AccessError::NoRegister),
      BusError(Op::Write, 0x08, 32, 0x1, AccessError::NoRegister)}},
    {"AnotherWidthIsABusErrorThatChangesNothing",
     {Reg("STATUS", 0x06, 16, 0x1234)},
     {},
     {BusError(Op::Read, 0x06, 8, 0xFF, AccessError::Width), BusError(Op::Read, 0x06, 32, 0xFFFFFFFF, AccessError::Width),
      BusError(Op::Write, 0x06, 8, 0x00, AccessError::Width), Read(0x06, 16, 0x1234)}},
    {"ABusErrorWriteTriggersNoRule",
     kCtrlStatus,
     {Rule(0x0001, 0x0001, 0x8000, 0x0000, 0)},
     {BusError(Op::Write, 0x04, 8, 0x01, AccessError::Width), Read(0x06, 16, 0x0000)}},
};

// The time of every access of a step.
struct StepTime : AccessTime {
    uint64_t us = 0;
    uint64_t Microseconds() override { return us; }
};

class RegisterModelTable : public ::testing::TestWithParam<ModelCase> {};

TEST_P(RegisterModelTable, AnswersEveryStep) {
    const ModelCase& c = GetParam();
    InstrumentDefinition definition;
    definition.registers = c.registers;
    definition.rules = c.rules;
    RegisterModel model(definition);
    StepTime time;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        time.us = step.atUs;
        if (step.op == Op::Read) {
            const AccessResult result = model.Read(step.address, step.width, time);
            EXPECT_EQ(result.error, step.error);
            EXPECT_EQ(result.value, step.value);
        } else {
            EXPECT_EQ(model.Write(step.address, step.width, step.value, time).error, step.error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RegisterModelTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

}  // namespace
