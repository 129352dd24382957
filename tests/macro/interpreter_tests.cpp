// The software path: every opcode with its narrowing, list order, the header,
// unknown opcodes, pauses and waits.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "tests/harness/import_patch.h"
#include "tests/harness/low_memory.h"
#include "tests/macro/macro_fixture.h"

namespace {

// Runs record lists through macroext.dll against a VISA double that holds registers and logs
// calls, then checks the status, the logged calls and the registers. Tables drive the tests of
// single opcodes, pause lengths, wide addresses and time-out sources; the other tests build their
// lists by hand. Bind comes first in each test, or in SetUp for waits, because it loads the DLL to
// patch and resets the double, which would undo earlier settings. Where time matters, the DLL's
// import of Sleep or GetTickCount64 is replaced by a function that works on the globals of this
// file.
constexpr uint64_t kRegister = 0x40;

// ---- One record of each opcode --------------------------------------------

struct OpCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold letters
    // and digits only.
    const char* name;
    uint32_t registerBefore;
    MacroOp op;                  // op.data of a read is replaced by the destination
    std::vector<VisaDoubleCall> expected;  // op, address, value of each device call
    // After a poke this is the narrowed value; after a read or a wait it equals registerBefore,
    // which shows that nothing was written.
    uint32_t registerAfter;
    uint32_t destinationAfter;   // reads: the bytes at the destination (filled with 0xEE before)
};

// Fills only what the table can know beforehand. The session and the pointer stay zero here and
// are checked by the test itself, against kListSession and the destination.
VisaDoubleCall Call(VisaDoubleOp op, uint64_t value) {
    VisaDoubleCall call = {};
    call.op = op;
    call.address = kRegister;
    call.value = value;
    return call;
}

// The narrowing cases give operands with bits that must be dropped. In
// Modify16DropsHighOperandBits the mask narrows to 0x00F0 and the pattern to 0x0001: 0x12F4 keeps
// 0x00F0, and with the pattern that makes 0x00F1. In Wait16ComparesLow16BitsOnly mask and pattern
// both narrow to 0x0001, which the register already holds, so one read is enough.
std::vector<OpCase> OpCases() {
    const uint32_t untouched = 0xEEEEEEEE;
    return {
        {"Poke8Narrows", 0, Op(MACRO_OP_POKE8, kRegister, 0x1234), {Call(VISADBL_POKE8, 0x34)}, 0x34, untouched},
        {"Poke16Narrows", 0, Op(MACRO_OP_POKE16, kRegister, 0x12345678), {Call(VISADBL_POKE16, 0x5678)}, 0x5678,
         untouched},
        {"Poke32", 0, Op(MACRO_OP_POKE32, kRegister, 0x12345678), {Call(VISADBL_POKE32, 0x12345678)}, 0x12345678,
         untouched},
        {"Peek8StoresOneByte", 0x123456AB, Op(MACRO_OP_PEEK8, kRegister), {Call(VISADBL_PEEK8, 0xAB)}, 0x123456AB,
         0xEEEEEEAB},
        {"Peek16StoresTwoBytes", 0x1234ABCD, Op(MACRO_OP_PEEK16, kRegister), {Call(VISADBL_PEEK16, 0xABCD)},
         0x1234ABCD, 0xEEEEABCD},
        {"Peek32StoresFourBytes", 0x1234ABCD, Op(MACRO_OP_PEEK32, kRegister), {Call(VISADBL_PEEK32, 0x1234ABCD)},
         0x1234ABCD, 0x1234ABCD},
        {"Modify16KeepsValueRead", 0x1234, Op(MACRO_OP_MODIFY16, kRegister, 0xFFFF, 0),
         {Call(VISADBL_PEEK16, 0x1234), Call(VISADBL_POKE16, 0x1234)}, 0x1234, untouched},
        {"Modify16SetsPattern", 0xFFFF, Op(MACRO_OP_MODIFY16, kRegister, 0, 0x1234),
         {Call(VISADBL_PEEK16, 0xFFFF), Call(VISADBL_POKE16, 0x1234)}, 0x1234, untouched},
        {"Modify16DropsHighOperandBits", 0x12F4, Op(MACRO_OP_MODIFY16, kRegister, 0xFFFF00F0, 0xABCD0001),
         {Call(VISADBL_PEEK16, 0x12F4), Call(VISADBL_POKE16, 0x00F1)}, 0x00F1, untouched},
        {"Wait16AlreadyTrueReadsOnce", 0x8001, Op(MACRO_OP_WAIT16, kRegister, 0x8000, 0x8000),
         {Call(VISADBL_PEEK16, 0x8001)}, 0x8001, untouched},
        {"Wait16WithNoMaskReadsOnce", 0x5555, Op(MACRO_OP_WAIT16, kRegister, 0, 0), {Call(VISADBL_PEEK16, 0x5555)},
         0x5555, untouched},
        {"Wait16ComparesLow16BitsOnly", 0x0001, Op(MACRO_OP_WAIT16, kRegister, 0xFFFF0001, 0x77770001),
         {Call(VISADBL_PEEK16, 0x0001)}, 0x0001, untouched},
    };
}

class OpcodeTest : public MacroTest, public testing::WithParamInterface<OpCase> {};

// Compares the complete call log in order, so a surplus read, a missing write or a value passed on
// without narrowing fails the case, even if the register ends up right.
TEST_P(OpcodeTest, IssuesExactlyTheExpectedCalls) {
    const OpCase& c = GetParam();
    Bind("zt_nomacro");
    visa_.SetRegister(kRegister, c.registerBefore);

    // A read's destination travels in the 32-bit data field, so it must lie below 4 GiB; an
    // ordinary x64 heap block may not.
    LowMemory destination(4096);
    ASSERT_NE(destination.get(), nullptr);
    // The fill shows how many bytes a read stores: an 8-bit read of 0xAB must leave 0xEEEEEEAB, so
    // a wider store would show in the upper bytes.
    std::memset(destination.get(), 0xEE, 4096);

    auto list = NewList();
    list.push_back(c.op);
    // Holds only while the opcodes from MACRO_OP_PEEK8 to MACRO_OP_PEEK32 are all reads.
    const bool isRead = c.op.opcode >= MACRO_OP_PEEK8 && c.op.opcode <= MACRO_OP_PEEK32;
    if (isRead) {
        // Index 0 is the header, so the record under test is at index 1. The table is built before
        // any destination exists, so the address can only be filled in here.
        list[1].data = destination.address();
    }

    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);

    auto calls = DeviceCalls();
    // Must stop the test on a mismatch, because the loop below uses one index for both vectors.
    ASSERT_EQ(calls.size(), c.expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].op, c.expected[i].op) << "call " << i;
        EXPECT_EQ(calls[i].session, kListSession) << "call " << i;
        EXPECT_EQ(calls[i].address, kRegister) << "call " << i;
        EXPECT_EQ(calls[i].value, c.expected[i].value) << "call " << i;
    }
    EXPECT_EQ(visa_.GetRegister(kRegister), c.registerAfter);
    EXPECT_EQ(*destination.as<uint32_t>(), c.destinationAfter);
    if (isRead) {
        EXPECT_EQ(calls[0].pointer, destination.address()) << "the value goes straight to the destination";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOpcode, OpcodeTest, testing::ValuesIn(OpCases()),
                         [](const testing::TestParamInfo<OpCase>& info) { return info.param.name; });

// ---- Pauses ------------------------------------------------------------

std::vector<DWORD> g_sleeps;
// Needs the signature and calling convention of Sleep, since the DLL calls it through its import
// table. It returns at once, so even the longest pause in the table, over 71 minutes, costs no
// time.
void WINAPI RecordSleep(DWORD milliseconds) {
    g_sleeps.push_back(milliseconds);
}

// The pair holds the microseconds put into the record and the milliseconds that Sleep must
// receive.
class DelayTest : public MacroTest, public testing::WithParamInterface<std::pair<uint32_t, DWORD>> {};

// The comparison is with a vector of one element, so each pause must call Sleep exactly once, also
// when the result is 0 ms.
TEST_P(DelayTest, SleepsWholeMillisecondsOfTheMicroseconds) {
    Bind("zt_nomacro");
    g_sleeps.clear();
    ImportPatch sleep(macroext_, "KERNEL32.dll", "Sleep", reinterpret_cast<void*>(&RecordSleep));
    ASSERT_TRUE(sleep.installed());

    auto list = NewList();
    Append(list, MACRO_OP_DELAY, 0, GetParam().first);
    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);

    EXPECT_EQ(g_sleeps, std::vector<DWORD>{GetParam().second});
    EXPECT_TRUE(DeviceCalls().empty());
}

// Division by 1000 drops the remainder: 999 gives 0, 2500 gives 2, and the largest operand,
// 4294967295, gives 4294967.
INSTANTIATE_TEST_SUITE_P(Lengths, DelayTest,
                         testing::Values(std::make_pair(0u, 0ul), std::make_pair(999u, 0ul),
                                         std::make_pair(1000u, 1ul), std::make_pair(2500u, 2ul),
                                         std::make_pair(0xFFFFFFFFu, 4294967ul)));

// ---- What is not executed ------------------------------------------------

TEST_F(MacroTest, HeaderIsNeverExecuted) {
    Bind("zt_nomacro");
    g_sleeps.clear();
    ImportPatch sleep(macroext_, "KERNEL32.dll", "Sleep", reinterpret_cast<void*>(&RecordSleep));
    for (uint16_t opcode : {MACRO_OP_DELAY, MACRO_OP_POKE16, MACRO_OP_WAIT16}) {
        auto list = NewList();
        // The list holds nothing but the header, so a device call or a sleep could only come from
        // running record 0.
        list[0].opcode = opcode;
        list[0].address = kRegister;
        // If the header ran as a wait, its data, the session 0x1001, would be the mask, and no
        // register value under that mask equals 0xFFFF.
        list[0].data2 = 0xFFFF;  // a wait that could never end
        EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);
    }
    EXPECT_TRUE(DeviceCalls().empty());
    EXPECT_TRUE(g_sleeps.empty());
}

// Puts every 16-bit opcode outside the known table into one list, followed by a single poke.
// Exactly one device call at the end proves both that the unknown records did nothing and that
// they did not stop the list. A new opcode in the library must be added to the table here.
TEST_F(MacroTest, UnknownOpcodesArePassedOver) {
    Bind("zt_nomacro");
    g_sleeps.clear();
    ImportPatch sleep(macroext_, "KERNEL32.dll", "Sleep", reinterpret_cast<void*>(&RecordSleep));
    const uint16_t known[] = {MACRO_OP_DELAY,    MACRO_OP_WAIT16, MACRO_OP_POKE8,  MACRO_OP_POKE16, MACRO_OP_POKE32,
                              MACRO_OP_MODIFY16, MACRO_OP_PEEK8,  MACRO_OP_PEEK16, MACRO_OP_PEEK32};
    auto list = NewList();
    // The counter is wider than an opcode on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (uint32_t opcode = 0; opcode <= 0xFFFF; ++opcode) {
        if (std::find(std::begin(known), std::end(known), opcode) == std::end(known)) {
            // Operands that would do harm if the record were taken for a read.
            Append(list, static_cast<uint16_t>(opcode), kRegister, 0xFFFFFFF0, 0xFFFF);
        }
    }
    Append(list, MACRO_OP_POKE16, kRegister, 0x0BAD);  // execution goes on after them

    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);
    auto calls = DeviceCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, VISADBL_POKE16);
    EXPECT_TRUE(g_sleeps.empty());
}

// A page that faults on any access: a list there must not be read.
class NoAccessPage {
public:
    NoAccessPage() { page_ = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS); }
    // MEM_RELEASE requires a size of 0 and the base address that VirtualAlloc returned.
    ~NoAccessPage() { VirtualFree(page_, 0, MEM_RELEASE); }
    // Only for handing to the DLL; dereferencing it faults.
    const MacroOp* ops() const { return static_cast<const MacroOp*>(page_); }

private:
    void* page_;
};

// The count includes the header, so 0 and 1 both mean that there is no record to run. The null
// pointer and the unreadable page make even a look at the header's session crash the test.
TEST_F(MacroTest, CountZeroOrOneReadsNothing) {
    Bind("zt_nomacro");
    NoAccessPage unreadable;
    for (uint32_t count : {0u, 1u}) {
        EXPECT_EQ(entry_(kClientSession, nullptr, count), VI_SUCCESS_SYNC) << count;
        EXPECT_EQ(entry_(kClientSession, unreadable.ops(), count), VI_SUCCESS_SYNC) << count;
    }
    EXPECT_TRUE(DeviceCalls().empty());
}

// A data of 0 means that the list wants no value back. The device is read all the same, and the
// pointer logged by the double must not be null, so the library has to supply memory of its own.
TEST_F(MacroTest, ReadWithoutDestinationIsStillIssued) {
    Bind("zt_nomacro");
    visa_.SetRegister(kRegister, 0x11223344);
    auto list = NewList();
    Append(list, MACRO_OP_PEEK8, kRegister, 0);
    Append(list, MACRO_OP_PEEK16, kRegister, 0);
    Append(list, MACRO_OP_PEEK32, kRegister, 0);
    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);
    auto calls = DeviceCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, VISADBL_PEEK8);
    EXPECT_EQ(calls[1].op, VISADBL_PEEK16);
    EXPECT_EQ(calls[2].op, VISADBL_PEEK32);
    for (const VisaDoubleCall& call : calls) {
        EXPECT_NE(call.pointer, 0u) << "the read needs somewhere to go";
    }
}

// ---- List order ---------------------------------------------------------

TEST_F(MacroTest, ReadIntoTheListChangesALaterRecord) {
    Bind("zt_nomacro");
    visa_.SetRegister(0x10, 0xCAFEF00D);       // becomes record 2's data
    visa_.SetRegister(0x20, MACRO_OP_POKE16);  // becomes record 4's opcode
    // The 16-bit read replaces the low half of the header's data; the upper half of 0x1001 is
    // already zero, so the session becomes exactly 0x7777.
    visa_.SetRegister(0x30, 0x7777);           // becomes the header's session

    auto list = NewList();
    Append(list, MACRO_OP_PEEK32, 0x10);           // 1: reads into record 2's data
    Append(list, MACRO_OP_POKE32, 0x50, 0);        // 2: writes what record 1 read
    Append(list, MACRO_OP_PEEK16, 0x20);           // 3: reads into record 4's opcode
    Append(list, 0, 0x60, 0xBEEF);                 // 4: unknown until record 3 ran
    Append(list, MACRO_OP_PEEK16, 0x30);           // 5: reads into the header's session
    Append(list, MACRO_OP_POKE8, 0x70, 0x42);      // 6: runs on the new session
    // The destinations are filled in after this copy, because they must point into the list that
    // runs and not into the vector it came from.
    LowList low(list);
    ASSERT_NE(low.ops(), nullptr);
    low.ops()[1].data = low.AddressOf(&MacroOp::data, 2);
    low.ops()[3].data = low.AddressOf(&MacroOp::opcode, 4);
    low.ops()[5].data = low.AddressOf(&MacroOp::data, 0);

    EXPECT_EQ(Run(low), VI_SUCCESS_SYNC);

    EXPECT_EQ(visa_.GetRegister(0x50), 0xCAFEF00Du);
    EXPECT_EQ(visa_.GetRegister(0x60), 0xBEEFu);
    auto calls = DeviceCalls();
    ASSERT_EQ(calls.size(), 6u);
    // Record 4 must appear as a POKE16 although its opcode was 0 when the list was handed over.
    // That works only if each record is decoded when its turn comes, so decoding the list up front
    // would break this.
    const VisaDoubleOp order[] = {VISADBL_PEEK32, VISADBL_POKE32, VISADBL_PEEK16,
                                  VISADBL_POKE16, VISADBL_PEEK16, VISADBL_POKE8};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].op, order[i]) << "call " << i;
    }
    // Record 5 is itself read on the old session, since the new one is the result of that read.
    EXPECT_EQ(calls[4].session, kListSession);
    EXPECT_EQ(calls[5].session, 0x7777u) << "the header's session is read at each call";
}

// The two sessions have different values, 0x2002 passed to the entry and 0x1001 in the header, so
// a mix-up shows in the log.
TEST_F(MacroTest, ClientSessionIsNotUsedForRegisterAccess) {
    Bind("zt_nomacro");
    auto list = NewList();
    Append(list, MACRO_OP_POKE32, kRegister, 1);
    Append(list, MACRO_OP_PEEK32, kRegister, 0);
    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);
    for (const VisaDoubleCall& call : DeviceCalls()) {
        EXPECT_EQ(call.session, kListSession);
    }
}

// ---- Addresses wider than this process's ViAddr -------------------------

// A 32-bit process's VISA library takes 32-bit addresses: an address above
// 4 GiB cut to its low half would reach another register.
constexpr bool kViAddrIs32Bits = sizeof(void*) == 4;
constexpr uint64_t kWideAddress = 0x100000040ull;  // kRegister with bit 32 set

struct AccessCase {
    const char* name;
    uint16_t opcode;
};

// Lists the opcodes that reach a register. The pause is left out because its address is not used,
// and a new access opcode belongs here so that the address tests cover it.
const AccessCase kAccesses[] = {{"Wait16", MACRO_OP_WAIT16},     {"Poke8", MACRO_OP_POKE8},
                                {"Poke16", MACRO_OP_POKE16},     {"Poke32", MACRO_OP_POKE32},
                                {"Modify16", MACRO_OP_MODIFY16}, {"Peek8", MACRO_OP_PEEK8},
                                {"Peek16", MACRO_OP_PEEK16},     {"Peek32", MACRO_OP_PEEK32}};

bool IsRead(uint16_t opcode) {
    return opcode >= MACRO_OP_PEEK8 && opcode <= MACRO_OP_PEEK32;
}

// An access of `opcode` that ends at once: a wait with no mask reads once, a
// read with no destination goes to scratch.
void AppendAccess(std::vector<MacroOp>& list, uint16_t opcode, uint64_t address) {
    // For a wait, 0 is the mask, and data2 defaults to 0, so the first read already matches. For a
    // read, 0 means no destination. The pokes and the modify take 0x8000 as their operand.
    const uint32_t data = opcode == MACRO_OP_WAIT16 || IsRead(opcode) ? 0 : 0x8000;
    Append(list, opcode, address, data);
}

class WideAddressTest : public MacroTest, public testing::WithParamInterface<AccessCase> {};

// On x86 the refusal must come before the first access, so the harmless poke to 0x04 must not
// happen either. On x64 the log holds four calls, or five for the modify, which reads and then
// writes; index 2 is the first access to the wide address in both cases.
TEST_P(WideAddressTest, RefusesTheWholeListOnX86AndPassesItWholeOnX64) {
    Bind("zt_nomacro");
    // Cutting 0x100000040 to 32 bits leaves 0x40, which is kRegister, so a call logged there
    // betrays a cut address.
    visa_.SetRegister(kRegister, 0);  // the register the cut address would reach
    visa_.SetRegister(kWideAddress, 0);
    auto list = NewList();
    Append(list, MACRO_OP_POKE16, 0x04, 0x1111);           // before the wide record
    Append(list, MACRO_OP_PEEK16, 0x04, 0);
    AppendAccess(list, GetParam().opcode, kWideAddress);  // record 3
    Append(list, MACRO_OP_POKE16, 0x08, 0x2222);           // after it

    const int32_t status = Run(list);

    const auto calls = DeviceCalls();
    if (kViAddrIs32Bits) {
        EXPECT_EQ(status, VI_ERROR_INV_OFFSET);
        EXPECT_TRUE(calls.empty()) << "nothing is accessed, not even the records before it";
        EXPECT_EQ(visa_.GetRegister(0x04), 0u);
    } else {
        EXPECT_EQ(status, VI_SUCCESS_SYNC);
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[2].address, kWideAddress) << "all 64 bits reach the VISA library";
    }
    for (const VisaDoubleCall& call : calls) {
        EXPECT_NE(call.address, kRegister) << "the cut address is never reached";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAccess, WideAddressTest, testing::ValuesIn(kAccesses),
                         [](const testing::TestParamInfo<AccessCase>& info) { return info.param.name; });

// The largest address without a bit above bit 31 must run on both platforms, so this pins the edge
// of the width check: a limit set one too low would refuse the list on x86.
TEST_F(MacroTest, AddressOfExactly32BitsRuns) {
    Bind("zt_nomacro");
    constexpr uint64_t kTop = 0xFFFFFFFFull;
    auto list = NewList();
    for (const AccessCase& access : kAccesses) {
        AppendAccess(list, access.opcode, kTop);
    }
    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);
    const auto calls = DeviceCalls();
    EXPECT_EQ(calls.size(), std::size(kAccesses) + 1) << "one call per access, two for the modify";
    for (const VisaDoubleCall& call : calls) {
        EXPECT_EQ(call.address, kTop);
    }
}

// The width check may look only at records that access a register. If it looked at every address,
// the x86 build would refuse this list, although none of its wide addresses is used.
TEST_F(MacroTest, PausesAndUnknownOpcodesWithWideAddressesRun) {
    Bind("zt_nomacro");
    auto list = NewList();
    Append(list, MACRO_OP_DELAY, ~0ull, 0);
    Append(list, 0, ~0ull, 0x1234);
    Append(list, 0x11, kWideAddress, 0x1234);
    Append(list, 0xFFFF, kWideAddress, 0x1234);
    Append(list, MACRO_OP_POKE16, 0x04, 0x3333);
    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);
    const auto calls = DeviceCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, VISADBL_POKE16);
}

// A read into the list can widen a later record's address after the list
// was checked; that record is not cut either.
TEST_F(MacroTest, ReadThatWidensALaterAddressIsNotCut) {
    Bind("zt_nomacro");
    visa_.SetRegister(0x10, 1);  // becomes the high half of record 2's address
    auto list = NewList();
    Append(list, MACRO_OP_PEEK32, 0x10);          // 1: reads into record 2's address, bits 32 to 63
    Append(list, MACRO_OP_POKE16, 0x50, 0x4444);  // 2
    Append(list, MACRO_OP_POKE16, 0x08, 0x5555);  // 3
    LowList low(list);
    ASSERT_NE(low.ops(), nullptr);
    // The high half of a little-endian 64-bit field starts 4 bytes in. Storing 1 there turns 0x50
    // into 0x100000050 while the list runs.
    low.ops()[1].data = low.AddressOf(&MacroOp::address, 2) + 4;

    const int32_t status = Run(low);

    const auto calls = DeviceCalls();
    EXPECT_EQ(visa_.GetRegister(0x50), 0u) << "the cut address is never reached";
    // Unlike a list that is wide from the start, this one passes the check up front, so record 1
    // has run by the time the error comes. The address therefore has to be checked again when its
    // record is reached, and record 3 must not follow.
    if (kViAddrIs32Bits) {
        EXPECT_EQ(status, VI_ERROR_INV_OFFSET);
        ASSERT_EQ(calls.size(), 1u) << "the list stops at the widened record";
        EXPECT_EQ(calls[0].op, VISADBL_PEEK32);
    } else {
        EXPECT_EQ(status, VI_SUCCESS_SYNC);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[1].address, 0x100000050ull);
    }
}

// ---- Waits ---------------------------------------------------------------

// A clock that advances one millisecond per VISA call, so that a wait's
// time-out is reached after a known number of polls, without waiting.
VisaDoubleClient g_clockDevice;
// Replaces GetTickCount64, which takes no argument, so the device comes through a global that
// WaitTest::SetUp fills. Every VISA call moves the time, not only polls, so a time-out query costs
// a millisecond too.
ULONGLONG WINAPI ClockOfReads() {
    return 1000000 + g_clockDevice.CallCount();
}

// A clock that jumps an hour at every look.
ULONGLONG g_hours = 0;
// The count is not reset between uses; only the difference between two looks matters to a wait.
ULONGLONG WINAPI ClockOfHours() {
    return ++g_hours * 3600 * 1000;
}

class WaitTest : public MacroTest {
protected:
    void SetUp() override {
        Bind("zt_nomacro");
        // Must follow Bind, which attaches visa_; the copy lets ClockOfReads count the calls of
        // the double that this test runs against.
        g_clockDevice = visa_;
    }
    // A list: wait for bit 15 of kRegister, then poke 0x99 into 0x90.
    std::vector<MacroOp> WaitThenPoke() {
        auto list = NewList();
        Append(list, MACRO_OP_WAIT16, kRegister, 0x8000, 0x8000);
        Append(list, MACRO_OP_POKE16, 0x90, 0x99);
        return list;
    }
    // Counts polls, the first read included, because the lists of these tests hold no other record
    // that reads 16 bits.
    size_t Reads() const { return visa_.Calls(VISADBL_PEEK16).size(); }
    // Filters by attribute because the library also asks for the vendor-macro attribute, which has
    // nothing to do with a wait.
    std::vector<VisaDoubleCall> TimeoutQueries() const {
        std::vector<VisaDoubleCall> queries;
        for (const VisaDoubleCall& call : visa_.Calls(VISADBL_GET_ATTRIBUTE)) {
            if (call.attribute == kTimeoutAttr) {
                queries.push_back(call);
            }
        }
        return queries;
    }
};

// Five reads still see the old value and the sixth sees bit 15 set, hence six reads in all.
TEST_F(WaitTest, EndsWhenThePatternAppears) {
    visa_.SetRegisterAfterReads(kRegister, 5, 0x8000);
    EXPECT_EQ(Run(WaitThenPoke()), VI_SUCCESS_SYNC);
    EXPECT_EQ(Reads(), 6u);
    EXPECT_EQ(visa_.GetRegister(0x90), 0x99u);
    auto queries = TimeoutQueries();
    ASSERT_EQ(queries.size(), 1u) << "asked once per wait, not per poll";
    EXPECT_EQ(queries[0].session, kListSession);
}

// The first read comes before the time-out query, so a wait that is already satisfied costs a
// single VISA access.
TEST_F(WaitTest, AlreadyTrueAsksForNoTimeout) {
    visa_.SetRegister(kRegister, 0x8000);
    EXPECT_EQ(Run(WaitThenPoke()), VI_SUCCESS_SYNC);
    EXPECT_EQ(Reads(), 1u);
    EXPECT_TRUE(TimeoutQueries().empty());
}

// Where a wait's bound comes from: the session's time-out whenever the
// query succeeds, with a warning status too; 2000 ms only when it fails.
struct TimeoutSource {
    const char* name;
    // VISA errors are negative and warnings positive, so the sign decides whether timeoutMs
    // counts.
    int32_t queryStatus;
    uint32_t timeoutMs;
    size_t reads;  // about this many polls before the wait gives up
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TimeoutSource; without it a failure prints the struct as raw bytes.
void PrintTo(const TimeoutSource& c, std::ostream* os) {
    *os << c.name;
}

class WaitTimeoutTest : public WaitTest, public testing::WithParamInterface<TimeoutSource> {};

// Since the clock moves by one millisecond per call, a bound of 50 ms ends after about 50 polls.
// The window from one fewer to two more leaves room for the time-out query and for the moment at
// which the wait takes its start time.
TEST_P(WaitTimeoutTest, GivesUpAfterItsBoundAndStopsTheList) {
    const TimeoutSource& c = GetParam();
    visa_.SetAttribute(kTimeoutAttr, c.queryStatus, c.timeoutMs);
    ImportPatch clock(macroext_, "KERNEL32.dll", "GetTickCount64", reinterpret_cast<void*>(&ClockOfReads));
    ASSERT_TRUE(clock.installed());
    EXPECT_EQ(Run(WaitThenPoke()), VI_ERROR_TMO);
    EXPECT_GE(Reads(), c.reads - 1);
    EXPECT_LE(Reads(), c.reads + 2);
    EXPECT_EQ(visa_.GetRegister(0x90), 0u) << "records after a failed wait are not executed";
}

// The failing query still carries 50 ms while 2000 polls are expected, so using the value of a
// failed query would show as a wait that ends far too early.
INSTANTIATE_TEST_SUITE_P(
    Queries, WaitTimeoutTest,
    testing::Values(TimeoutSource{"SessionTimeout", 0, 50, 50},
                    TimeoutSource{"SessionTimeoutWithAWarning", 0x3FFF0077, 50, 50},
                    TimeoutSource{"TwoSecondsWhenTheQueryFails", static_cast<int32_t>(0xBFFF001DU), 50, 2000}),
    [](const testing::TestParamInfo<TimeoutSource>& info) { return std::string(info.param.name); });

TEST_F(WaitTest, PollingReadsCompareLow16BitsOnly) {
    // Only later reads see the pattern; the operands' upper halves must be
    // ignored there as in the first read.
    visa_.SetRegisterAfterReads(kRegister, 3, 0xFFFF8001);
    // The fourth read gives 0xFFFF8001, whose low half under mask 0x8000 is 0x8000 and matches. A
    // 32-bit comparison would set 0xFFFF8000 against 0x77778000 and never match.
    auto list = NewList();
    Append(list, MACRO_OP_WAIT16, kRegister, 0xFFFF8000, 0x77778000);
    Append(list, MACRO_OP_POKE16, 0x90, 0x99);
    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);
    EXPECT_EQ(Reads(), 4u);
    EXPECT_EQ(visa_.GetRegister(0x90), 0x99u);
}

// No clock is patched here: with a bound of 0 the wait must end after its first read, however
// little time has passed.
TEST_F(WaitTest, ZeroTimeoutGivesUpAfterTheFirstRead) {
    visa_.SetAttribute(kTimeoutAttr, 0, 0);
    EXPECT_EQ(Run(WaitThenPoke()), VI_ERROR_TMO);
    EXPECT_EQ(Reads(), 1u);
}

// The value 0xFFFFFFFF must mean no bound at all. Taken as milliseconds it is about 1193 hours,
// which this clock passes after some 1194 looks, well before the 3001st read that finds the
// pattern.
TEST_F(WaitTest, InfiniteTimeoutWaitsAsLongAsItTakes) {
    visa_.SetAttribute(kTimeoutAttr, 0, 0xFFFFFFFF);
    visa_.SetRegisterAfterReads(kRegister, 3000, 0x8000);
    ImportPatch clock(macroext_, "KERNEL32.dll", "GetTickCount64", reinterpret_cast<void*>(&ClockOfHours));
    EXPECT_EQ(Run(WaitThenPoke()), VI_SUCCESS_SYNC);
    EXPECT_EQ(Reads(), 3001u);
    EXPECT_EQ(visa_.GetRegister(0x90), 0x99u);
}

}  // namespace
