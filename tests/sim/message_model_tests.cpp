// The message model and a session's buffers as tables: commands in,
// replies and state out, with the time given by the test.

#include <gtest/gtest.h>

#include <string>

#include "sim/message_buffers.h"
#include "sim/message_model.h"

namespace {

PropertyDefinition Voltage() {
    PropertyDefinition p;
    p.name = "voltage";
    p.type = PropertyType::Float;
    p.defaultValue = "5";
    p.hasMin = p.hasMax = true;
    p.min = 0;
    p.max = 10;
    p.get = "VOLT?";
    p.setBefore = "VOLT ";
    p.settable = true;
    return p;
}

PropertyDefinition Range() {
    PropertyDefinition p;
    p.name = "range";
    p.type = PropertyType::Choice;
    p.defaultValue = "AUTO";
    p.choices = {"AUTO", "LOW", "HIGH"};
    p.get = "RANG?";
    p.setBefore = "RANG ";
    p.settable = true;
    return p;
}

PropertyDefinition Count() {
    PropertyDefinition p;
    p.name = "count";
    p.type = PropertyType::Int;
    p.defaultValue = "1";
    p.hasMin = p.hasMax = true;
    p.min = 1;
    p.max = 100;
    p.get = "SAMP:COUN?";
    p.setBefore = "SAMP:COUN ";
    p.settable = true;
    return p;
}

MessageDefinition Multimeter() {
    MessageDefinition d;
    DialogueDefinition idn;
    idn.query = "*IDN?";
    idn.answers = true;
    idn.reply = "VISASIM,DMM-7,0001,1.0";
    DialogueDefinition cls;
    cls.query = "*CLS";
    DialogueDefinition rst;
    rst.query = "*RST";
    rst.reset = true;
    DialogueDefinition slow;
    slow.query = "MEAS?";
    slow.answers = true;
    slow.reply = "+1.25";
    slow.delayUs = 5000;
    DialogueDefinition srq;
    srq.query = "INIT";
    srq.requestsService = true;
    srq.serviceRequestAfterUs = 300;
    d.dialogues = {idn, cls, rst, slow, srq};
    d.properties = {Voltage(), Range(), Count()};
    d.errors.present = true;
    d.errors.queueLength = 2;
    BlockDefinition curve;
    curve.query = "CURV?";
    curve.width = 16;
    curve.data = {1, 0x0203, -1};
    BlockDefinition little = curve;
    little.query = "CURV:LE?";
    little.bigEndian = false;
    d.blocks = {curve, little};
    return d;
}

std::string ReplyTo(MessageModel& model, const char* command, uint64_t now = 0) {
    const CommandOutcome outcome = model.Command(command, now);
    return outcome.reply.present ? outcome.reply.bytes : "<none>";
}

TEST(MessageModel, AnswersQueriesWithoutCaseOrSurroundingBlanks) {
    const MessageDefinition definition = Multimeter();
    MessageModel model(definition);
    EXPECT_EQ(ReplyTo(model, "*IDN?"), "VISASIM,DMM-7,0001,1.0\n");
    EXPECT_EQ(ReplyTo(model, "  *idn? "), "VISASIM,DMM-7,0001,1.0\n");
    EXPECT_EQ(ReplyTo(model, "*CLS"), "<none>");
    EXPECT_EQ(ReplyTo(model, "volt?"), "5\n");
    EXPECT_EQ(ReplyTo(model, "SYST:ERR?"), "0,\"No error\"\n");
}

TEST(MessageModel, PropertiesTakeValuesOfTheirTypeInRange) {
    struct Row {
        const char* set;
        const char* query;
        const char* value;  // after the set
        const char* error;  // what the error queue then holds
    };
    const char* none = "0,\"No error\"\n";
    const char* range = "-222,\"Data out of range\"\n";
    const char* command = "-100,\"Command error\"\n";
    const Row rows[] = {
        {"VOLT 2.5", "VOLT?", "2.5\n", none},
        {"volt 0.1", "VOLT?", "0.1\n", none},
        {"VOLT 10", "VOLT?", "10\n", none},
        {"VOLT 1e1", "VOLT?", "10\n", none},
        {"VOLT 10.5", "VOLT?", "5\n", range},
        {"VOLT -1", "VOLT?", "5\n", range},
        {"VOLT abc", "VOLT?", "5\n", range},
        {"VOLT 1e400", "VOLT?", "5\n", range},
        {"VOLT 0x5", "VOLT?", "5\n", range},   // C's hexadecimal is no instrument's number
        {"VOLT 0x1p1", "VOLT?", "5\n", range},
        {"VOLT nan", "VOLT?", "5\n", range},
        {"VOLT ", "VOLT?", "5\n", command},  // no value: no setter matches
        {"RANG low", "RANG?", "LOW\n", none},
        {"RANG MEDIUM", "RANG?", "AUTO\n", range},
        {"SAMP:COUN 100", "SAMP:COUN?", "100\n", none},
        {"SAMP:COUN 2.5", "SAMP:COUN?", "1\n", range},
        {"SAMP:COUN 101", "SAMP:COUN?", "1\n", range},
    };
    const MessageDefinition definition = Multimeter();
    for (const Row& row : rows) {
        MessageModel model(definition);
        EXPECT_EQ(ReplyTo(model, row.set), "<none>") << row.set;
        EXPECT_EQ(ReplyTo(model, row.query), row.value) << row.set;
        EXPECT_EQ(ReplyTo(model, "SYST:ERR?"), row.error) << row.set;
    }
}

TEST(MessageModel, ShortestFormReadsBackExactly) {
    const double values[] = {0.1, 2.5, 1.0 / 3.0, 1e-300, 123456789.0, 5.0};
    for (double value : values) {
        const std::string text = ShortestReal(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        EXPECT_EQ(ShortestReal(std::strtod(text.c_str(), nullptr)), text);
    }
    EXPECT_EQ(ShortestReal(0.1), "0.1");
    EXPECT_EQ(ShortestReal(5.0), "5");
}

TEST(MessageModel, ErrorQueueKeepsItsOldestEntries) {
    const MessageDefinition definition = Multimeter();  // room for two
    MessageModel model(definition);
    ReplyTo(model, "BOGUS");
    ReplyTo(model, "VOLT 99");
    ReplyTo(model, "ALSO:BOGUS");  // meets a full queue: lost
    EXPECT_FALSE(model.ErrorQueueEmpty());
    EXPECT_EQ(ReplyTo(model, "SYST:ERR?"), "-100,\"Command error\"\n");
    EXPECT_EQ(ReplyTo(model, "SYST:ERR?"), "-222,\"Data out of range\"\n");
    EXPECT_EQ(ReplyTo(model, "SYST:ERR?"), "0,\"No error\"\n");
    EXPECT_TRUE(model.ErrorQueueEmpty());
}

// An empty message (a lone termination, "\r\n" against a "\n" one, END
// alone) is no command: an instrument passes over it.
TEST(MessageModel, AnEmptyCommandIsNoCommandError) {
    const MessageDefinition definition = Multimeter();
    MessageModel model(definition);
    for (const char* empty : {"", " ", "\r", " \t "}) {
        const CommandOutcome outcome = model.Command(empty, 0);
        EXPECT_FALSE(outcome.reply.present) << '"' << empty << '"';
    }
    EXPECT_TRUE(model.ErrorQueueEmpty());
}

TEST(MessageModel, ResetRestoresDefaultsAndEmptiesTheQueue) {
    const MessageDefinition definition = Multimeter();
    MessageModel model(definition);
    ReplyTo(model, "VOLT 7");
    ReplyTo(model, "RANG HIGH");
    ReplyTo(model, "BOGUS");
    ReplyTo(model, "*RST");
    EXPECT_EQ(ReplyTo(model, "VOLT?"), "5\n");
    EXPECT_EQ(ReplyTo(model, "RANG?"), "AUTO\n");
    EXPECT_TRUE(model.ErrorQueueEmpty());
}

TEST(MessageModel, DelaysAndServiceRequestsAreTimedFromTheCommand) {
    const MessageDefinition definition = Multimeter();
    MessageModel model(definition);
    const CommandOutcome slow = model.Command("MEAS?", 1000);
    EXPECT_EQ(slow.reply.readyAtUs, 6000u);
    const CommandOutcome srq = model.Command("INIT", 2000);
    EXPECT_FALSE(srq.reply.present);
    EXPECT_TRUE(srq.requestsService);
    EXPECT_EQ(srq.serviceRequestAtUs, 2300u);
}

TEST(MessageModel, BlocksAreDefiniteLengthInTheirByteOrder) {
    const MessageDefinition definition = Multimeter();
    MessageModel model(definition);
    EXPECT_EQ(ReplyTo(model, "CURV?"), std::string("#16\x00\x01\x02\x03\xFF\xFF\n", 10));
    EXPECT_EQ(ReplyTo(model, "CURV:LE?"), std::string("#16\x01\x00\x03\x02\xFF\xFF\n", 10));
}

TEST(MessageModel, StreamedReadsRepeatTheLast) {
    MessageDefinition definition;
    definition.reads = {"+1.0", "+2.0"};
    MessageModel model(definition);
    std::string bytes;
    ASSERT_TRUE(model.Streamed(bytes));
    EXPECT_EQ(bytes, "+1.0\n");
    ASSERT_TRUE(model.Streamed(bytes));
    EXPECT_EQ(bytes, "+2.0\n");
    ASSERT_TRUE(model.Streamed(bytes));
    EXPECT_EQ(bytes, "+2.0\n");

    MessageModel silent(Multimeter());
    EXPECT_FALSE(silent.Streamed(bytes));
}

TEST(CommandAssembler, CommandsEndAtTheTerminationOrAtEnd) {
    struct Row {
        const char* termination;
        std::vector<std::pair<std::string, bool>> writes;  // bytes, END
        std::vector<std::string> commands;
        size_t pending;
    };
    const Row rows[] = {
        {"\n", {{"*IDN?\n", false}}, {"*IDN?"}, 0},
        {"\n", {{"VOLT 1\nVOLT?\n", false}}, {"VOLT 1", "VOLT?"}, 0},
        {"\n", {{"VO", false}, {"LT?", false}}, {}, 5},
        {"\n", {{"VO", false}, {"LT?", true}}, {"VOLT?"}, 0},
        {"\r\n", {{"A\r", false}, {"\nB", false}}, {"A"}, 1},
        {"\n", {{"", true}}, {}, 0},
    };
    for (const Row& row : rows) {
        CommandAssembler assembler(row.termination);
        std::vector<std::string> commands;
        for (const auto& write : row.writes) {
            for (std::string& c : assembler.Receive(write.first.data(), write.first.size(), write.second)) {
                commands.push_back(c);
            }
        }
        EXPECT_EQ(commands, row.commands);
        EXPECT_EQ(assembler.Pending(), row.pending);
    }
}

MessageReply ReplyOf(const std::string& bytes, uint64_t readyAt = 0) {
    MessageReply reply;
    reply.present = true;
    reply.bytes = bytes;
    reply.readyAtUs = readyAt;
    return reply;
}

TEST(SessionOutput, ReadsStopAtEndTheCountOrTheTerminationCharacter) {
    SessionOutput output;
    output.Queue(ReplyOf("abc;def\n"));
    output.Queue(ReplyOf("next\n"));
    char buffer[16];
    ReadEnd end;
    ASSERT_EQ(output.Take(buffer, 2, -1, end), 2u);
    EXPECT_EQ(end, ReadEnd::MaxCount);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    ASSERT_EQ(output.Take(buffer, sizeof buffer, ';', end), 2u);
    EXPECT_EQ(end, ReadEnd::TermChar);
    EXPECT_EQ(std::string(buffer, 2), "c;");
    // A read ends with the reply: the next reply is not joined to it.
    ASSERT_EQ(output.Take(buffer, sizeof buffer, -1, end), 4u);
    EXPECT_EQ(end, ReadEnd::End);
    EXPECT_EQ(std::string(buffer, 4), "def\n");
    ASSERT_EQ(output.Take(buffer, sizeof buffer, '\n', end), 5u);
    EXPECT_EQ(end, ReadEnd::TermChar);
    uint64_t readyAt = 0;
    EXPECT_EQ(output.Front(0, readyAt), OutputState::Empty);
}

TEST(SessionOutput, APendingReplyWaitsForItsTime) {
    SessionOutput output;
    output.Queue(ReplyOf("late\n", 500));
    uint64_t readyAt = 0;
    EXPECT_EQ(output.Front(100, readyAt), OutputState::Pending);
    EXPECT_EQ(readyAt, 500u);
    EXPECT_FALSE(output.HoldsReply(100));
    EXPECT_EQ(output.ReadyBytes(100), 0u);
    EXPECT_EQ(output.Front(500, readyAt), OutputState::Ready);
    EXPECT_TRUE(output.HoldsReply(500));
    EXPECT_EQ(output.ReadyBytes(500), 5u);
    output.Clear();
    EXPECT_EQ(output.Front(500, readyAt), OutputState::Empty);
}

}  // namespace
