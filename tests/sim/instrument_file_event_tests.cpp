// Rules that raise events, in the instrument file: what a file gives, and
// each refusal with its line and column.

#include <gtest/gtest.h>

#include "sim/instrument_file.h"

namespace {

// A file whose one rule has `then` on its fourth line, from column 21.
std::string FileWithThen(const std::string& then) {
    return "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\",\n"
           " \"registers\": [{\"name\": \"A\", \"address\": 0, \"width\": 16}, {\"name\": \"B\", \"address\": 2, \"width\": 16}],\n"
           " \"rules\": [{\"when\": {\"write\": \"A\", \"equals\": 1},\n"
           "            \"then\": " + then + "}]}]}";
}

// One row of the refusal table. It holds plain pointers to string literals, so copies of a row
// stay valid for the whole run.
struct EventRefusal {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* then;
    // Matched as a beginning, so a row may leave off the tail of a long message.
    const char* expected;  // the message after "lab.json:"
};

// A wrong value is reported at the value, an unknown key at the key, and a missing key at the
// opening brace of its object. In the signal row with 0x14C18 the value starts at column 53; cut
// to 16 bits it would be 0x4C18, a status that is accepted further down, so the width has to be
// checked before narrowing.
const EventRefusal kRefusals[] = {
    {"UnknownEventKind", "{\"event\": \"trigger\", \"statusId\": 1}",
     "4:31: event must be \"signal\" or \"interrupt\", not \"trigger\""},
    {"EventKindThatIsNoText", "{\"event\": 3, \"statusId\": 1}",
     "4:31: event must be \"signal\" or \"interrupt\", not 3"},
    {"SignalStatusWiderThan16Bits", "{\"event\": \"signal\", \"statusId\": \"0x14C18\"}",
     "4:53: statusId 0x14C18 is wider than a signal's 16 bits"},
    {"InterruptStatusWiderThan32Bits", "{\"event\": \"interrupt\", \"level\": 1, \"statusId\": \"0x100000000\"}",
     "4:68: statusId 0x100000000 is wider than an interrupt's 32 bits"},
    {"InterruptLevelZero", "{\"event\": \"interrupt\", \"level\": 0, \"statusId\": 1}",
     "4:53: level 0: an interrupt's level is 1 to 7"},
    {"InterruptLevelEight", "{\"event\": \"interrupt\", \"level\": 8, \"statusId\": 1}",
     "4:53: level 8: an interrupt's level is 1 to 7"},
    {"InterruptLevelAsText", "{\"event\": \"interrupt\", \"level\": \"3\", \"statusId\": 1}",
     "4:53: level \"3\": an interrupt's level is 1 to 7"},
    {"InterruptWithoutLevel", "{\"event\": \"interrupt\", \"statusId\": 1}",
     "4:21: an interrupt event needs \"level\""},
    {"SignalWithoutStatus", "{\"event\": \"signal\"}", "4:21: a signal event needs \"statusId\""},
    {"SignalWithALevel", "{\"event\": \"signal\", \"level\": 2, \"statusId\": 1}",
     "4:41: unknown key \"level\" in a signal event"},
    {"EventWithARegisterKey", "{\"event\": \"signal\", \"statusId\": 1, \"register\": \"B\"}",
     "4:56: unknown key \"register\" in a signal event"},
    {"EventAfterUsOverOneDay", "{\"event\": \"signal\", \"statusId\": 1, \"afterUs\": 86400000001}",
     "4:67: afterUs 86400000001 is over one day"},
    {"EmptyListOfActions", "[]", "4:21: a rule's \"then\" lists no action"},
    {"BadActionInAList", "[{\"register\": \"B\", \"set\": 1}, {\"event\": \"sigp\", \"statusId\": 1}]",
     "4:61: event must be \"signal\" or \"interrupt\", not \"sigp\""},
    {"ActionThatIsNoObject", "[5]", "4:22: a rule's \"then\" must be an object"},
};

// Empty on purpose: it exists to tie the table to a parameterized suite of its own.
class InstrumentFileEventRefusals : public ::testing::TestWithParam<EventRefusal> {};

// Runs once per row of the table.
TEST_P(InstrumentFileEventRefusals, NameTheLineAndColumn) {
    const EventRefusal& c = GetParam();
    const InstrumentFile file = ParseInstrumentText(FileWithThen(c.then), "lab.json");
    ASSERT_FALSE(file.ok());
    // rfind with start 0 can match at position 0 or not at all, which makes this a test of the
    // beginning. The whole message is printed when it fails.
    EXPECT_EQ(file.error.rfind(std::string("lab.json:") + c.expected, 0), 0u) << file.error;
}

// The lambda names each case after its row, so a failure shows UnknownEventKind and not an index.
INSTANTIATE_TEST_SUITE_P(Cases, InstrumentFileEventRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<EventRefusal>& info) { return info.param.name; });

// One condition with three actions must come out as three rules in the order of the list, each
// with its own delay.
TEST(InstrumentFileEvents, AListOfActionsBecomesOneRulePerActionWithTheSameCondition) {
    const InstrumentFile file = ParseInstrumentText(
        FileWithThen("[{\"register\": \"B\", \"set\": \"0x8000\", \"afterUs\": 10},\n"
                     "  {\"event\": \"interrupt\", \"level\": 7, \"statusId\": \"0xFFFFFFFF\", \"afterUs\": 20},\n"
                     "  {\"event\": \"signal\", \"statusId\": \"0x4C18\"}]"),
        "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    const std::vector<RuleDefinition>& rules = file.instruments.at(0).rules;
    // Stops here on a wrong count, since the indexes below would otherwise run past the end.
    ASSERT_EQ(rules.size(), 3u);
    for (const RuleDefinition& rule : rules) {
        // Registers are referred to by index: A, which the condition names, is 0.
        EXPECT_EQ(rule.trigger, 0u);
        EXPECT_EQ(rule.equals, 1u);
        // The condition gives no mask, so the full width of the 16-bit register A is compared.
        EXPECT_EQ(rule.mask, 0xFFFFu);
    }
    // A rule that sets a register carries no event.
    EXPECT_EQ(rules[0].event.kind, EventKind::None);
    EXPECT_EQ(rules[0].target, 1u);
    EXPECT_EQ(rules[0].set, 0x8000u);
    EXPECT_EQ(rules[0].afterUs, 10u);
    EXPECT_EQ(rules[1].event.kind, EventKind::Interrupt);
    // 7 is the highest level taken; the table refuses 8.
    EXPECT_EQ(rules[1].event.level, 7);
    // The largest status of an interrupt: one more, 0x100000000, is refused in the table.
    EXPECT_EQ(rules[1].event.statusId, 0xFFFFFFFFu);
    EXPECT_EQ(rules[1].afterUs, 20u);
    EXPECT_EQ(rules[2].event.kind, EventKind::Signal);
    EXPECT_EQ(rules[2].event.statusId, 0x4C18u);
    // A signal has no level in the file, and the field stays 0.
    EXPECT_EQ(rules[2].event.level, 0);
    // Without "afterUs" the delay is 0.
    EXPECT_EQ(rules[2].afterUs, 0u);
}

// A single object in place of a list must give the same kind of rule, and exactly one. Level 1 is
// the lowest that is taken.
TEST(InstrumentFileEvents, OneEventActionWithoutAList) {
    const InstrumentFile file =
        ParseInstrumentText(FileWithThen("{\"event\": \"interrupt\", \"level\": 1, \"statusId\": 300, \"afterUs\": 5}"),
                            "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    ASSERT_EQ(file.instruments.at(0).rules.size(), 1u);
    const RuleDefinition& rule = file.instruments[0].rules[0];
    EXPECT_EQ(rule.event.kind, EventKind::Interrupt);
    EXPECT_EQ(rule.event.level, 1);
    EXPECT_EQ(rule.event.statusId, 300u);
    EXPECT_EQ(rule.afterUs, 5u);
}

}  // namespace
