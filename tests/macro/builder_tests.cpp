// The C++ list builder of macroext.hpp against the VISA double: the record
// of every operation, the values read, where they are stored, reuse without
// allocation and the failure when no memory below 4 GiB can be had.

#include <functional>

#include "macro/macroext.hpp"
#include "tests/harness/allocation_watch.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/low_memory.h"
#include "tests/macro/macro_fixture.h"

namespace {

using macroext::MacroList;
using macroext::MacroListError;
using macroext::MacroRead;

constexpr uint64_t kRegister = 0x40;
// The cast makes the shift 64 bits wide; shifting a 32-bit 1 by 32 places is undefined.
constexpr uint64_t kFourGiB = uint64_t(1) << 32;

// Runs its lists against the variant without a native macro function, so they are worked off
// record by record and each register access can be seen in the double. NewBuilder needs the entry_
// that Bind has set, hence the binding in SetUp.
class BuilderTest : public MacroTest {
protected:
    void SetUp() override { Bind("zt_nomacro"); }
    MacroList NewBuilder() { return MacroList(kListSession, entry_); }
};

// True when [address, address + bytes) is committed, writable memory below 4 GiB.
bool IsWritableLowMemory(uint64_t address, size_t bytes) {
    // The end is exclusive: four bytes at 0xFFFFFFFC end exactly at 4 GiB and pass, at 0xFFFFFFFD
    // they fail. Passing this check also means that the cast to a 32-bit pointer below loses
    // nothing.
    if (address == 0 || address + bytes > kFourGiB) {
        return false;
    }
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &region, sizeof region) == 0) {
        return false;
    }
    // RegionSize counts from BaseAddress, the start of the page that holds the address, not from
    // the address itself. A block that runs on into the next region is refused, even if that one
    // is writable too.
    const uint64_t end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    // Protect is compared whole, so a page with a guard flag or with execute rights does not pass
    // either.
    return region.State == MEM_COMMIT && region.Protect == PAGE_READWRITE && address + bytes <= end;
}

// ---- The record of every operation --------------------------------------

struct RecordCase {
    // Becomes part of the test's name, so it must be unique among the cases and made of letters,
    // digits or underscores.
    const char* name;
    // Must append exactly one record, because the test expects a count of two with the header.
    std::function<void(MacroList&)> add;
    uint16_t opcode;
    uint64_t address;
    uint32_t data;   // for a read: the width of its destination
    uint32_t data2;
};

// The lambdas capture the address by value because they run long after this function has returned.
std::vector<RecordCase> RecordCases() {
    // Cut to 32 bits the address would read 0x56789ABC, so a lost upper half shows in the
    // comparison.
    const uint64_t wide = 0x123456789ABCull;  // addresses pass unchanged, all 64 bits
    return {
        {"Poke8", [=](MacroList& l) { l.Poke8(wide, 0xA5); }, MACRO_OP_POKE8, wide, 0xA5, 0},
        {"Poke16", [=](MacroList& l) { l.Poke16(wide, 0xBEEF); }, MACRO_OP_POKE16, wide, 0xBEEF, 0},
        {"Poke32", [=](MacroList& l) { l.Poke32(wide, 0xCAFEF00D); }, MACRO_OP_POKE32, wide, 0xCAFEF00D, 0},
        {"Peek8", [=](MacroList& l) { l.Peek8(wide); }, MACRO_OP_PEEK8, wide, 1, 0},
        {"Peek16", [=](MacroList& l) { l.Peek16(wide); }, MACRO_OP_PEEK16, wide, 2, 0},
        {"Peek32", [=](MacroList& l) { l.Peek32(wide); }, MACRO_OP_PEEK32, wide, 4, 0},
        {"Modify16", [=](MacroList& l) { l.Modify16(wide, 0x00FF, 0x0100); }, MACRO_OP_MODIFY16, wide, 0x00FF,
         0x0100},
        {"Wait16", [=](MacroList& l) { l.Wait16(wide, 0x8000, 0x8001); }, MACRO_OP_WAIT16, wide, 0x8000, 0x8001},
        {"Delay", [](MacroList& l) { l.Delay(0xFFFFFFFF); }, MACRO_OP_DELAY, 0, 0xFFFFFFFF, 0},
    };
}

// GoogleTest finds this by argument lookup; without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs no VISA double: these lists are only recorded, never run.
class BuilderRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(BuilderRecordTest, WritesTheRecordAfterTheHeader) {
    const RecordCase& c = GetParam();
    // A null entry is enough for recording; it matters only to Run.
    MacroList list(kListSession, nullptr);
    c.add(list);
    ASSERT_EQ(list.status(), VI_SUCCESS);
    ASSERT_EQ(list.count(), 2u);
    const MacroOp* ops = list.records();
    EXPECT_EQ(ops[0].data, kListSession) << "the header holds the session";
    EXPECT_EQ(ops[1].opcode, c.opcode);
    EXPECT_EQ(ops[1].address, c.address);
    EXPECT_EQ(ops[1].data2, c.data2);
    // Relies on the three peek opcodes having neighbouring values with no other operation between
    // them.
    const bool isRead = c.opcode >= MACRO_OP_PEEK8 && c.opcode <= MACRO_OP_PEEK32;
    if (isRead) {
        // A read's data field holds the address of its destination, which cannot be known
        // beforehand. The test therefore checks what the address must fulfil, over the width that
        // the case keeps in its own data field.
        EXPECT_TRUE(IsWritableLowMemory(ops[1].data, c.data)) << std::hex << ops[1].data;
        EXPECT_EQ(list.reads(), 1u);
    } else {
        EXPECT_EQ(ops[1].data, c.data);
        EXPECT_EQ(list.reads(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, BuilderRecordTest, testing::ValuesIn(RecordCases()),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// ---- Running and reading the values -------------------------------------

TEST_F(BuilderTest, ReadsDeliverTheirValuesAfterRun) {
    visa_.SetRegister(0x10, 0x11223344);
    // The wait polls three times: it sees 0 twice, then 0x8042, whose bit 0x8000 matches the value
    // waited for.
    visa_.SetRegister(0x06, 0);
    visa_.SetRegisterAfterReads(0x06, 2, 0x8042);
    MacroList list = NewBuilder();
    MacroRead<uint8_t> low = list.Peek8(0x10);
    MacroRead<uint16_t> half = list.Peek16(0x10);
    MacroRead<uint32_t> whole = list.Peek32(0x10);
    list.Poke16(0x04, 0x00C3);
    // 0x00C3 masked with 0x00FF stays 0x00C3, and setting 0x0100 gives the 0x01C3 expected of
    // control.
    list.Modify16(0x04, 0x00FF, 0x0100);
    MacroRead<uint16_t> control = list.Peek16(0x04);
    list.Wait16(0x06, 0x8000, 0x8000);
    // Overwrites the register after three reads of it. Those must still deliver parts of
    // 0x11223344 while the read that follows delivers the new value, so records run in order and
    // each read has its own destination.
    list.Poke32(0x10, 0xFFFFFFFF);
    MacroRead<uint32_t> after = list.Peek32(0x10);

    EXPECT_EQ(list.Run(), VI_SUCCESS_SYNC);

    EXPECT_EQ(list.Value(low), 0x44u);
    EXPECT_EQ(list.Value(half), 0x3344u);
    EXPECT_EQ(list.Value(whole), 0x11223344u);
    EXPECT_EQ(list.Value(control), 0x01C3u);
    EXPECT_EQ(list.Value(after), 0xFFFFFFFFu);
    for (const VisaDoubleCall& call : DeviceCalls()) {
        EXPECT_EQ(call.session, kListSession);
    }
    EXPECT_EQ(visa_.Calls(VISADBL_PEEK16).size(), 6u) << "0x10, the modify's read, 0x04, three of the wait";
}

TEST_F(BuilderTest, NarrowReadsDoNotSpillIntoTheirNeighbours) {
    // The registers hold opposite bits, so two results that shared bytes could not both come out
    // right: if the slots of byte and zero overlapped, the later write of 0 would clear the 0xFF.
    visa_.SetRegister(0x10, 0xFFFFFFFF);
    visa_.SetRegister(0x20, 0x00000000);
    MacroList list = NewBuilder();
    MacroRead<uint8_t> byte = list.Peek8(0x10);
    MacroRead<uint32_t> zero = list.Peek32(0x20);
    MacroRead<uint16_t> half = list.Peek16(0x10);
    MacroRead<uint32_t> zeroAgain = list.Peek32(0x20);
    EXPECT_EQ(list.Run(), VI_SUCCESS_SYNC);
    EXPECT_EQ(list.Value(byte), 0xFFu);
    EXPECT_EQ(list.Value(half), 0xFFFFu);
    EXPECT_EQ(list.Value(zero), 0u);
    EXPECT_EQ(list.Value(zeroAgain), 0u);
}

TEST_F(BuilderTest, ManyReadsAllLieBelow4GiBAndKeepTheirValues) {
    // Enough reads that the result area is moved to larger memory several
    // times while the list is built.
    constexpr uint32_t kReads = 20000;
    constexpr uint32_t kRegisters = 200;
    // The double treats neighbouring addresses as separate registers with a full 32-bit value
    // each, so a spacing of one is enough.
    for (uint32_t r = 0; r < kRegisters; ++r) {
        visa_.SetRegister(0x1000 + r, 0xA0000000 + r);
    }
    // The run makes 40000 register accesses, and nothing here looks at their log.
    visa_.SetLogging(false);
    MacroList list = NewBuilder();
    std::vector<MacroRead<uint32_t>> reads;
    for (uint32_t i = 0; i < kReads; ++i) {
        reads.push_back(list.Peek32(0x1000 + i % kRegisters));
        // The poke between the reads keeps record numbers and read numbers apart: read i is record
        // 1 + 2 * i, so read 3 is record 7.
        list.Poke8(0x2000, static_cast<uint8_t>(i));
    }
    ASSERT_EQ(list.status(), VI_SUCCESS);
    ASSERT_EQ(list.count(), 1 + 2 * kReads);
    // Starts behind the header and visits the peeks only. It runs after the last read was added
    // because the addresses in early records must still be right once the result area has moved.
    for (uint32_t i = 1; i < list.count(); i += 2) {
        ASSERT_TRUE(IsWritableLowMemory(list.records()[i].data, 4)) << "record " << i;
    }
    EXPECT_EQ(list.Run(), VI_SUCCESS_SYNC);
    for (uint32_t i = 0; i < kReads; ++i) {
        // Read 4321, for example, comes from register 4321 % 200 = 121 and must give 0xA0000079.
        ASSERT_EQ(list.Value(reads[i]), 0xA0000000 + i % kRegisters) << "read " << i;
    }
}

TEST_F(BuilderTest, EmptyListRunsTheHeaderAlone) {
    MacroList list = NewBuilder();
    // The header counts as a record, so an empty list has a count of one, not zero.
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.Run(), VI_SUCCESS_SYNC);
    EXPECT_TRUE(DeviceCalls().empty());
}

TEST_F(BuilderTest, WaitThatTimesOutIsTheRunsStatus) {
    // The query succeeds and gives a timeout of 0, so the wait gives up on a register that never
    // shows bit 0x8000.
    visa_.SetAttribute(kTimeoutAttr, 0, 0);
    MacroList list = NewBuilder();
    list.Wait16(0x06, 0x8000, 0x8000);
    list.Poke16(0x90, 1);
    EXPECT_EQ(list.Run(), VI_ERROR_TMO);
    // The poke stands behind the wait; a register still at 0 shows that the run ended at the
    // failing record.
    EXPECT_EQ(visa_.GetRegister(0x90), 0u);
}

TEST_F(BuilderTest, RunsThroughTheImportLibrary) {
    visa_.SetRegister(0x10, 0x1234);
    // Unlike NewBuilder this passes no entry, which leaves the choice to the constructor's
    // default.
    MacroList list(kListSession);
    MacroRead<uint16_t> value = list.Peek16(0x10);
    EXPECT_EQ(list.Run(), VI_SUCCESS_SYNC);
    EXPECT_EQ(list.Value(value), 0x1234u);
}

TEST(Builder, WithoutAnEntryNothingRuns) {
    // An explicit null entry still lets records be added; only Run reports that there is nothing
    // to call.
    MacroList list(kListSession, nullptr);
    list.Poke16(0x04, 1);
    EXPECT_EQ(list.Run(), VI_ERROR_LIBRARY_NFOUND);
}

TEST_F(BuilderTest, ClearedListForgetsItsRecordsAndHandles) {
    visa_.SetRegister(0x10, 0x77);
    MacroList list = NewBuilder();
    MacroRead<uint8_t> old = list.Peek8(0x10);
    list.Poke8(0x20, 1);
    ASSERT_EQ(list.Run(), VI_SUCCESS_SYNC);
    ASSERT_EQ(list.Value(old), 0x77u);

    list.Clear();
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.reads(), 0u);
    EXPECT_EQ(list.Value(old), 0u) << "a handle of the emptied list";
    // The first read of the refilled list, as old was of the first one. A handle that knew only
    // its position could not tell the two apart and would deliver the new value for the old read.
    MacroRead<uint8_t> fresh = list.Peek8(0x10);
    EXPECT_EQ(list.Value(old), 0u) << "not even when its slot is used again";
    // Drops the calls of the first run, which would otherwise be counted below. The register then
    // gets another value, so that a leftover 0x77 cannot pass for a fresh read.
    visa_.Reset();
    visa_.SetRegister(0x10, 0x55);
    ASSERT_EQ(list.Run(), VI_SUCCESS_SYNC);
    EXPECT_EQ(list.Value(fresh), 0x55u);
    auto calls = DeviceCalls();
    ASSERT_EQ(calls.size(), 1u) << "the poke of the first list is gone";
    EXPECT_EQ(calls[0].op, VISADBL_PEEK8);
}

TEST_F(BuilderTest, MovedListRunsAndTheSourceIsEmpty) {
    visa_.SetRegister(0x10, 0x99);
    MacroList source = NewBuilder();
    MacroRead<uint16_t> value = source.Peek16(0x10);
    // The record holds the address of the value's destination, so that memory has to stay valid
    // through the move, and the handle taken from source must work on moved.
    MacroList moved = std::move(source);
    EXPECT_EQ(source.count(), 1u) << "a moved-from list is empty";
    EXPECT_EQ(moved.Run(), VI_SUCCESS_SYNC);
    EXPECT_EQ(moved.Value(value), 0x99u);
}

// ---- Reuse without allocation -------------------------------------------

void BuildSample(MacroList& list, std::vector<MacroRead<uint16_t>>& reads, int records) {
    // Adds two records and one read a round. The handles are assigned by index, so reads must
    // already have the full size; growing it here would count as an allocation of the builder.
    for (int i = 0; i < records; ++i) {
        // Each peek follows the poke of its own round, so reads[i] must deliver i.
        list.Poke16(0x30, static_cast<uint16_t>(i));
        reads[i] = list.Peek16(0x30);
    }
}

TEST_F(BuilderTest, ClearedListIsBuiltAgainWithoutAllocating) {
    constexpr int kRecords = 1000;
    std::vector<MacroRead<uint16_t>> reads(kRecords);
    MacroList list = NewBuilder();
    {
        AllocationWatch watch(GetModuleHandleA(nullptr));  // the builder is inlined into this program
        ASSERT_TRUE(watch.watching());
        BuildSample(list, reads, kRecords);
        // Without this check the later count of 0 could also come from a watch that sees nothing.
        EXPECT_GT(watch.count(), 0) << "the watch sees the first list's memory being taken";
    }
    ASSERT_EQ(list.Run(), VI_SUCCESS_SYNC);
    // Starts at a value that fails the check, and carries the count out of the block so that it is
    // judged after the watch has ended.
    long again = -1;
    {
        AllocationWatch watch(GetModuleHandleA(nullptr));
        for (int round = 0; round < 3; ++round) {
            // Clear has to keep the memory for records and results: each round is as large as the
            // first build and may take nothing new.
            list.Clear();
            BuildSample(list, reads, kRecords);
        }
        again = watch.count();
    }
    EXPECT_EQ(again, 0);
    ASSERT_EQ(list.Run(), VI_SUCCESS_SYNC);
    // Running once more shows that the reused memory still works: the last read must give 999.
    EXPECT_EQ(list.Value(reads[kRecords - 1]), kRecords - 1);
}

TEST_F(BuilderTest, ReservedListIsBuiltWithoutAllocating) {
    std::vector<MacroRead<uint16_t>> reads(300);
    MacroList list = NewBuilder();
    // 300 rounds of a poke and a peek make 600 records, the header not counted, and 300 reads.
    ASSERT_TRUE(list.Reserve(600, 300));
    AllocationWatch watch(GetModuleHandleA(nullptr));
    BuildSample(list, reads, 300);
    EXPECT_EQ(watch.count(), 0);
    EXPECT_EQ(list.status(), VI_SUCCESS);
}

// ---- No memory below 4 GiB --------------------------------------------------

// ---- Where the values' memory comes from ----------------------------------

// The function that the patched import reached before (on x86 "&VirtualQuery"
// would name this program's own stub, which leads through the patched slot).
decltype(&VirtualQuery) g_virtualQuery = nullptr;
int g_addressSpaceQueries = 0;

SIZE_T WINAPI CountVirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION region, SIZE_T size) {
    // The call is passed on through the saved pointer; calling VirtualQuery by name would lead
    // back here without end.
    ++g_addressSpaceQueries;
    return g_virtualQuery(address, region, size);
}

TEST(Builder, SearchesTheAddressSpaceOnlyWhereMemoryLiesAbove4GiB) {
    ImportPatch query(GetModuleHandleA(nullptr), "KERNEL32.dll", "VirtualQuery",
                      reinterpret_cast<void*>(&CountVirtualQuery));
    ASSERT_TRUE(query.installed());
    // Must be set before anything queries memory, because until then the replacement would call
    // through a null pointer.
    g_virtualQuery = reinterpret_cast<decltype(&VirtualQuery)>(query.original());
    g_addressSpaceQueries = 0;
    MacroList list(kListSession, nullptr);
    // The destination is taken when the read is added, so the search can be counted without
    // running the list.
    ASSERT_TRUE(list.Peek16(0x06).valid());
    // Copied now because IsWritableLowMemory below calls VirtualQuery itself and would raise the
    // counter.
    const int queries = g_addressSpaceQueries;
    if (sizeof(void*) == 4) {
        EXPECT_EQ(queries, 0) << "in a 32-bit process every address lies below 4 GiB";
    } else {
        EXPECT_GT(queries, 0) << "a 64-bit process searches for memory below 4 GiB";
    }
    EXPECT_TRUE(IsWritableLowMemory(list.records()[1].data, 2));
}

TEST_F(BuilderTest, NoLowMemoryFailsTheListAndNothingRuns) {
    if (sizeof(void*) == 4) {
        GTEST_SKIP() << "in a 32-bit process all memory lies below 4 GiB: without low memory there is no memory";
    }
    MacroList list = NewBuilder();
    {
        LowMemoryTaken taken;
        ASSERT_GT(taken.regions(), 0u);
        list.Poke16(0x04, 1);
        EXPECT_EQ(list.status(), VI_SUCCESS) << "records need no low memory";
        // The first read is what needs low memory, so the list fails here and not at the poke
        // before it.
        MacroRead<uint16_t> read = list.Peek16(0x06);
        EXPECT_FALSE(read.valid());
        EXPECT_EQ(list.status(), VI_ERROR_ALLOC);
        EXPECT_EQ(list.error(), MacroListError::kNoLowMemory);
        list.Poke16(0x04, 2);
        // The two are the header and the first poke; neither the failed read nor the later poke
        // left a record.
        EXPECT_EQ(list.count(), 2u) << "a failed list takes no more records";
        EXPECT_EQ(list.Run(), VI_ERROR_ALLOC);
        EXPECT_EQ(list.Value(read), 0u);
        EXPECT_STREQ(macroext::MacroListErrorText(list.error()), "no memory below 4 GiB for the values read");
    }
    EXPECT_TRUE(DeviceCalls().empty()) << "a failed list is not run";

    // By now the block has ended and taken is destroyed. Clear must also lift the failure, or the
    // list would go on refusing records.
    list.Clear();
    EXPECT_EQ(list.status(), VI_SUCCESS);
    visa_.SetRegister(0x06, 0x8042);
    MacroRead<uint16_t> read = list.Peek16(0x06);
    EXPECT_EQ(list.Run(), VI_SUCCESS_SYNC);
    EXPECT_EQ(list.Value(read), 0x8042u);
}

}  // namespace
