// The instrument file's keys of message-based instruments as a table: each
// bad file is refused at the line and column of what is wrong; then what an
// accepted file gives the message model.

#include <gtest/gtest.h>

#include <string>

#include "sim/instrument_file.h"
#include "sim/message_model.h"

namespace {

// A GPIB instrument whose members after its resource are `members`, alone
// on line 2 of the file, so that a column there is a column of `members`.
std::string Gpib(const std::string& members) {
    // The break before `members` makes column 1 its first character, and the one after it keeps
    // the closing braces off that line. The GPIB resource is what makes the instrument
    // message-based, so that these keys are allowed.
    return "{\"visasim\": 1, \"instruments\": [{\"resource\": \"GPIB0::5::INSTR\",\n" + members + "\n}]}";
}

// One refused set of members, in the same shape as the tables of the other instrument file tests.
struct RefusalCase {
    // Used as the case's name by GoogleTest: unique, with no blanks or punctuation.
    const char* name;
    // Written as a raw string, so the JSON quotes need no backslash and a column can be counted
    // straight from the source.
    const char* members;
    const char* expected;  // the start of the message after "lab.json:"
};

// Queries share one set across dialogues, property getters and the error query, compared without
// outer blanks and without regard to case: " *idn? " repeats "*IDN?". An empty "errors" object
// already claims SYST:ERR?, so a dialogue with that query is a repeat. The message quotes the
// query as it was written.
const RefusalCase kRefusals[] = {
    {"DialogueWithoutQuery", R"("dialogues": [{"q": "*IDN?", "r": "X"}, {"r": "Y"}])",
     "2:41: a dialogue needs \"q\""},
    {"DialogueQueryNotText", R"("dialogues": [{"q": 5}])", "2:21: q must be a text"},
    {"DialogueQueryOnlyBlanks", R"("dialogues": [{"q": "  "}])", "2:21: a query must hold more than blanks"},
    {"TwoDialoguesWithOneQuery", R"("dialogues": [{"q": "*IDN?"}, {"q": " *idn? "}])",
     "2:37: duplicate query \" *idn? \" (also at line 2)"},
    {"DialogueAndPropertyWithOneQuery",
     R"("dialogues": [{"q": "VOLT?"}], "properties": [{"name": "v", "type": "int", "default": 1, "get": "volt?"}])",
     "2:97: duplicate query \"volt?\""},
    {"DialogueAndErrorQueryWithOneQuery", R"("errors": {}, "dialogues": [{"q": "SYST:ERR?"}])",
     "2:35: duplicate query \"SYST:ERR?\""},
    {"UnknownKeyInADialogue", R"("dialogues": [{"q": "A", "delay": 5}])", "2:26: unknown key \"delay\" in a dialogue"},
    {"DelayNotANumber", R"("dialogues": [{"q": "A", "delayUs": "5"}])", "2:37: delayUs must be a whole number"},
    {"DelayOverADay", R"("dialogues": [{"q": "A", "srqAfterUs": 86400000001}])",
     "2:40: srqAfterUs 86400000001 is over one day"},
    {"ResetNotABoolean", R"("dialogues": [{"q": "A", "reset": 1}])", "2:35: reset must be true or false"},
    {"DialoguesNotAList", R"("dialogues": {"q": "A"})", "2:14: \"dialogues\" must be a list"},
    {"SetterWithoutPlaceholder",
     R"("properties": [{"name": "v", "type": "float", "default": 1, "set": "VOLT"}])",
     "2:68: set \"VOLT\" has no \"{}\""},
    {"SetterWithTwoPlaceholders",
     R"("properties": [{"name": "v", "type": "float", "default": 1, "set": "VOLT {} {}"}])",
     "2:68: set \"VOLT {} {}\" has \"{}\" twice"},
    {"SetterWithoutCommand", R"("properties": [{"name": "v", "type": "float", "default": 1, "set": "{}"}])",
     "2:68: set \"{}\" must begin with a command"},
    {"DefaultAboveItsMax",
     R"("properties": [{"name": "v", "type": "float", "default": 11, "min": 0, "max": 10}])",
     "2:58: default 11 is outside its own range"},
    {"DefaultNotOneOfTheChoices",
     R"("properties": [{"name": "m", "type": "choice", "default": "FAST", "choices": ["SLOW"]}])",
     "2:59: default \"FAST\" is outside its own range"},
    {"IntDefaultWithAFraction", R"("properties": [{"name": "n", "type": "int", "default": 1.5}])",
     "2:56: default 1.5 is outside its own range"},
    {"TextDefaultThatIsANumber", R"("properties": [{"name": "t", "type": "text", "default": 3}])",
     "2:57: default 3 is not a value of a text property"},
    {"MinAboveMax", R"("properties": [{"name": "v", "type": "int", "default": 1, "min": 5, "max": 2}])",
     "2:66: min is above max"},
    {"LimitsOfAText", R"("properties": [{"name": "t", "type": "text", "default": "", "min": 1}])",
     "2:68: min is for a float or int property only"},
    {"ChoiceWithoutChoices", R"("properties": [{"name": "m", "type": "choice", "default": "A"}])",
     "2:16: a choice property needs \"choices\""},
    {"UnknownType", R"("properties": [{"name": "v", "type": "double", "default": 1}])",
     "2:38: type must be \"float\", \"int\", \"text\" or \"choice\""},
    {"PropertyWithoutDefault", R"("properties": [{"name": "v", "type": "int"}])", "2:16: a property needs \"default\""},
    {"TwoPropertiesWithOneName",
     R"("properties": [{"name": "v", "type": "int", "default": 1}, {"name": "v", "type": "int", "default": 2}])",
     "2:69: duplicate property \"v\" (also at line 2)"},
    {"BlockValueTooWide", R"("blocks": [{"q": "CURV?", "width": 8, "data": [1, 256]}])",
     "2:51: a value of data, 256, does not fit the block's 8 bits"},
    {"BlockValueTooNegative", R"("blocks": [{"q": "CURV?", "width": 16, "data": [-32769]}])",
     "2:49: a value of data, -32769, does not fit the block's 16 bits"},
    {"BlockWidthUnknown", R"("blocks": [{"q": "CURV?", "width": 12, "data": []}])",
     "2:36: width 12: a block's values are 8, 16 or 32 bits wide"},
    {"BlockByteOrderUnknown", R"("blocks": [{"q": "CURV?", "byteOrder": "middle", "data": []}])",
     "2:40: byteOrder must be \"big\" or \"little\""},
    {"BlockWithoutData", R"("blocks": [{"q": "CURV?"}])", "2:12: a block needs \"data\""},
    {"BlockWithoutQuery", R"("blocks": [{"data": [1]}])", "2:12: a block needs \"q\""},
    {"QueueLengthZero", R"("errors": {"queueLength": 0})", "2:27: queueLength must be a whole number from 1 to 1000"},
    {"UnknownKeyInErrors", R"("errors": {"queue": "E?"})", "2:12: unknown key \"queue\" in \"errors\""},
    {"ReadsNotTexts", R"("reads": ["1.0", 2.0])", "2:18: a value of reads must be a text"},
    {"TerminationNotText", R"("termination": {"read": 10})", "2:25: read must be a text"},
    {"RegistersOnAMessageInstrument", R"("registers": [])",
     "2:1: \"registers\" is for a register-based instrument"},
};

// Separate from the other refusal suites, whose keys belong to register-based instruments.
class MessageFileRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Where a row breaks two rules, the expected text also fixes which is reported. With default 1,
// min 5 and max 2 the default is out of range as well, yet the message must be about min being
// above max, so that check has to come before the one on the default.
TEST_P(MessageFileRefusals, NameTheLineAndColumn) {
    const RefusalCase& c = GetParam();
    const InstrumentFile file = ParseInstrumentText(Gpib(c.members), "lab.json");
    // Ends the case if the file was accepted, as there would be no message to compare.
    ASSERT_FALSE(file.ok());
    // Anchored at the start, so a row may stop early, as the duplicate of a property's getter does
    // before any mention of the other line.
    EXPECT_EQ(file.error.rfind(std::string("lab.json:") + c.expected, 0), 0u) << file.error;
}

// ValuesIn copies the rows, and the lambda turns each row's name into the name of its test.
INSTANTIATE_TEST_SUITE_P(Cases, MessageFileRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The counterpart of the table's last row: there registers are refused on a message instrument,
// here dialogues on a VXI one. The list is empty, so the key alone is enough for a refusal.
TEST(MessageFile, ARegisterInstrumentHasNoDialogues) {
    const InstrumentFile file = ParseInstrumentText(
        "{\"visasim\": 1, \"instruments\": [{\"resource\": \"VXI0::1::INSTR\",\n \"dialogues\": []}]}", "lab.json");
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error.rfind("lab.json:2:2: \"dialogues\" is for a message-based instrument", 0), 0u) << file.error;
}

// The kind of an instrument follows from its resource alone; no key in the file states it.
TEST(MessageFile, EachInterfaceOfMessagesIsMessageBased) {
    // Covers a GPIB secondary address, a LAN device name, a raw socket, USB and a serial port,
    // with and without a board number.
    const char* const kMessageBased[] = {"GPIB0::22::INSTR", "GPIB1::3::4::INSTR", "TCPIP0::scope.lab::inst1::INSTR",
                                         "TCPIP::10.0.0.2::5025::SOCKET", "USB0::0x1234::0x5678::SN1::INSTR",
                                         "ASRL3::INSTR"};
    for (const char* resource : kMessageBased) {
        const InstrumentFile file = ParseInstrumentText(
            std::string("{\"visasim\": 1, \"instruments\": [{\"resource\": \"") + resource + "\"}]}", "lab.json");
        ASSERT_TRUE(file.ok()) << file.error;
        // Prints the resource, since the loop would not otherwise show which one failed.
        EXPECT_TRUE(file.instruments[0].messageBased) << resource;
    }
    // VXI with a plain INSTR ending is the register-based case, and a file without registers is
    // still accepted.
    const InstrumentFile vxi =
        ParseInstrumentText("{\"visasim\": 1, \"instruments\": [{\"resource\": \"VXI0::1::INSTR\"}]}", "lab.json");
    ASSERT_TRUE(vxi.ok());
    EXPECT_FALSE(vxi.instruments[0].messageBased);
}

// The first resource is in lower case and has no INSTR at its end, and must be taken apart all the
// same.
TEST(MessageFile, AddressesComeFromTheResource) {
    const InstrumentFile file = ParseInstrumentText(
        "{\"visasim\": 1, \"instruments\": [{\"resource\": \"gpib1::3::4\"}, {\"resource\": \"GPIB0::7::INSTR\"},"
        " {\"resource\": \"TCPIP0::scope.lab::INSTR\"}, {\"resource\": \"TCPIP0::10.0.0.2::5025::SOCKET\"}]}",
        "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.instruments[0].message.address.primary, 3);
    // In gpib1::3::4 the second number after the board is the secondary address.
    EXPECT_EQ(file.instruments[0].message.address.secondary, 4);
    // 0xFFFF stands for no secondary address, as in VISA; 0 could not, being an address that can
    // be given.
    EXPECT_EQ(file.instruments[1].message.address.secondary, 0xFFFF);
    EXPECT_EQ(file.instruments[2].message.address.host, "scope.lab");
    // A LAN resource that names no device gets inst0.
    EXPECT_EQ(file.instruments[2].message.address.device, "inst0");
    EXPECT_EQ(file.instruments[3].message.address.host, "10.0.0.2");
    // For a SOCKET resource the part after the host is the port, kept as a number.
    EXPECT_EQ(file.instruments[3].message.address.port, 5025);
}

TEST(MessageFile, AnAcceptedFileFillsTheModel) {
    // Inside the raw string \r\n is still a JSON escape, so it is the parser that turns it into
    // the two control characters. The members span several lines here, which is fine because no
    // column is checked.
    const InstrumentFile file = ParseInstrumentText(Gpib(R"(
      "termination": {"read": "\r\n", "write": ";"},
      "dialogues": [{"q": "*IDN?", "r": "ACME,1", "delayUs": 5}, {"q": "*RST", "reset": true},
                    {"q": "*OPC", "srqAfterUs": 100}],
      "properties": [{"name": "v", "type": "float", "default": 2.50, "min": 0, "max": 10, "get": "V?", "set": "V {}"},
                     {"name": "m", "type": "choice", "default": "slow", "choices": ["SLOW", "FAST"], "get": "M?"}],
      "errors": {"query": "ERR?", "queueLength": 3},
      "reads": ["1", "2"],
      "blocks": [{"q": "CURV?", "width": 32, "byteOrder": "little", "data": [4294967295, -1]}])"),
                                                    "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    const MessageDefinition& message = file.instruments[0].message;
    EXPECT_EQ(message.readTermination, "\r\n");
    EXPECT_EQ(message.writeTermination, ";");
    ASSERT_EQ(message.dialogues.size(), 3u);
    // Whether a dialogue answers depends on "r" being there: *IDN? has it, *RST below does not.
    EXPECT_TRUE(message.dialogues[0].answers);
    EXPECT_EQ(message.dialogues[0].delayUs, 5u);
    EXPECT_FALSE(message.dialogues[1].answers);
    EXPECT_TRUE(message.dialogues[1].reset);
    // Giving "srqAfterUs" is itself the request for service; there is no separate key for it.
    EXPECT_TRUE(message.dialogues[2].requestsService);
    EXPECT_EQ(message.dialogues[2].serviceRequestAfterUs, 100u);
    ASSERT_EQ(message.properties.size(), 2u);
    // Defaults are kept as text in the form the model uses, so 2.50 in the file becomes 2.5.
    EXPECT_EQ(message.properties[0].defaultValue, "2.5");
    // The setter "V {}" is split at the placeholder, and the blank before it is kept.
    EXPECT_EQ(message.properties[0].setBefore, "V ");
    EXPECT_TRUE(message.properties[0].settable);
    // The file says "slow"; choices match in any case.
    EXPECT_EQ(message.properties[1].defaultValue, "SLOW");  // as the choice is written
    // A property with a getter but no "set" can be read only.
    EXPECT_FALSE(message.properties[1].settable);
    EXPECT_TRUE(message.errors.present);
    EXPECT_EQ(message.errors.query, "ERR?");
    EXPECT_EQ(message.errors.queueLength, 3u);
    EXPECT_EQ(message.reads.size(), 2u);
    ASSERT_EQ(message.blocks.size(), 1u);
    EXPECT_FALSE(message.blocks[0].bigEndian);
    // Stored with its sign. In 32 bits both 4294967295 and -1 fit, and both become four FF bytes
    // in the reply below.
    EXPECT_EQ(message.blocks[0].data[1], -1);

    // And the model runs it: the write termination splits commands.
    MessageModel model(message);
    // Sent in lower case to show that the model, too, matches queries in any case.
    const CommandOutcome idn = model.Command("*idn?", 10);
    // The reply text is followed by the read termination from the file, here a carriage return and
    // a line feed.
    EXPECT_EQ(idn.reply.bytes, "ACME,1\r\n");
    // Sent at 10 with a delay of 5 microseconds, so ready at 15.
    EXPECT_EQ(idn.reply.readyAtUs, 15u);
    // A definite-length block: # then 1, the number of digits that follow, then 8, the number of
    // bytes. Two values of 4 bytes make the 8; with the 3 characters of the header and the 2 of
    // the termination the reply is 13 bytes long.
    EXPECT_EQ(model.Command("CURV?", 0).reply.bytes, std::string("#18\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\r\n", 13));
}

}  // namespace
