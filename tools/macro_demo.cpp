// macro_demo: runs a sample register macro through macroext.dll against a
// simulated instrument and shows what happened on both sides.
//
//   macro_demo [INSTRUMENT]
//
// INSTRUMENT names a folder below visa-doubles\ beside this program: the VISA
// library that plays the instrument. "zt_nomacro" (the default) has no native
// macro function, so the list runs in software; "zt_both" has one, and the
// whole list is handed to it. Either instrument reports that its session
// supports native macros.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "macro/macroext.h"
#include "tests/doubles/visa/macro_record.h"
#include "tests/doubles/visa/visa_double_client.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/test_paths.h"

namespace {

// The same value goes out twice: as the session argument of viMacroExt and as the data of the
// header record in the list.
constexpr uint32_t kSession = 0x51;
constexpr uint64_t kIdRegister = 0x00;
constexpr uint64_t kControlRegister = 0x04;
constexpr uint64_t kStatusRegister = 0x06;
constexpr uint64_t kSetupRegister = 0x10;
constexpr uint32_t kVendorMacroAttr = 0x0FFF0016;

// Read-back variables; a read's destination must lie below 4 GiB.
struct ReadBack {
    // The fields are as wide as the reads that fill them: PEEK16 writes id, PEEK32 writes setup,
    // PEEK8 writes status. Changing a field's type means changing the opcode in the list too, or a
    // read would spill into its neighbour or leave part of the field unset.
    uint16_t id;
    uint32_t setup;
    uint8_t status;
};

const char* OpcodeName(uint16_t opcode) {
    switch (opcode) {
    case MACRO_OP_DELAY: return "DELAY";
    case MACRO_OP_WAIT16: return "WAIT16";
    case MACRO_OP_POKE8: return "POKE8";
    case MACRO_OP_POKE16: return "POKE16";
    case MACRO_OP_POKE32: return "POKE32";
    case MACRO_OP_MODIFY16: return "MODIFY16";
    case MACRO_OP_PEEK8: return "PEEK8";
    case MACRO_OP_PEEK16: return "PEEK16";
    case MACRO_OP_PEEK32: return "PEEK32";
    default: return "(unknown)";
    }
}

const char* CallName(uint32_t op) {
    switch (op) {
    case VISADBL_PEEK8: return "viPeek8";
    case VISADBL_PEEK16: return "viPeek16";
    case VISADBL_PEEK32: return "viPeek32";
    case VISADBL_POKE8: return "viPoke8";
    case VISADBL_POKE16: return "viPoke16";
    case VISADBL_POKE32: return "viPoke32";
    case VISADBL_GET_ATTRIBUTE: return "viGetAttribute";
    case VISADBL_ZT_MACRO: return "viZTMacro";
    case VISADBL_VL_MACRO: return "viVLMacro";
    default: return "?";
    }
}

// The named codes are compared first; whatever is left is sorted by sign, since VISA errors are
// negative and warnings positive.
const char* StatusName(int32_t status) {
    if (status == VI_SUCCESS_SYNC) return "VI_SUCCESS_SYNC";
    if (status == VI_ERROR_LIBRARY_NFOUND) return "VI_ERROR_LIBRARY_NFOUND";
    if (status == VI_ERROR_TMO) return "VI_ERROR_TMO";
    if (status == VI_ERROR_INV_OFFSET) return "VI_ERROR_INV_OFFSET";
    if (status == 0) return "VI_SUCCESS";
    return status < 0 ? "error" : "warning";
}

// Drops the upper half of a 64-bit pointer, so the result can be turned back into the address only
// for memory below 4 GiB. That is why the read-back struct lives in a LowMemory block and not on
// the stack.
uint32_t LowAddress(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Expects at least the header: record 0 carries the session in its data and has no opcode worth
// printing, so the operations are listed from index 1.
void PrintList(const MacroOp* ops, uint32_t count) {
    std::printf("Register macro (%u records):\n", count);
    std::printf("  [0] header           session 0x%X\n", ops[0].data);
    for (uint32_t i = 1; i < count; ++i) {
        std::printf("  [%u] %-8s address 0x%02llX  data 0x%08X  data2 0x%08X\n", i, OpcodeName(ops[i].opcode),
                    static_cast<unsigned long long>(ops[i].address), ops[i].data, ops[i].data2);
    }
}

// A logged call has one shape for all operations, and the meaning of its fields depends on op: for
// the two native macro calls, attribute holds the number of records and no attribute id.
void PrintInstrumentLog(const VisaDoubleClient& instrument) {
    std::printf("\nWhat the instrument saw:\n");
    for (const VisaDoubleCall& call : instrument.Calls()) {
        switch (call.op) {
        case VISADBL_GET_ATTRIBUTE:
            std::printf("  %-14s session 0x%X  attribute 0x%08X -> 0x%llX\n", CallName(call.op), call.session,
                        call.attribute, static_cast<unsigned long long>(call.value));
            break;
        case VISADBL_ZT_MACRO:
        case VISADBL_VL_MACRO:
            std::printf("  %-14s session 0x%X  whole list of %u records\n", CallName(call.op), call.session,
                        call.attribute);
            break;
        default:
            std::printf("  %-14s session 0x%X  address 0x%02llX  value 0x%llX\n", CallName(call.op), call.session,
                        static_cast<unsigned long long>(call.address), static_cast<unsigned long long>(call.value));
            break;
        }
    }
}

}  // namespace

// The steps depend on each other: choose the folder, load macroext.dll, let it bind the VISA
// library, set up the instrument, then run the list and print. The exit code is 1 when the setup
// fails, 2 when the macro returns an error, and 0 otherwise, warnings included.
int main(int argc, char** argv) {
    const std::string instrument = argc > 1 ? argv[1] : "zt_nomacro";
    const std::string folder = VisaDoubleFolder(instrument.c_str());
    std::printf("Simulated instrument: %s\n", folder.c_str());
    // Has to come before the libraries are loaded, because it adds the instrument's folder to the
    // places where Windows looks for a DLL given by bare name.
    SetDllDirectoryA(folder.c_str());

    HMODULE macroext = LoadLibraryA("macroext.dll");
    if (macroext == nullptr) {
        std::printf("cannot load macroext.dll (error %lu)\n", GetLastError());
        return 1;
    }
    // The step through void* avoids the compiler warning about casting between unrelated function
    // pointer types.
    auto viMacroExt =
        reinterpret_cast<ViMacroExtFunction>(reinterpret_cast<void*>(GetProcAddress(macroext, "viMacroExt")));
    if (viMacroExt == nullptr) {
        std::printf("macroext.dll exports no viMacroExt\n");
        return 1;
    }

    // Bind the VISA library with an empty list, then prepare the instrument.
    const int32_t bound = viMacroExt(kSession, nullptr, 0);
    // A missing library is the one result of the empty call that ends the program; any other
    // status is passed over, and the status that counts is that of the real run below.
    if (bound == VI_ERROR_LIBRARY_NFOUND) {
        std::printf("no VISA library found: %s (0x%08X)\n", StatusName(bound), static_cast<unsigned>(bound));
        return 1;
    }
    // The instrument is found by the file name of its library, so visa32.dll is tried when
    // ztvisa32.dll gives no valid client.
    VisaDoubleClient device = VisaDoubleClient::Attach("ztvisa32.dll");
    if (!device.valid()) {
        device = VisaDoubleClient::Attach("visa32.dll");
    }
    device.Reset();
    device.SetAttribute(kVendorMacroAttr, 0, 1);
    device.SetRegister(kIdRegister, 0x5A17);
    device.SetRegister(kControlRegister, 0x00C3);
    device.SetRegisterAfterReads(kStatusRegister, 3, 0x8042);  // ready after three polls

    // The list and the read-back variables, below 4 GiB.
    LowMemory lowMemory(4096);
    void* low = lowMemory.get();
    if (low == nullptr) {
        std::printf("no memory below 4 GiB\n");
        return 1;
    }
    auto* readBack = static_cast<ReadBack*>(low);
    // One block serves both purposes: the read-back struct at its start, the records from byte 256
    // on. Growing ReadBack past 256 bytes would let the reads overwrite the list.
    auto* ops = reinterpret_cast<MacroOp*>(static_cast<char*>(low) + 256);
    // Traced for the control register: it starts at 0x00C3, the poke makes it 0x0001, and the
    // modify gives (0x0001 & 0x00FF) | 0x0100 = 0x0101, the value to expect in the printout after
    // a full run.
    const MacroOp list[] = {
        Op(0, 0, kSession),                                        // header: the session
        Op(MACRO_OP_PEEK16, kIdRegister, LowAddress(&readBack->id)),
        Op(MACRO_OP_POKE16, kControlRegister, 0x0001),             // reset
        Op(MACRO_OP_DELAY, 0, 1500),                               // 1.5 ms
        Op(MACRO_OP_MODIFY16, kControlRegister, 0x00FF, 0x0100),   // keep the low byte, enable
        Op(MACRO_OP_WAIT16, kStatusRegister, 0x8000, 0x8000),      // wait for ready
        Op(MACRO_OP_POKE32, kSetupRegister, 0x12345678),
        Op(MACRO_OP_PEEK32, kSetupRegister, LowAddress(&readBack->setup)),
        Op(MACRO_OP_PEEK8, kStatusRegister, LowAddress(&readBack->status)),
    };
    // Counts the header as well: nine records for eight operations.
    const uint32_t count = sizeof list / sizeof list[0];
    std::memcpy(ops, list, sizeof list);

    PrintList(ops, count);
    const int32_t status = viMacroExt(kSession, ops, count);
    PrintInstrumentLog(device);

    std::printf("\nValues read back:\n");
    std::printf("  id      0x%04X\n", readBack->id);
    std::printf("  setup   0x%08X\n", readBack->setup);
    std::printf("  status  0x%02X\n", readBack->status);
    std::printf("  control register now 0x%04X\n", device.GetRegister(kControlRegister));
    std::printf("\nviMacroExt returned 0x%08X (%s)\n", static_cast<unsigned>(status), StatusName(status));
    return status < 0 ? 2 : 0;
}
