// Memory, moves, 64-bit access and windows through the simulator DLL's VISA
// functions, as a program calls them. Each case is its own process, so the
// file is read anew in each.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/harness/text_lines.h"
#include "tests/sim/sim_library.h"
#include "visa/visa.h"

namespace {

// Three instruments, one per need. VXI0::20 names no byte order and starts out big-endian,
// VXI0::21 is little-endian, and VXI0::22 has a register beyond 32 bits. The tests use these
// addresses, reset values and sizes as literals, so a change here has to be carried into them.
const char kInstruments[] = R"({"visasim": 1, "instruments": [
  {"resource": "VXI0::20::INSTR", "space": "A24",
   "registers": [
     {"name": "FIFO", "address": "0x100", "width": 32, "reads": [1, 2, 3, 4]},
     {"name": "EVENTS", "address": "0x104", "width": 16, "reset": "0x00FF", "clearOnWrite": "0x00FF"},
     {"name": "WIDE", "address": "0x108", "width": 64, "reset": "0x0102030405060708"},
     {"name": "STATUS", "address": "0x110", "width": 16, "reset": "0x1234"}],
   "memory": [{"name": "SAMPLES", "address": "0x200000", "size": 4096},
              {"name": "ROM", "address": "0x300000", "size": 16, "fill": "0xA5", "readOnly": true}]},
  {"resource": "VXI0::21::INSTR", "space": "A24", "byteOrder": "little",
   "memory": [{"name": "SAMPLES", "address": "0x200000", "size": 64}]},
  {"resource": "VXI0::22::INSTR", "space": "A64",
   "registers": [{"name": "FAR", "address": "0x100000000", "width": 64, "reset": "0x1122334455667788"}]}
]})";

// The bases of the SAMPLES and ROM blocks in the text above; both sides have to change together.
constexpr uint64_t kSamples = 0x200000;
constexpr uint64_t kRom = 0x300000;

// The function type appears only in the result, so it cannot be deduced and each caller names it.
// An export that is not found gives a null pointer.
template <typename Function>
Function Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The functions of this file's cases, from the loaded DLL.
struct Access {
    // Each type is taken from the declaration in the VISA header, so the signature and calling
    // convention follow it. The pointers lead into the module and may be called only while it
    // stays loaded.
    explicit Access(HMODULE module)
        : in8(Resolve<decltype(&viIn8)>(module, "viIn8")),
          in16(Resolve<decltype(&viIn16)>(module, "viIn16")),
          in32(Resolve<decltype(&viIn32)>(module, "viIn32")),
          in64(Resolve<decltype(&viIn64)>(module, "viIn64")),
          in64Ex(Resolve<decltype(&viIn64Ex)>(module, "viIn64Ex")),
          out32(Resolve<decltype(&viOut32)>(module, "viOut32")),
          out64(Resolve<decltype(&viOut64)>(module, "viOut64")),
          out64Ex(Resolve<decltype(&viOut64Ex)>(module, "viOut64Ex")),
          moveIn16(Resolve<decltype(&viMoveIn16)>(module, "viMoveIn16")),
          moveIn32(Resolve<decltype(&viMoveIn32)>(module, "viMoveIn32")),
          moveIn32Ex(Resolve<decltype(&viMoveIn32Ex)>(module, "viMoveIn32Ex")),
          moveIn64(Resolve<decltype(&viMoveIn64)>(module, "viMoveIn64")),
          moveOut16(Resolve<decltype(&viMoveOut16)>(module, "viMoveOut16")),
          moveOut32(Resolve<decltype(&viMoveOut32)>(module, "viMoveOut32")),
          move(Resolve<decltype(&viMove)>(module, "viMove")),
          moveEx(Resolve<decltype(&viMoveEx)>(module, "viMoveEx")),
          mapAddress(Resolve<decltype(&viMapAddress)>(module, "viMapAddress")),
          mapAddressEx(Resolve<decltype(&viMapAddressEx)>(module, "viMapAddressEx")),
          unmapAddress(Resolve<decltype(&viUnmapAddress)>(module, "viUnmapAddress")),
          peek16(Resolve<decltype(&viPeek16)>(module, "viPeek16")),
          peek32(Resolve<decltype(&viPeek32)>(module, "viPeek32")),
          peek64(Resolve<decltype(&viPeek64)>(module, "viPeek64")),
          poke64(Resolve<decltype(&viPoke64)>(module, "viPoke64")),
          getAttribute(Resolve<decltype(&viGetAttribute)>(module, "viGetAttribute")),
          setAttribute(Resolve<decltype(&viSetAttribute)>(module, "viSetAttribute")) {}

    decltype(&viIn8) in8;
    decltype(&viIn16) in16;
    decltype(&viIn32) in32;
    decltype(&viIn64) in64;
    decltype(&viIn64Ex) in64Ex;
    decltype(&viOut32) out32;
    decltype(&viOut64) out64;
    decltype(&viOut64Ex) out64Ex;
    decltype(&viMoveIn16) moveIn16;
    decltype(&viMoveIn32) moveIn32;
    decltype(&viMoveIn32Ex) moveIn32Ex;
    decltype(&viMoveIn64) moveIn64;
    decltype(&viMoveOut16) moveOut16;
    decltype(&viMoveOut32) moveOut32;
    decltype(&viMove) move;
    decltype(&viMoveEx) moveEx;
    decltype(&viMapAddress) mapAddress;
    decltype(&viMapAddressEx) mapAddressEx;
    decltype(&viUnmapAddress) unmapAddress;
    decltype(&viPeek16) peek16;
    decltype(&viPeek32) peek32;
    decltype(&viPeek64) peek64;
    decltype(&viPoke64) poke64;
    decltype(&viGetAttribute) getAttribute;
    decltype(&viSetAttribute) setAttribute;
};

// Gives each test a loaded DLL, an empty trace, an open resource manager and a session on
// VXI0::20. A test that needs another session opens it with OpenOther, and one that checks the
// trace calls TraceLines as its last use of the simulator.
class VisasimAccess : public ::testing::Test {
protected:
    void SetUp() override {
        tracePath_ = TestFilePath("access-trace.jsonl");
        // The simulator appends to a trace that already exists, and the tests count lines from the
        // start of the file, so an old one has to go before the library is loaded.
        DeleteFileA(tracePath_.c_str());
        UseInstrumentText(kInstruments, tracePath_);
        sim_ = LoadSimLibrary("visa32.dll");
        // A fatal failure in SetUp skips the test body but still runs TearDown, which is why
        // TearDown checks the module again.
        ASSERT_NE(sim_.module, nullptr);
        access_ = std::make_unique<Access>(sim_.module);
        ASSERT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
        ASSERT_EQ(sim_.open(manager_, "VXI0::20::INSTR", 0, 0, &session_), VI_SUCCESS);
    }
    void TearDown() override {
        if (sim_.module != nullptr) {
            // close is code inside the DLL, so it has to run before FreeLibrary. Its result is
            // ignored because TraceLines may have closed the manager already.
            sim_.close(manager_);
            FreeLibrary(sim_.module);
        }
        DeleteFileA(tracePath_.c_str());
        DeleteFileA(TestFilePath("instruments.json").c_str());
    }
    ViSession OpenOther(const char* resource) {
        ViSession other = 0;
        // ASSERT macros work only in functions that return void, so a failed open is recorded here
        // and the caller goes on with the session value it gets back.
        EXPECT_EQ(sim_.open(manager_, resource, 0, 0, &other), VI_SUCCESS);
        return other;
    }
    // The trace as it stands once the program closed its resource manager,
    // which cuts the file at its last line.
    std::vector<std::string> TraceLines() {
        // Closing the manager also ends the sessions opened through it, so session_ is of no use
        // after this call.
        sim_.close(manager_);
        return Lines(ReadTextFile(tracePath_));
    }

    SimLibrary sim_;
    std::unique_ptr<Access> access_;
    ViSession manager_ = 0;
    ViSession session_ = 0;
    std::string tracePath_;
};

TEST_F(VisasimAccess, ASampleMemoryIsWrittenAndReadBackInEitherByteOrder) {
    const Access& a = *access_;
    ViUInt32 written[3] = {0x01020304, 0x05060708, 0x090A0B0C};
    ASSERT_EQ(a.moveOut32(session_, VI_A24_SPACE, kSamples, 3, written), VI_SUCCESS);
    ViUInt32 read[3] = {};
    ASSERT_EQ(a.moveIn32(session_, VI_A24_SPACE, kSamples, 3, read), VI_SUCCESS);
    EXPECT_EQ(std::memcmp(read, written, sizeof read), 0);
    // Big-endian on the bus: the most significant byte comes first.
    ViUInt8 first = 0;
    // 0x01020304 lies in memory as the bytes 01 02 03 04, so the byte at the base is 0x01.
    ASSERT_EQ(a.in8(session_, VI_A24_SPACE, kSamples, &first), VI_SUCCESS);
    EXPECT_EQ(first, 0x01);

    // Starts at a value that is neither byte order, so the check below fails if the call does not
    // write it.
    ViUInt16 order = 0xFFFF;
    ASSERT_EQ(a.getAttribute(session_, VI_ATTR_SRC_BYTE_ORDER, &order), VI_SUCCESS);
    EXPECT_EQ(order, VI_BIG_ENDIAN);
    // Changes only how bytes are put together on reading; the memory stays as it was. The bytes 01
    // 02 03 04 now read as 0x04030201, and the third word, 09 0A 0B 0C, as 0x0C0B0A09.
    ASSERT_EQ(a.setAttribute(session_, VI_ATTR_SRC_BYTE_ORDER, VI_LITTLE_ENDIAN), VI_SUCCESS);
    ASSERT_EQ(a.moveIn32(session_, VI_A24_SPACE, kSamples, 3, read), VI_SUCCESS);
    EXPECT_EQ(read[0], 0x04030201u);
    EXPECT_EQ(read[2], 0x0C0B0A09u);
    ViUInt16 half = 0;
    // A 16-bit read takes just the first two bytes, 01 02, which give 0x0201 in little-endian
    // order.
    ASSERT_EQ(a.in16(session_, VI_A24_SPACE, kSamples, &half), VI_SUCCESS);
    EXPECT_EQ(half, 0x0201);
    // Writes follow the destination's order, which is still big-endian.
    ASSERT_EQ(a.out32(session_, VI_A24_SPACE, kSamples, 0xA1B2C3D4), VI_SUCCESS);
    // A single byte has no order, so it shows how the word was stored: A1 first means big-endian,
    // although reads on this session are little-endian by now.
    ASSERT_EQ(a.in8(session_, VI_A24_SPACE, kSamples, &first), VI_SUCCESS);
    EXPECT_EQ(first, 0xA1);
    EXPECT_EQ(a.setAttribute(session_, VI_ATTR_DEST_BYTE_ORDER, 2), VI_ERROR_NSUP_ATTR_STATE);

    // An instrument whose bus is little-endian: its sessions start in its order.
    const ViSession little = OpenOther("VXI0::21::INSTR");
    ASSERT_EQ(a.getAttribute(little, VI_ATTR_DEST_BYTE_ORDER, &order), VI_SUCCESS);
    EXPECT_EQ(order, VI_LITTLE_ENDIAN);
    ASSERT_EQ(a.out32(little, VI_A24_SPACE, kSamples, 0x01020304), VI_SUCCESS);
    // Here the least significant byte of 0x01020304 is stored first, giving 04 03 02 01. The
    // 32-bit read that follows uses the same order and gets the original value back.
    ASSERT_EQ(a.in8(little, VI_A24_SPACE, kSamples, &first), VI_SUCCESS);
    EXPECT_EQ(first, 0x04);
    ViUInt32 word = 0;
    ASSERT_EQ(a.in32(little, VI_A24_SPACE, kSamples, &word), VI_SUCCESS);
    EXPECT_EQ(word, 0x01020304u);
}

TEST_F(VisasimAccess, AMoveAtOneAddressDrainsAFifoAndIsTracedAsOneLine) {
    const Access& a = *access_;
    ViInt32 increment = -1;
    ASSERT_EQ(a.getAttribute(session_, VI_ATTR_SRC_INCREMENT, &increment), VI_SUCCESS);
    EXPECT_EQ(increment, 1);
    // With an increment of 0 the move stays at 0x100 for all its elements, so each one is another
    // read of the FIFO register instead of the address after it.
    ASSERT_EQ(a.setAttribute(session_, VI_ATTR_SRC_INCREMENT, 0), VI_SUCCESS);
    ViUInt32 values[6] = {};
    ASSERT_EQ(a.moveIn32(session_, VI_A24_SPACE, 0x100, 6, values), VI_SUCCESS);
    // The register's list of reads is 1, 2, 3, 4. Once it is used up the last value repeats, so
    // elements five and six are 4 again.
    const ViUInt32 expected[6] = {1, 2, 3, 4, 4, 4};
    EXPECT_EQ(std::memcmp(values, expected, sizeof values), 0);
    EXPECT_EQ(a.setAttribute(session_, VI_ATTR_SRC_INCREMENT, 2), VI_ERROR_NSUP_ATTR_STATE);

    const std::vector<std::string> lines = TraceLines();
    // Six register reads make one line, and the attribute calls before and after the move add
    // none.
    ASSERT_EQ(lines.size(), 1u) << ReadTextFile(tracePath_);
    EXPECT_NE(lines[0].find(R"("resource": "VXI0::20::INSTR", "op": "moveIn32", "space": "A24", "address": "0x100", )"
                            R"("count": 6, "increment": 0, "values": ["0x1", "0x2", "0x3", "0x4", "0x4", "0x4"]})"),
              std::string::npos)
        << lines[0];
}

TEST_F(VisasimAccess, AMoveOutAtOneAddressWritesTheRegisterEachTime) {
    const Access& a = *access_;
    // With the default increment of 1 the second element would go to 0x106, where this instrument
    // has no register.
    ASSERT_EQ(a.setAttribute(session_, VI_ATTR_DEST_INCREMENT, 0), VI_SUCCESS);
    ViUInt16 writes[3] = {0x0001, 0x0002, 0x0080};
    ASSERT_EQ(a.moveOut16(session_, VI_A24_SPACE, 0x104, 3, writes), VI_SUCCESS);
    ViUInt16 events = 0;
    ASSERT_EQ(a.in16(session_, VI_A24_SPACE, 0x104, &events), VI_SUCCESS);
    // EVENTS starts at 0x00FF and each bit written as 1 is cleared: 0xFF without 0x01 is 0xFE,
    // without 0x02 is 0xFC, and without 0x80 is 0x7C. Any other result means a write was lost or
    // the register was simply overwritten.
    EXPECT_EQ(events, 0x007C);
}

TEST_F(VisasimAccess, AMoveThatMeetsNothingStopsThereWithABusError) {
    const Access& a = *access_;
    ViUInt32 words[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    // The move starts 8 bytes before the end of SAMPLES, at 0x200FF8. Two 32-bit words fit, and
    // the third would land on 0x201000, where no block or register lies.
    EXPECT_EQ(a.moveOut32(session_, VI_A24_SPACE, kSamples + 4096 - 8, 4, words), VI_ERROR_BERR);
    ViUInt32 read[4] = {};
    EXPECT_EQ(a.moveIn32(session_, VI_A24_SPACE, kSamples + 4096 - 8, 4, read), VI_ERROR_BERR);
    // What was moved before the error is kept, on the bus by the write and in the caller's buffer
    // by the read.
    EXPECT_EQ(read[0], 0x11111111u);
    EXPECT_EQ(read[1], 0x22222222u);
    // A read-only block answers a write with the same bus error, and the read that follows finds
    // its fill bytes unchanged.
    EXPECT_EQ(a.moveOut32(session_, VI_A24_SPACE, kRom, 2, words), VI_ERROR_BERR);
    ASSERT_EQ(a.in32(session_, VI_A24_SPACE, kRom, &read[0]), VI_SUCCESS);
    EXPECT_EQ(read[0], 0xA5A5A5A5u);
    EXPECT_EQ(a.moveIn32(session_, VI_A24_SPACE, 0x400000, 1, read), VI_ERROR_BERR);

    const std::vector<std::string> lines = TraceLines();
    ASSERT_GE(lines.size(), 2u) << ReadTextFile(tracePath_);
    EXPECT_NE(lines[1].find(R"("count": 4, "increment": 1, "values": ["0x11111111", "0x22222222"], "done": 2, )"
                            R"("error": "no register"})"),
              std::string::npos)
        << lines[1];
}

TEST_F(VisasimAccess, AccessesOffTheirGridOrOutsideTheSpaceAreRefused) {
    const Access& a = *access_;
    ViUInt16 half = 0;
    EXPECT_EQ(a.in16(session_, VI_A24_SPACE, kSamples + 1, &half), VI_ERROR_NSUP_ALIGN_OFFSET);
    ViUInt32 word = 0;
    // The alignment asked for is that of the element width: an offset of 2 would do for 16 bits
    // but not for 32.
    EXPECT_EQ(a.moveIn32(session_, VI_A24_SPACE, kSamples + 2, 1, &word), VI_ERROR_NSUP_ALIGN_OFFSET);
    // A24 ends at 0xFFFFFF, and four bytes from 0xFFFFFE would run past it. The address is not a
    // multiple of 4 either, so the result also shows that the range error takes precedence over
    // the alignment error.
    EXPECT_EQ(a.in32(session_, VI_A24_SPACE, 0xFFFFFE, &word), VI_ERROR_INV_OFFSET);
    // The instrument lives in A24, so naming another space is refused even though the offset
    // itself would be fine.
    EXPECT_EQ(a.in32(session_, VI_A32_SPACE, kSamples, &word), VI_ERROR_INV_SPACE);
    EXPECT_EQ(a.moveIn32(session_, VI_A24_SPACE, kSamples, 4, nullptr), VI_ERROR_USER_BUF);
    // With a count of 0 there is nothing to store, so a null buffer is accepted; with a count of
    // 4, just above, it is an error.
    EXPECT_EQ(a.moveIn32(session_, VI_A24_SPACE, kSamples, 0, nullptr), VI_SUCCESS);
}

TEST_F(VisasimAccess, ASixtyFourBitRegisterIsReadAndWrittenWhole) {
    const Access& a = *access_;
    ViUInt64 value = 0;
    ASSERT_EQ(a.in64(session_, VI_A24_SPACE, 0x108, &value), VI_SUCCESS);
    EXPECT_EQ(value, 0x0102030405060708ull);
    ASSERT_EQ(a.out64(session_, VI_A24_SPACE, 0x108, 0xFEDCBA9876543210ull), VI_SUCCESS);
    // The plain and the Ex form reach the same register, so either one sees what the other wrote.
    ASSERT_EQ(a.in64Ex(session_, VI_A24_SPACE, 0x108, &value), VI_SUCCESS);
    EXPECT_EQ(value, 0xFEDCBA9876543210ull);
    ViUInt32 narrow = 0;
    // A 64-bit register cannot be read in part: a 32-bit read at its own address meets a bus
    // error.
    EXPECT_EQ(a.in32(session_, VI_A24_SPACE, 0x108, &narrow), VI_ERROR_BERR);
    ASSERT_EQ(a.setAttribute(session_, VI_ATTR_SRC_BYTE_ORDER, VI_LITTLE_ENDIAN), VI_SUCCESS);
    ASSERT_EQ(a.in64(session_, VI_A24_SPACE, 0x108, &value), VI_SUCCESS);
    // The write stored the bytes FE DC BA 98 76 54 32 10, since the destination order is still
    // big-endian. Read in little-endian order they come out reversed.
    EXPECT_EQ(value, 0x1032547698BADCFEull);

    // A64: beyond 32 bits, through the Ex forms in either architecture.
    const ViSession a64 = OpenOther("VXI0::22::INSTR");
    ASSERT_EQ(a.in64Ex(a64, VI_A64_SPACE, 0x100000000ull, &value), VI_SUCCESS);
    EXPECT_EQ(value, 0x1122334455667788ull);
    ASSERT_EQ(a.out64Ex(a64, VI_A64_SPACE, 0x100000000ull, 42), VI_SUCCESS);
    ASSERT_EQ(a.in64Ex(a64, VI_A64_SPACE, 0x100000000ull, &value), VI_SUCCESS);
    EXPECT_EQ(value, 42u);
    // The check on the space works for an A64 instrument too, which refuses an A24 access.
    EXPECT_EQ(a.in64Ex(a64, VI_A24_SPACE, 0x100, &value), VI_ERROR_INV_SPACE);
}

TEST_F(VisasimAccess, AWindowReachesTheRegistersAtItsBasePlusTheOffset) {
    const Access& a = *access_;
    ViUInt16 winAccess = 0;
    ASSERT_EQ(a.getAttribute(session_, VI_ATTR_WIN_ACCESS, &winAccess), VI_SUCCESS);
    EXPECT_EQ(winAccess, VI_NMAPPED);
    // Unmapping without a window is an error of its own, tested here before the first map and
    // again after the last unmap of this window.
    EXPECT_EQ(a.unmapAddress(session_), VI_ERROR_WINDOW_NMAPPED);

    ViAddr window = nullptr;
    // The window covers 0x100 to 0x11F and with it all four registers of the instrument. The
    // offsets used below count from its base, so STATUS at 0x110 is window + 0x10.
    ASSERT_EQ(a.mapAddress(session_, VI_A24_SPACE, 0x100, 0x20, VI_FALSE, nullptr, &window), VI_SUCCESS);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(a.getAttribute(session_, VI_ATTR_WIN_ACCESS, &winAccess), VI_SUCCESS);
    // VI_USE_OPERS means the window is to be used through the peek and poke functions; its address
    // is not a pointer to dereference.
    EXPECT_EQ(winAccess, VI_USE_OPERS);
    ViBusAddress base = 0;
    ViBusSize size = 0;
    ASSERT_EQ(a.getAttribute(session_, VI_ATTR_WIN_BASE_ADDR, &base), VI_SUCCESS);
    ASSERT_EQ(a.getAttribute(session_, VI_ATTR_WIN_SIZE, &size), VI_SUCCESS);
    EXPECT_EQ(base, 0x100u);
    EXPECT_EQ(size, 0x20u);
    // The base follows from the mapping alone and cannot be moved through the attribute.
    EXPECT_EQ(a.setAttribute(session_, VI_ATTR_WIN_BASE_ADDR, 0), VI_ERROR_ATTR_READONLY);

    ViUInt16 status = 0;
    // Peeks and pokes return no status, so the value that arrives is the only evidence that the
    // access reached its register.
    a.peek16(session_, static_cast<char*>(window) + 0x10, &status);
    EXPECT_EQ(status, 0x1234);
    ViUInt64 wide = 0;
    a.peek64(session_, static_cast<char*>(window) + 0x08, &wide);
    EXPECT_EQ(wide, 0x0102030405060708ull);
    a.poke64(session_, static_cast<char*>(window) + 0x08, 0x5555AAAA5555AAAAull);
    // Reads back by absolute address what was poked through the window, which shows that both ways
    // lead to the same register.
    ASSERT_EQ(a.in64(session_, VI_A24_SPACE, 0x108, &wide), VI_SUCCESS);
    EXPECT_EQ(wide, 0x5555AAAA5555AAAAull);
    ViUInt32 fifo = 0;
    // The window's own address stands for its base, 0x100, and this is the first read of the FIFO
    // in this test, so it gives the first value of the list.
    a.peek32(session_, window, &fifo);
    EXPECT_EQ(fifo, 1u);

    ViAddr second = nullptr;
    // A session has one window at a time; a second is refused even where it would not overlap the
    // first.
    EXPECT_EQ(a.mapAddress(session_, VI_A24_SPACE, 0x200000, 0x10, VI_FALSE, nullptr, &second), VI_ERROR_WINDOW_MAPPED);
    ASSERT_EQ(a.unmapAddress(session_), VI_SUCCESS);
    EXPECT_EQ(a.unmapAddress(session_), VI_ERROR_WINDOW_NMAPPED);

    // A window on the sample memory, through the Ex form.
    ASSERT_EQ(a.out32(session_, VI_A24_SPACE, kSamples + 0x40, 0xCAFEF00D), VI_SUCCESS);
    // 0x1000 bytes are the whole SAMPLES block, so offset 0x40 in the window is the word just
    // written at kSamples + 0x40.
    ASSERT_EQ(a.mapAddressEx(session_, VI_A24_SPACE, kSamples, 0x1000, VI_FALSE, nullptr, &window), VI_SUCCESS);
    a.peek32(session_, static_cast<char*>(window) + 0x40, &fifo);
    EXPECT_EQ(fifo, 0xCAFEF00Du);
    ASSERT_EQ(a.unmapAddress(session_), VI_SUCCESS);
}

TEST_F(VisasimAccess, AWindowMustLieInsideTheSpace) {
    const Access& a = *access_;
    ViAddr window = nullptr;
    // 0x1000000 is the first address after A24, so the start itself is wrong. On the next line the
    // start is valid but 0xFFFFF0 + 0x20 passes the end by 0x10, which is reported as a wrong size
    // instead.
    EXPECT_EQ(a.mapAddress(session_, VI_A24_SPACE, 0x1000000, 0x10, VI_FALSE, nullptr, &window), VI_ERROR_INV_OFFSET);
    EXPECT_EQ(a.mapAddress(session_, VI_A24_SPACE, 0xFFFFF0, 0x20, VI_FALSE, nullptr, &window), VI_ERROR_INV_SIZE);
    EXPECT_EQ(a.mapAddress(session_, VI_A24_SPACE, 0x100, 0, VI_FALSE, nullptr, &window), VI_ERROR_INV_SIZE);
    EXPECT_EQ(a.mapAddress(session_, VI_A16_SPACE, 0x100, 0x10, VI_FALSE, nullptr, &window), VI_ERROR_INV_SPACE);
    EXPECT_EQ(a.mapAddress(session_, VI_A24_SPACE, 0x100, 0x10, VI_FALSE, nullptr, nullptr), VI_ERROR_USER_BUF);
    // This window ends exactly at the last address of the space and is allowed. That it can be
    // mapped also shows that the refused calls above left no window behind, since a session can
    // hold only one.
    EXPECT_EQ(a.mapAddress(session_, VI_A24_SPACE, 0xFFFFF0, 0x10, VI_FALSE, nullptr, &window), VI_SUCCESS);
    // A window belongs to its session.
    const ViSession other = OpenOther("VXI0::20::INSTR");
    // The other session is on the same instrument and still has no window to unmap, and its
    // attempt leaves the window of session_ in place.
    EXPECT_EQ(a.unmapAddress(other), VI_ERROR_WINDOW_NMAPPED);
    EXPECT_EQ(a.unmapAddress(session_), VI_SUCCESS);
}

TEST_F(VisasimAccess, viMoveCopiesBetweenLocalMemoryAndTheBusAndWithinIt) {
    const Access& a = *access_;
    ViUInt32 local[4] = {10, 20, 30, 40};
    // For local memory the offset is the address of the buffer in this process, passed as a
    // number.
    ASSERT_EQ(a.move(session_, VI_LOCAL_SPACE, reinterpret_cast<ViBusAddress>(local), VI_WIDTH_32, VI_A24_SPACE,
                     kSamples, VI_WIDTH_32, 4),
              VI_SUCCESS);
    // Source and destination are 0x100 bytes apart and the block is 16 bytes long, so the two do
    // not overlap.
    ASSERT_EQ(a.moveEx(session_, VI_A24_SPACE, kSamples, VI_WIDTH_32, VI_A24_SPACE, kSamples + 0x100, VI_WIDTH_32, 4),
              VI_SUCCESS);
    ViUInt32 back[4] = {};
    ASSERT_EQ(a.move(session_, VI_A24_SPACE, kSamples + 0x100, VI_WIDTH_32, VI_LOCAL_SPACE,
                     reinterpret_cast<ViBusAddress>(back), VI_WIDTH_32, 4),
              VI_SUCCESS);
    // The values went from the buffer to the bus, across the bus and back, so a fault in any of
    // the three moves shows up here.
    EXPECT_EQ(std::memcmp(back, local, sizeof back), 0);
    // A width is the element's size in bytes: 1, 2, 4 or 8.
    EXPECT_EQ(a.move(session_, VI_A24_SPACE, kSamples, 3, VI_A24_SPACE, kSamples + 0x100, VI_WIDTH_32, 4),
              VI_ERROR_INV_WIDTH);
    // The count is in source elements, so this is 3 bytes, which do not fill a whole 32-bit
    // element at the destination.
    EXPECT_EQ(a.move(session_, VI_A24_SPACE, kSamples, VI_WIDTH_8, VI_A24_SPACE, kSamples + 0x100, VI_WIDTH_32, 3),
              VI_ERROR_INV_LENGTH);
    EXPECT_EQ(a.move(session_, VI_A32_SPACE, kSamples, VI_WIDTH_32, VI_A24_SPACE, kSamples, VI_WIDTH_32, 1),
              VI_ERROR_INV_SPACE);
    EXPECT_EQ(a.move(session_, VI_A24_SPACE, 0x400000, VI_WIDTH_32, VI_LOCAL_SPACE,
                     reinterpret_cast<ViBusAddress>(back), VI_WIDTH_32, 1),
              VI_ERROR_BERR);
}

TEST_F(VisasimAccess, AMoveIsTracedWithItsFirstSixteenValues) {
    const Access& a = *access_;
    // Each element holds its own index, so the trace shows which ones were listed: 0 to 0xF. The
    // count in the line stays 20.
    ViUInt16 values[20];
    for (int i = 0; i < 20; ++i) {
        values[i] = static_cast<ViUInt16>(i);
    }
    ASSERT_EQ(a.moveOut16(session_, VI_A24_SPACE, kSamples, 20, values), VI_SUCCESS);
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1u) << ReadTextFile(tracePath_);
    EXPECT_NE(lines[0].find(R"("op": "moveOut16", "space": "A24", "address": "0x200000", "count": 20, "increment": 1, )"
                            R"("values": ["0x0", "0x1", "0x2", "0x3", "0x4", "0x5", "0x6", "0x7", "0x8", "0x9", "0xA", )"
                            R"("0xB", "0xC", "0xD", "0xE", "0xF"]})"),
              std::string::npos)
        << lines[0];
}

TEST_F(VisasimAccess, AMemoryAccessIsTracedWithItsBlock) {
    const Access& a = *access_;
    ViUInt32 word = 0;
    ASSERT_EQ(a.in32(session_, VI_A24_SPACE, kRom + 4, &word), VI_SUCCESS);
    // A refused write is traced as well, with the value that was tried and the reason it failed.
    EXPECT_EQ(a.out32(session_, VI_A24_SPACE, kRom, 1), VI_ERROR_BERR);
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 2u) << ReadTextFile(tracePath_);
    // A hit in a memory block is named under "memory"; the address is the one accessed, 0x300004,
    // not the block's base.
    EXPECT_NE(lines[0].find(R"("op": "in32", "address": "0x300004", "memory": "ROM", "value": "0xA5A5A5A5"})"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(R"("op": "out32", "address": "0x300000", "memory": "ROM", "value": "0x1", "error": "read-only"})"),
              std::string::npos)
        << lines[1];
}

TEST_F(VisasimAccess, AnotherSessionsExclusiveLockKeepsAccessesMovesAndMapsOut) {
    const Access& a = *access_;
    // Access does not hold the two lock functions, so this test resolves them itself.
    const auto lock = Resolve<decltype(&viLock)>(sim_.module, "viLock");
    const auto unlock = Resolve<decltype(&viUnlock)>(sim_.module, "viUnlock");
    const ViSession other = OpenOther("VXI0::20::INSTR");
    // The lock belongs to the session that took it, not to the process, so session_ is kept out
    // although both sessions were opened here. An exclusive lock needs no key, hence the two null
    // pointers.
    ASSERT_EQ(lock(other, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);
    ViUInt32 word = 0;
    EXPECT_EQ(a.in32(session_, VI_A24_SPACE, kSamples, &word), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(a.moveIn32(session_, VI_A24_SPACE, kSamples, 1, &word), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(a.moveOut32(session_, VI_A24_SPACE, kSamples, 1, &word), VI_ERROR_RSRC_LOCKED);
    ViAddr window = nullptr;
    EXPECT_EQ(a.mapAddress(session_, VI_A24_SPACE, 0x100, 0x10, VI_FALSE, nullptr, &window), VI_ERROR_RSRC_LOCKED);
    ViUInt16 status = 0;
    // The map above was refused, so session_ has no window and the pointer is simply the
    // register's address, 0x110. A peek has no status to return, so one that is locked out shows
    // as all ones.
    a.peek16(session_, reinterpret_cast<ViAddr>(0x110), &status);
    EXPECT_EQ(status, 0xFFFF);
    // The holder of the lock can still read.
    EXPECT_EQ(a.in32(other, VI_A24_SPACE, kSamples, &word), VI_SUCCESS);
    ASSERT_EQ(unlock(other), VI_SUCCESS);
    // The same peek as before now delivers the reset value of STATUS, so the lock alone had kept
    // it out.
    a.peek16(session_, reinterpret_cast<ViAddr>(0x110), &status);
    EXPECT_EQ(status, 0x1234);
    EXPECT_EQ(a.moveIn32(session_, VI_A24_SPACE, kSamples, 1, &word), VI_SUCCESS);
}

}  // namespace

namespace {

// The digitizer of the file that ships beside the DLLs.
TEST(VisasimSample, TheDigitizerHasASampleMemoryAFifoAndASixtyFourBitRegister) {
    SetEnvironmentVariableA("MACROEXT_SIM_FILE", (SimFolder() + "\\instruments.json").c_str());
    // No trace is wanted here, and removing the variable keeps one from being inherited from the
    // environment.
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", nullptr);
    SimLibrary sim = LoadSimLibrary("visa32.dll");
    ASSERT_NE(sim.module, nullptr);
    const Access a(sim.module);
    ViSession manager = 0;
    ViSession digitizer = 0;
    ASSERT_EQ(sim.openDefaultRM(&manager), VI_SUCCESS);
    ASSERT_EQ(sim.open(manager, "VXI0::24::INSTR", 0, 0, &digitizer), VI_SUCCESS);
    // 1 << 20 words of 4 bytes are 4 MiB, so the moves below cover 0x200000 up to 0x5FFFFF.
    std::vector<ViUInt32> samples(1 << 20);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Each word gets a value of its own, so one that was lost, repeated or shifted would make
        // the comparison fail.
        samples[i] = static_cast<ViUInt32>(i * 3);
    }
    ASSERT_EQ(a.moveOut32(digitizer, VI_A32_SPACE, 0x200000, static_cast<ViBusSize>(samples.size()), samples.data()),
              VI_SUCCESS);
    std::vector<ViUInt32> back(samples.size());
    ASSERT_EQ(a.moveIn32(digitizer, VI_A32_SPACE, 0x200000, static_cast<ViBusSize>(back.size()), back.data()),
              VI_SUCCESS);
    EXPECT_EQ(back, samples);
    // Keeps the next move at one address, so its ten elements are ten reads of the register at
    // 0x10. Single reads such as in64 further down do not depend on it.
    ASSERT_EQ(a.setAttribute(digitizer, VI_ATTR_SRC_INCREMENT, 0), VI_SUCCESS);
    ViUInt32 readings[10] = {};
    ASSERT_EQ(a.moveIn32(digitizer, VI_A32_SPACE, 0x10, 10, readings), VI_SUCCESS);
    EXPECT_EQ(readings[0], 0x100u);
    EXPECT_EQ(readings[7], 0x800u);
    // Element 9 equals element 7, since the last value goes on repeating once the list is used up.
    EXPECT_EQ(readings[9], 0x800u);
    ViUInt64 timestamp = 0;
    ASSERT_EQ(a.in64(digitizer, VI_A32_SPACE, 0x18, &timestamp), VI_SUCCESS);
    EXPECT_EQ(timestamp, 0x0000000123456789ull);
    // Has to come before FreeLibrary, after which the function pointers in sim and a lead nowhere.
    sim.close(manager);
    FreeLibrary(sim.module);
}

}  // namespace
