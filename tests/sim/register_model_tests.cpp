// The register model as a table: each case gives a few registers and rules,
// then accesses at given times and what each must answer.

#include <gtest/gtest.h>

#include <memory>

#include "sim/register_model.h"

namespace {

// Checks the register model by replaying scripted accesses against a clock that the tests set by
// hand, so delays are exact and nothing waits. Each table case builds its own model from registers
// and rules, runs its steps in order on that one model, and sees the effect of a write through
// later reads. The second half uses a fixture for rules that raise events: a test makes the model,
// writes to trigger a rule, moves the clock, and then takes what was raised. Both halves share the
// helpers that build rules and the CTRL and STATUS pair those rules refer to by position.
enum class Op { Read, Write };

struct Step {
    Op op;
    uint64_t address;
    int width;
    uint64_t value;  // write: the value written; read: the value expected
    // A point on the model's clock, not a delay since the previous step. Within a case the times
    // never go backwards.
    uint64_t atUs;
    // Stays None for steps built by Read and Write below; only BusError fills it in.
    AccessError error = AccessError::None;
};

struct ModelCase {
    // Becomes part of the GoogleTest test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<RegisterDefinition> registers;
    std::vector<RuleDefinition> rules;
    std::vector<Step> steps;
};

RegisterDefinition Reg(const char* name, uint64_t address, int width, uint64_t reset = 0, uint64_t readOnly = 0,
                 uint64_t clearOnWrite = 0, std::vector<uint64_t> reads = {}) {
    RegisterDefinition reg;
    reg.name = name;
    reg.address = address;
    reg.width = width;
    reg.reset = reset;
    // A mask of bits that a write can't change. With reset 0x5A17 and mask 0xFF00, writing 0x0000
    // leaves 0x5A00. It wins where it overlaps clearOnWrite: 0x8001 with read-only 0x8000 and
    // clear bits 0x8001, written with 0xFFFF, becomes 0xFFFE.
    reg.readOnly = readOnly;
    // A mask of bits that a written one clears and a written zero leaves. With 0x00F2 and mask
    // 0x00FF, writing 0x1F00 gives 0x1FF2: the upper byte takes the write, the lower byte sees
    // only zeros and stays.
    reg.clearOnWrite = clearOnWrite;
    // When given, reads answer from this list in turn and then repeat its last entry: {1, 2, 3}
    // reads as 1, 2, 3, 3. Writes in between neither advance it nor change what it returns.
    reg.reads = std::move(reads);
    return reg;
}

// Register 0 is CTRL at 0x04, register 1 STATUS at 0x06.
RuleDefinition Rule(uint32_t mask, uint32_t equals, uint32_t set, uint32_t clear, uint64_t afterUs) {
    RuleDefinition rule;
    // Trigger and target are positions in the case's register list, so a case that uses this
    // helper must list the triggering register first and the changed one second.
    rule.trigger = 0;
    // The rule is met when the register's value after the write, reduced to the mask, equals the
    // second number. Bits outside the mask don't matter: 0x0003 meets mask 0x0001 with equals
    // 0x0001. Because the resulting value is tested, a read-only bit that was already set counts
    // too.
    rule.mask = mask;
    rule.equals = equals;
    rule.target = 1;
    rule.set = set;
    // Bits to take out of the target: 0x80FF with clear 0x8001 becomes 0x00FE.
    rule.clear = clear;
    // Counted from the time of the write, and the rule applies from the due time itself: a write
    // at 1000 with 500 still reads the old value at 1499 and the new one at 1500. Zero applies it
    // within the write.
    rule.afterUs = afterUs;
    return rule;
}

// The third argument is what the read must return, not an input to the model.
Step Read(uint64_t address, int width, uint64_t expected, uint64_t atUs = 0) {
    return {Op::Read, address, width, expected, atUs};
}
Step Write(uint64_t address, int width, uint64_t value, uint64_t atUs = 0) {
    return {Op::Write, address, width, value, atUs};
}
// Takes place at time 0. For a read the value is still checked, and must be all ones in the width
// that was asked for, such as 0xFF for 8 bits.
Step BusError(Op op, uint64_t address, int width, uint64_t value, AccessError error) {
    return {op, address, width, value, 0, error};
}

// Must stay defined above kCases: both are built at start-up in the order they are written, and
// the table copies this vector. The event tests below use it too.
const std::vector<RegisterDefinition> kCtrlStatus = {Reg("CTRL", 0x04, 16), Reg("STATUS", 0x06, 16)};

// Two rows need their arithmetic. In the 64-bit row the top byte is read-only and keeps 0x01, the
// middle six bytes take the write, and the low byte 0xEF is cleared by the written 0xFF, giving
// 0x01DCBA9876543200. In the row due beyond the end of the clock, 1000 + (UINT64_MAX - 100) would
// wrap to 899 in 64 bits, so a plain sum would make the rule due already at 1001; the expected
// zeros rule that out.
const ModelCase kCases[] = {
    {"ResetValuesAndPlainBitsTakeTheWrite",
     {Reg("A", 0x00, 8, 0x5A), Reg("B", 0x02, 16, 0x1234), Reg("C", 0x10, 32, 0xDEADBEEF)},
     {},
     {Read(0x00, 8, 0x5A), Read(0x02, 16, 0x1234), Read(0x10, 32, 0xDEADBEEF), Write(0x02, 16, 0xBEEF),
      Read(0x02, 16, 0xBEEF), Write(0x10, 32, 0x01020304), Read(0x10, 32, 0x01020304)}},
    {"ASixtyFourBitRegisterKeepsEveryBit",
     {Reg("WIDE", 0x08, 64, 0x0123456789ABCDEFull, 0xFF00000000000000ull, 0x00000000000000FFull),
      Reg("NEXT", 0x10, 32, 0x11111111)},
     {},
     {Read(0x08, 64, 0x0123456789ABCDEFull), Write(0x08, 64, 0xFEDCBA98765432FFull), Read(0x08, 64, 0x01DCBA9876543200ull),
      Read(0x10, 32, 0x11111111), BusError(Op::Read, 0x08, 32, 0xFFFFFFFF, AccessError::Width),
      BusError(Op::Read, 0x10, 64, ~0ull, AccessError::Width)}},
    {"ASixtyFourBitFifoReturnsItsValuesWhole",
     {Reg("FIFO", 0x00, 64, 0, 0, 0, {0x8000000000000001ull, 0xFFFFFFFF00000000ull})},
     {},
     {Read(0x00, 64, 0x8000000000000001ull), Read(0x00, 64, 0xFFFFFFFF00000000ull), Read(0x00, 64, 0xFFFFFFFF00000000ull)}},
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
    // Each case gets a fresh model, so no register value or pending rule carries over from another
    // case.
    RegisterModel model(definition);
    StepTime time;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // The clock must be moved before the access, because the model reads it through the object
        // passed along with the call.
        time.us = step.atUs;
        if (step.op == Op::Read) {
            const AccessResult result = model.Read(step.address, step.width, time);
            EXPECT_EQ(result.error, step.error);
            // Checked for refused reads as well, which is how the table pins the all-ones answer.
            EXPECT_EQ(result.value, step.value);
        } else {
            // A write returns only its error here. What it did to the registers shows in the reads
            // that follow it in the case.
            EXPECT_EQ(model.Write(step.address, step.width, step.value, time).error, step.error);
        }
    }
}

// The name generator replaces GoogleTest's running index with the case's own name, so one case can
// be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Cases, RegisterModelTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Rules that raise events: the model lists what it raised for the caller to
// take, and says when the next pending one comes due.
RuleDefinition EventRule(uint32_t mask, uint32_t equals, EventKind kind, uint32_t statusId, int level,
                         uint64_t afterUs) {
    // Passes empty set and clear masks, so the rule leaves its target register alone and only
    // raises the event.
    RuleDefinition rule = Rule(mask, equals, 0, 0, afterUs);
    rule.event.kind = kind;
    rule.event.statusId = statusId;
    rule.event.level = level;
    return rule;
}

struct FixedTime : AccessTime {
    // Stays at 0 until a test moves it, so a first write without a set time happens at 0.
    uint64_t us = 0;
    uint64_t Microseconds() override { return us; }
};

class RegisterModelEvents : public ::testing::Test {
protected:
    // Every test must call this first, as model_ is null until then. The definition is kept as a
    // member declared before the model, so it is destroyed after it.
    void Make(std::vector<RuleDefinition> rules) {
        definition_.registers = kCtrlStatus;
        definition_.rules = std::move(rules);
        model_ = std::make_unique<RegisterModel>(definition_);
    }
    // Empties the model's list of raised events, so a test that needs several fields must keep the
    // returned vector instead of calling this again.
    std::vector<EventAction> Taken() {
        std::vector<EventAction> events;
        model_->TakeRaised(events);
        return events;
    }

    InstrumentDefinition definition_;
    std::unique_ptr<RegisterModel> model_;
    FixedTime time_;
};

TEST_F(RegisterModelEvents, AnEventWithoutDelayIsRaisedByTheWriteAndLeavesTheRegisters) {
    Make({EventRule(0x1, 0x1, EventKind::Interrupt, 0x4C18, 3, 0)});
    model_->Write(0x04, 16, 0x1, time_);
    ASSERT_TRUE(model_->HasRaised());
    const std::vector<EventAction> events = Taken();
    // An assertion rather than an expectation: indexing events[0] below would be invalid on an
    // empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Interrupt);
    EXPECT_EQ(events[0].statusId, 0x4C18u);
    EXPECT_EQ(events[0].level, 3);
    EXPECT_FALSE(model_->HasRaised());
    EXPECT_EQ(model_->Read(0x06, 16, time_).value, 0u);
    uint64_t due = 0;
    // The event was raised at once and never waited, so nothing is pending.
    EXPECT_FALSE(model_->NextEventDue(due));
}

TEST_F(RegisterModelEvents, ADelayedEventIsDueAtItsTimeAndRaisedByAdvance) {
    Make({EventRule(0x1, 0x1, EventKind::Signal, 0x11, 0, 250)});
    time_.us = 1000;
    model_->Write(0x04, 16, 0x1, time_);
    EXPECT_FALSE(model_->HasRaised());
    uint64_t due = 0;
    ASSERT_TRUE(model_->NextEventDue(due));
    // The write at 1000 plus the delay of 250. This is an absolute time on the same clock, not the
    // time remaining.
    EXPECT_EQ(due, 1250u);
    time_.us = 1249;
    // One microsecond early must raise nothing; the same call at 1250 must.
    model_->Advance(time_);
    EXPECT_FALSE(model_->HasRaised());
    time_.us = 1250;
    model_->Advance(time_);
    ASSERT_EQ(Taken().size(), 1u);
    EXPECT_FALSE(model_->NextEventDue(due));
}

TEST_F(RegisterModelEvents, ARegisterRuleIsNoEventDue) {
    Make({Rule(0x1, 0x1, 0x8000, 0, 100), EventRule(0x2, 0x2, EventKind::Signal, 0x22, 0, 700)});
    model_->Write(0x04, 16, 0x1, time_);
    uint64_t due = 0;
    EXPECT_FALSE(model_->NextEventDue(due));
    // The value 0x3 meets both rules. The register rule comes due first, at 100, yet the answer
    // must be 700, as only rules with an event count here.
    model_->Write(0x04, 16, 0x3, time_);
    ASSERT_TRUE(model_->NextEventDue(due));
    EXPECT_EQ(due, 700u);
}

TEST_F(RegisterModelEvents, EventsAreRaisedInTheOrderTheyCameDueBesideRegisterChanges) {
    // Listed with delays 300, 100 and 200, so that the order of the list and the order of coming
    // due differ. By 1000 all three are due, and status 2 must come before status 1.
    Make({EventRule(0x1, 0x1, EventKind::Signal, 1, 0, 300), EventRule(0x1, 0x1, EventKind::Interrupt, 2, 7, 100),
          Rule(0x1, 0x1, 0x8000, 0, 200)});
    model_->Write(0x04, 16, 0x1, time_);
    time_.us = 1000;
    EXPECT_EQ(model_->Read(0x06, 16, time_).value, 0x8000u);  // a read applies what is due, events too
    const std::vector<EventAction> events = Taken();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].statusId, 2u);
    EXPECT_EQ(events[1].statusId, 1u);
}

TEST_F(RegisterModelEvents, AnEventRuleMetAgainWhilePendingComesDueAfterTheLatestWrite) {
    Make({EventRule(0x1, 0x1, EventKind::Signal, 9, 0, 500)});
    model_->Write(0x04, 16, 0x1, time_);
    time_.us = 400;
    model_->Write(0x04, 16, 0x1, time_);
    uint64_t due = 0;
    ASSERT_TRUE(model_->NextEventDue(due));
    // The second write at 400 restarts the delay of 500, replacing the first due time of 500. That
    // is why the advance to 600 raises nothing.
    EXPECT_EQ(due, 900u);
    time_.us = 600;
    model_->Advance(time_);
    EXPECT_FALSE(model_->HasRaised());
    time_.us = 900;
    model_->Advance(time_);
    EXPECT_EQ(Taken().size(), 1u);  // once, not twice
}

}  // namespace
