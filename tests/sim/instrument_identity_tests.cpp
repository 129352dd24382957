// The instrument file's identity keys: what they give, and the files refused
// with the line and column of what is wrong.

#include <gtest/gtest.h>

#include "sim/instrument_file.h"
#include "sim/instrument_file_identity.h"

namespace {

TEST(InstrumentIdentity, KeysGiveTheAttributesAndTheNameIsParsed) {
    const InstrumentFile file = ParseInstrumentText(
        R"({"visasim": 1, "instruments": [
  {"resource": "vxi0::16", "alias": "DIGITIZER", "manfId": "0x0F1A", "modelCode": 4660,
   "manfName": "Tessaline Instruments", "modelName": "DZ-16", "slot": 5},
  {"resource": "GPIB-VXI1::24::INSTR"},
  {"resource": "R"}]})",
        "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    const InstrumentIdentity& first = file.instruments[0].identity;
    EXPECT_EQ(first.name.canonical, "VXI0::16::INSTR");
    EXPECT_EQ(first.name.logicalAddress, 16);
    EXPECT_EQ(first.alias, "DIGITIZER");
    EXPECT_EQ(first.manfId, 0x0F1A);
    EXPECT_EQ(first.modelCode, 4660);
    EXPECT_EQ(first.manfName, "Tessaline Instruments");
    EXPECT_EQ(first.modelName, "DZ-16");
    EXPECT_EQ(first.slot, 5);
    const InstrumentIdentity& second = file.instruments[1].identity;
    EXPECT_EQ(second.name.interfaceType, kInterfaceGpibVxi);
    EXPECT_EQ(second.name.interfaceNumber, 1);
    EXPECT_TRUE(second.alias.empty());
    EXPECT_EQ(second.manfId, 0);
    EXPECT_EQ(second.slot, -1);  // unknown unless the file says
    // A name that is no VISA resource name is kept as written.
    const InstrumentIdentity& third = file.instruments[2].identity;
    EXPECT_EQ(third.name.interfaceType, 0);
    EXPECT_EQ(third.name.canonical, "R");
}

struct NameCase {
    const char* name;
    int instrument;  // which of the file's instruments it opens, -1 none
};

TEST(InstrumentIdentity, AnInstrumentAnswersToItsNameInAnyFormAndToItsAlias) {
    const InstrumentFile file = ParseInstrumentText(
        R"({"visasim": 1, "instruments": [
  {"resource": "VXI0::16::INSTR", "alias": "Digitizer"},
  {"resource": "Bench-PSU"}]})",
        "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    const NameCase cases[] = {
        {"VXI0::16::INSTR", 0}, {"vxi0::16::instr", 0}, {"VXI::16", 0},      {"VXI0::016", 0},
        {"DIGITIZER", 0},       {"digitizer", 0},       {"VXI0::17", -1},     {"DIGITIZER2", -1},
        {"bench-psu", 1},       {"VXI1::16", -1},       {"VXI0::16::MEMACC", -1},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceName parsed;
        const bool isName = ParseResourceName(c.name, parsed);
        int answered = -1;
        for (size_t i = 0; i < file.instruments.size(); ++i) {
            if (IdentityAnswersTo(file.instruments[i].identity, c.name, isName ? &parsed : nullptr)) {
                answered = static_cast<int>(i);
            }
        }
        EXPECT_EQ(answered, c.instrument);
    }
}

struct RefusalCase {
    const char* name;
    std::string text;
    const char* error;
};

const RefusalCase kRefusals[] = {
    {"the same resource in another form",
     "{\"visasim\": 1, \"instruments\": [{\"resource\": \"VXI0::8::INSTR\"},\n {\"resource\": \"vxi::8\"}]}",
     "lab.json:2:15: duplicate resource \"vxi::8\" (also at line 1)"},
    {"an alias given twice",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"alias\": \"DMM\"},\n"
     " {\"resource\": \"VXI0::2\", \"alias\": \"dmm\"}]}",
     "lab.json:3:35: duplicate alias \"dmm\" (also at line 2)"},
    {"an alias that is a resource name",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"alias\": \"ASRL1\"}]}",
     "lab.json:2:35: alias \"ASRL1\" is itself a resource name (ASRL1::INSTR): an alias must not be one"},
    {"an alias with a blank",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"alias\": \"my dmm\"}]}",
     "lab.json:2:35: alias must be a name of 1 to 100 letters, digits and _-. such as \"DIGITIZER\""},
    {"an empty alias", "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"alias\": \"\"}]}",
     "lab.json:2:35: alias must be a name of 1 to 100 letters, digits and _-. such as \"DIGITIZER\""},
    {"a manufacturer over 16 bits",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\",\n  \"manfId\": \"0x10000\"}]}",
     "lab.json:3:13: manfId 0x10000 is over 16 bits (at most 0xFFFF)"},
    {"a model code over 16 bits",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"modelCode\": 65536}]}",
     "lab.json:2:39: modelCode 0x10000 is over 16 bits (at most 0xFFFF)"},
    {"a negative manufacturer",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"manfId\": -1}]}",
     "lab.json:2:36: manfId must be a number or hex text such as \"0x0F1A\", not -1"},
    {"a model name over 255 bytes",
     ("{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"modelName\": \"" + std::string(256, 'M') +
      "\"}]}"),
     "lab.json:2:39: modelName is 256 bytes long: VISA hands it over in 256 bytes, so at most 255"},
    {"a maker's name that is no text",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"manfName\": 7}]}",
     "lab.json:2:38: manfName must be a text, not 7"},
    {"a maker's name with a control character",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"manfName\": \"a\\u0000b\"}]}",
     "lab.json:2:38: manfName holds a control character"},
    {"a slot beyond 255",
     "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"slot\": 256}]}",
     "lab.json:2:34: slot must be a number from 0 to 255 (leave it out when unknown), not 256"},
    {"a negative slot", "{\"visasim\": 1, \"instruments\": [\n {\"resource\": \"VXI0::1\", \"slot\": -1}]}",
     "lab.json:2:34: slot must be a number from 0 to 255 (leave it out when unknown), not -1"},
};

TEST(InstrumentIdentity, BadValuesAreRefusedWithTheirPlace) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        const InstrumentFile file = ParseInstrumentText(c.text, "lab.json");
        EXPECT_EQ(file.error, c.error);
        EXPECT_TRUE(file.instruments.empty());
    }
}

TEST(InstrumentIdentity, TheLongestAllowedValuesAreTaken) {
    const std::string text = "{\"visasim\": 1, \"instruments\": [{\"resource\": \"VXI0::1\", \"manfId\": \"0xFFFF\", "
                             "\"modelCode\": 65535, \"slot\": 255, \"alias\": \"" +
                             std::string(100, 'A') + "\", \"modelName\": \"" + std::string(255, 'M') + "\"}]}";
    const InstrumentFile file = ParseInstrumentText(text, "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.instruments[0].identity.manfId, 0xFFFF);
    EXPECT_EQ(file.instruments[0].identity.modelName.size(), 255u);
    EXPECT_EQ(file.instruments[0].identity.slot, 255);
}

}  // namespace
