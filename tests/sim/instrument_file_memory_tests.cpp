// The instrument file's memory keys (byteOrder, memory blocks, 64-bit
// registers, the A64 space): each refusal names the line and column; then
// what an accepted file gives.

#include <gtest/gtest.h>

#include "sim/instrument_file.h"

namespace {

// One refused instrument. Several rows sit right at a limit. Block A at 0x100 with 256 bytes ends
// at 0x1FF, so B at 0x1FF shares one byte with it. Register W at 0xFC is 8 bytes wide and reaches
// 0x103, into a block at 0x100. A block at 0xFF00 with 512 bytes would end at 0x100FF, past the
// 16-bit space that applies when no space is given.
struct MemoryRefusal {
    const char* name;
    const char* instrument;  // the keys of one instrument after its "resource"
    // For an overlap, the place is the address of whichever item stands later in the file,
    // register or block, and the message names the earlier one with its line. The row at the top
    // of the A64 space has a block and a register that both end at the last address,
    // 0xFFFFFFFFFFFFFFFF, where an end computed as address plus size would wrap to 0.
    const char* expected;    // the start of the message after "lab.json:"
};

// Each instrument is on the file's second line: "{\"visasim\": 1, \"instruments\": [\n{\"resource\": \"R\", " comes first.
const MemoryRefusal kRefusals[] = {
    {"UnknownByteOrder", "\"byteOrder\": \"middle\"}", "2:32: byteOrder must be \"big\" or \"little\", not \"middle\""},
    {"MemoryThatIsNoList", "\"memory\": {}}", "2:29: \"memory\" must be a list [...]"},
    {"BlockThatIsNoObject", "\"memory\": [1]}", "2:30: a memory block must be an object {...}"},
    {"UnknownKeyInABlock", "\"memory\": [{\"name\": \"M\", \"address\": 0, \"size\": 4,\n \"readonly\": true}]}",
     "3:2: unknown key \"readonly\" in a memory block"},
    {"BlockWithoutASize", "\"memory\": [{\"name\": \"M\", \"address\": 0}]}", "2:30: a memory block needs \"size\""},
    {"BlockOfNoBytes", "\"memory\": [{\"name\": \"M\", \"address\": 0, \"size\": 0}]}",
     "2:66: size 0: a memory block holds 1 to 67108864 bytes"},
    {"BlockOverSixtyFourMebibytes",
     "\"space\": \"A32\", \"memory\": [{\"name\": \"M\", \"address\": 0, \"size\": 67108865}]}",
     "2:82: size 67108865: a memory block holds 1 to 67108864 bytes (64 MiB)"},
    {"BlockBeyondItsSpace", "\"memory\": [{\"name\": \"M\", \"address\": \"0xFF00\", \"size\": 512}]}",
     "2:55: memory block \"M\" at 0xFF00, 512 bytes, does not lie inside the A16 space"},
    {"FillThatIsNoByte", "\"memory\": [{\"name\": \"M\", \"address\": 0, \"size\": 4, \"fill\": 256}]}",
     "2:77: fill 0x100 is not a byte"},
    {"ReadOnlyThatIsNoBoolean", "\"memory\": [{\"name\": \"M\", \"address\": 0, \"size\": 4, \"readOnly\": 1}]}",
     "2:81: readOnly of a memory block must be true or false"},
    {"AddressThatIsNoNumber", "\"memory\": [{\"name\": \"M\", \"address\": \"zero\", \"size\": 4}]}",
     "2:55: address must be a number or hex text"},
    {"BlockNamedTwice",
     "\"memory\": [{\"name\": \"M\", \"address\": 0, \"size\": 4},\n {\"name\": \"M\", \"address\": 8, \"size\": 4}]}",
     "3:11: duplicate memory block name \"M\" (also at line 2)"},
    {"TwoBlocksThatOverlap",
     "\"memory\": [{\"name\": \"A\", \"address\": \"0x100\", \"size\": 256},\n"
     " {\"name\": \"B\", \"address\": \"0x1FF\", \"size\": 4}]}",
     "3:27: memory block \"B\" overlaps memory block \"A\" (line 2)"},
    {"ALaterBlockThatLiesBelowAnEarlierOneItOverlaps",
     "\"memory\": [{\"name\": \"A\", \"address\": \"0x100\", \"size\": 16},\n"
     " {\"name\": \"B\", \"address\": \"0x0F0\", \"size\": 32}]}",
     "3:27: memory block \"B\" overlaps memory block \"A\" (line 2)"},
    {"ABlockOverARegister",
     "\"registers\": [{\"name\": \"CTRL\", \"address\": \"0x102\", \"width\": 16}],\n"
     " \"memory\": [{\"name\": \"M\", \"address\": \"0x100\", \"size\": 4}]}",
     "3:38: memory block \"M\" overlaps register \"CTRL\" (line 2)"},
    {"ARegisterWhoseLastByteIsInABlock",
     "\"registers\": [{\"name\": \"W\", \"address\": \"0xFC\", \"width\": 64}],\n"
     " \"memory\": [{\"name\": \"M\", \"address\": \"0x100\", \"size\": 4}]}",
     "3:38: memory block \"M\" overlaps register \"W\" (line 2)"},
    {"ABlockOverASixtyFourBitRegisterFarAway",
     "\"space\": \"A64\", \"memory\": [{\"name\": \"M\", \"address\": \"0xFFFFFFFFFFFFFFF8\", \"size\": 8}],\n"
     " \"registers\": [{\"name\": \"W\", \"address\": \"0xFFFFFFFFFFFFFFFC\", \"width\": 32}]}",
     "3:41: register \"W\" overlaps memory block \"M\" (line 2)"},
    {"RegisterWiderThanSixtyFourBits", "\"registers\": [{\"name\": \"W\", \"address\": 0, \"width\": 128}]}",
     "2:70: width 128: a register is 8, 16, 32 or 64 bits wide"},
    {"SixtyFourBitValueOfAThirtyTwoBitRegister",
     "\"registers\": [{\"name\": \"W\", \"address\": 0, \"width\": 32, \"reset\": \"0x100000000\"}]}",
     "2:83: reset 0x100000000 is wider than the 32-bit register \"W\""},
    {"RegisterBeyondTheA32Space",
     "\"space\": \"A32\", \"registers\": [{\"name\": \"W\", \"address\": \"0x100000000\", \"width\": 64}]}",
     "2:74: address 0x100000000 is outside the A32 space"},
};

std::string FileOf(const char* instrument) {
    return std::string("{\"visasim\": 1, \"instruments\": [\n{\"resource\": \"R\", ") + instrument + "]}";
}

// Has its own name because GoogleTest tells suites apart by name within a test program.
class MemoryKeyRefusals : public ::testing::TestWithParam<MemoryRefusal> {};

// Parses one row's file and checks both the message and that nothing was handed over.
TEST_P(MemoryKeyRefusals, NameTheLineAndColumn) {
    const MemoryRefusal& c = GetParam();
    const InstrumentFile file = ParseInstrumentText(FileOf(c.instrument), "lab.json");
    ASSERT_FALSE(file.ok());
    // A refused file gives no instruments at all, not even those read before the fault.
    EXPECT_TRUE(file.instruments.empty());
    // Compares the beginning only, so the row for an oversized block can include "(64 MiB)" while
    // the row for an empty one stops before it.
    EXPECT_EQ(file.error.rfind(std::string("lab.json:") + c.expected, 0), 0u) << file.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryKeyRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<MemoryRefusal>& info) { return info.param.name; });

// Two instruments in one file: A sets every memory key to something other than its default, B
// leaves them out. Both have a block at address 0, which is no overlap, because addresses are
// compared within one instrument.
TEST(InstrumentFileMemory, TakesBlocksByteOrderWideRegistersAndTheA64Space) {
    const InstrumentFile file = ParseInstrumentText(
        "{\"visasim\": 1, \"instruments\": [\n"
        " {\"resource\": \"A\", \"space\": \"A64\", \"byteOrder\": \"little\",\n"
        "  \"registers\": [{\"name\": \"WIDE\", \"address\": \"0x100000000\", \"width\": 64,\n"
        "                  \"reset\": \"0xFEDCBA9876543210\", \"reads\": [\"0xFFFFFFFFFFFFFFFF\"]}],\n"
        "  \"memory\": [{\"name\": \"HIGH\", \"address\": \"0x200000000\", \"size\": 16, \"fill\": \"0xA5\", \"readOnly\": true},\n"
        "             {\"name\": \"LOW\", \"address\": 0, \"size\": \"0x10\", \"description\": \"scratch\"}]},\n"
        " {\"resource\": \"B\", \"memory\": [{\"name\": \"M\", \"address\": 0, \"size\": 4}],\n"
        "  \"registers\": [{\"name\": \"NEXT\", \"address\": 4, \"width\": 32}]}]}",
        "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    ASSERT_EQ(file.instruments.size(), 2u);
    const InstrumentDefinition& a = file.instruments[0];
    // Spaces are kept as the numbers VISA gives them, where A64 is 4.
    EXPECT_EQ(a.space, 4);
    EXPECT_EQ(a.memory.byteOrder, ByteOrder::Little);
    ASSERT_EQ(a.registers.size(), 1u);
    EXPECT_EQ(a.registers[0].width, 64);
    // The top bit is set and all 64 bits matter, so a detour through a double or a narrower
    // integer would change the value.
    EXPECT_EQ(a.registers[0].reset, 0xFEDCBA9876543210ull);
    EXPECT_EQ(a.registers[0].reads, (std::vector<uint64_t>{0xFFFFFFFFFFFFFFFFull}));
    ASSERT_EQ(a.memory.blocks.size(), 2u);
    EXPECT_EQ(a.memory.blocks[0].name, "HIGH");
    // Lies above 32 bits, so the address must be kept in 64.
    EXPECT_EQ(a.memory.blocks[0].address, 0x200000000ull);
    EXPECT_EQ(a.memory.blocks[0].size, 16u);
    EXPECT_EQ(a.memory.blocks[0].fill, 0xA5);
    EXPECT_TRUE(a.memory.blocks[0].readOnly);
    // The size was given as the hex text 0x10; sizes take both forms, as addresses do.
    EXPECT_EQ(a.memory.blocks[1].size, 16u);
    // Blocks can be written unless the file says otherwise.
    EXPECT_FALSE(a.memory.blocks[1].readOnly);
    const InstrumentDefinition& b = file.instruments[1];
    // Big-endian is what an instrument gets when it names no byte order.
    EXPECT_EQ(b.memory.byteOrder, ByteOrder::Big);
    // Block M covers bytes 0 to 3 and register NEXT starts at 4: neighbours that touch are
    // accepted.
    EXPECT_EQ(b.memory.blocks.size(), 1u);
}

// Blocks of 64 MiB each: four fit in one file, the fifth is over 256 MiB.
TEST(InstrumentFileMemory, TheFilesBlocksTogetherHoldAtMost256MiB) {
    // The list is left open here so that the same text can be closed after five instruments or
    // after four.
    std::string text = "{\"visasim\": 1, \"instruments\": [";
    for (int i = 0; i < 5; ++i) {
        text += std::string(i == 0 ? "" : ",") + "\n {\"resource\": \"R" + std::to_string(i) +
                "\", \"space\": \"A32\", \"memory\": [{\"name\": \"M\", \"address\": 0, \"size\": 67108864}]}";
    }
    const InstrumentFile five = ParseInstrumentText(text + "]}", "lab.json");
    // The block that crosses the limit is the one reported, though each block alone is within the
    // 64 MiB allowed.
    EXPECT_EQ(five.error.rfind("lab.json:6:", 0), 0u) << five.error;
    EXPECT_NE(five.error.find("takes the file's memory over 268435456 bytes (256 MiB) in all"), std::string::npos)
        << five.error;
    // Finds the separator before R4. Cutting there drops the comma too, so the shorter list ends
    // cleanly.
    const size_t fifth = text.rfind(",\n");
    const InstrumentFile four = ParseInstrumentText(text.substr(0, fifth) + "]}", "lab.json");
    // Four times 67108864 is exactly 268435456: the limit itself is allowed.
    EXPECT_TRUE(four.ok()) << four.error;
}

// Overlaps are found by sorting, not by comparing every pair: a file with
// many blocks and registers is read at once.
TEST(InstrumentFileMemory, ManyBlocksAndRegistersAreCheckedForOverlapAtOnce) {
    std::string registers;
    std::string blocks;
    // Register i covers 4 bytes from 16i and block i covers 8 bytes from 16i + 8. For i = 1 that
    // is 16 to 19 and 24 to 31, with the next register at 32, so nothing overlaps and the check
    // must go through everything.
    for (int i = 0; i < 20000; ++i) {
        registers += std::string(i == 0 ? "" : ",") + "{\"name\": \"R" + std::to_string(i) + "\", \"address\": " +
                     std::to_string(i * 16) + ", \"width\": 32}";
        blocks += std::string(i == 0 ? "" : ",") + "{\"name\": \"M" + std::to_string(i) + "\", \"address\": " +
                  std::to_string(i * 16 + 8) + ", \"size\": 8}";
    }
    // A32, because the last block ends at 319999, far beyond 16 bits.
    const std::string text = "{\"visasim\": 1, \"instruments\": [{\"resource\": \"R\", \"space\": \"A32\", \"registers\": [" +
                             registers + "], \"memory\": [" + blocks + "]}]}";
    // Comparing each register with each block would take 400 million steps. No time is asserted; a
    // return to that would show as a long run.
    const InstrumentFile file = ParseInstrumentText(text, "lab.json");
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.instruments[0].memory.blocks.size(), 20000u);
}

}  // namespace
