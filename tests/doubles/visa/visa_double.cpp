// A VISA library double, built into several DLLs that differ in which entry
// points they export (see CMakeLists.txt). It simulates a register file:
// pokes change what later peeks read, and a register can be set to change
// after a number of reads, so that a wait succeeds after N polls.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "macro/visa_functions.h"
#include "tests/doubles/visa/visa_double.h"
#include "tests/doubles/visa/visa_double_internal.h"

#ifndef VISA_DOUBLE_IMPORTS_DEP
#define VISA_DOUBLE_IMPORTS_DEP 0
#endif
#if VISA_DOUBLE_IMPORTS_DEP
#include "tests/doubles/dep/dep_double.h"
#endif

namespace {

// One slot of the register file. An address takes a slot on its first use, even if that use is a
// read, and starts at 0. Registers do not overlap: a 32-bit poke at 0x04 leaves the register at
// 0x06 as it was.
struct Register {
    bool used;
    uint64_t address;
    uint32_t value;
    uint32_t readsBeforeChange;  // 0: no change pending
    uint32_t valueAfterChange;
};

// What viGetAttribute answers for one attribute. A negative status means that the caller's
// variable is left untouched.
struct Attribute {
    bool used;
    uint32_t attribute;
    int32_t status;
    uint32_t value;
};

constexpr uint32_t kAttributes = 16;

// Guards the register and attribute tables. It is not recursive, so code that holds it must not
// call ReadRegister or WriteRegister, which take it themselves.
SRWLOCK g_lock = SRWLOCK_INIT;
Register g_registers[kVisaDoubleRegisters];
Attribute g_attributes[kAttributes];
VisaDoubleCall g_log[kVisaDoubleLogCapacity];
// Keeps counting past the end of the log, so readers have to cap it at kVisaDoubleLogCapacity.
std::atomic<uint32_t> g_logCount{0};
std::atomic<bool> g_logging{true};
int32_t g_macroStatus = 0;

class Locked {
public:
    Locked() { AcquireSRWLockExclusive(&g_lock); }
    ~Locked() { ReleaseSRWLockExclusive(&g_lock); }
};

// Finds or adds the register at `address`; caller holds the lock.
Register& RegisterAt(uint64_t address) {
    // The returned reference is good only while the lock is held, since a later call may give the
    // slot to another address.
    Register* freeSlot = nullptr;
    for (Register& reg : g_registers) {
        if (reg.used && reg.address == address) {
            return reg;
        }
        if (!reg.used && freeSlot == nullptr) {
            freeSlot = &reg;
        }
    }
    // With 256 addresses in use, a 257th takes over slot 255. The address that was there loses its
    // value and reads 0 when it is next used.
    if (freeSlot == nullptr) {
        freeSlot = &g_registers[kVisaDoubleRegisters - 1];  // full: reuse the last slot
    }
    *freeSlot = {true, address, 0, 0, 0};
    return *freeSlot;
}

uint32_t ReadRegister(uint64_t address) {
    Locked lock;
    Register& reg = RegisterAt(address);
    // Taken before the countdown, so the read that ends it still returns the old value. With two
    // reads pending, reads one and two give the old value and read three the new one.
    const uint32_t value = reg.value;
    if (reg.readsBeforeChange > 0 && --reg.readsBeforeChange == 0) {
        reg.value = reg.valueAfterChange;
    }
    return value;
}

void WriteRegister(uint64_t address, uint32_t value) {
    Locked lock;
    // A pending change survives the write: when its countdown ends, it replaces the value poked
    // here.
    RegisterAt(address).value = value;
}

uint64_t AddressOf(void* address) {
    // Going through the unsigned uintptr_t widens a 32-bit address with zeros, so it matches the
    // 64-bit address given to the steering calls.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
}

void SetAttributeLocked(uint32_t attribute, int32_t status, uint32_t value) {
    Attribute* freeSlot = nullptr;
    for (Attribute& entry : g_attributes) {
        if (entry.used && entry.attribute == attribute) {
            // An existing entry wins over a free slot noted earlier, which keeps one entry for
            // each attribute.
            freeSlot = &entry;
            break;
        }
        if (!entry.used && freeSlot == nullptr) {
            freeSlot = &entry;
        }
    }
    // When all 16 entries are taken, a further attribute is dropped and keeps answering as unset.
    if (freeSlot != nullptr) {
        *freeSlot = {true, attribute, status, value};
    }
}

// The caller holds the lock, except in DllMain, where no export can have been called yet.
void ResetLocked() {
    std::memset(g_registers, 0, sizeof g_registers);
    std::memset(g_attributes, 0, sizeof g_attributes);
    g_logCount.store(0);
    g_logging.store(true);
    g_macroStatus = 0;
    // Has to follow the memset of the attribute table, which would wipe it.
    SetAttributeLocked(0x3FFF001A, 0, 2000);  // VI_ATTR_TMO_VALUE: VISA's default 2 s
    ResetSessions();
}

// The native macro function runs the list on the register file in one go;
// only the macro call itself is logged.
int32_t RunMacro(uint32_t op, uint32_t vi, const MacroOp* ops, uint32_t count) {
    Log(op, vi, AddressOf(const_cast<MacroOp*>(ops)), 0, 0, count);
    // Record 0 is not executed, so a list of one record changes nothing.
    for (uint32_t i = 1; i < count; ++i) {
        const MacroOp& record = ops[i];
        const uint64_t address = record.address;
        // The peeks use data as the address to store to; the other opcodes use it as a number. A
        // peek with a null destination does not read the register, so a pending change does not
        // move on.
        void* destination = reinterpret_cast<void*>(static_cast<uintptr_t>(record.data));
        switch (record.opcode) {
        // Whole milliseconds only: 2500 sleeps for 2, and anything below 1000 becomes Sleep(0).
        case MACRO_OP_DELAY: Sleep(record.data / 1000); break;
        case MACRO_OP_WAIT16:
            // The instrument's own wait, bounded so that a test cannot hang.
            for (int poll = 0; poll < 1000000; ++poll) {
                // data is the mask and data2 the expected value: a register at 0x8042 with both
                // set to 0x8000 matches. Each poll counts as a read, so it advances a change set
                // by visadbl_SetRegisterAfterReads. If the polls run out, the next record still
                // runs.
                if ((ReadRegister(address) & record.data & 0xFFFF) == (record.data2 & 0xFFFF)) break;
            }
            break;
        case MACRO_OP_POKE8: WriteRegister(address, record.data & 0xFF); break;
        case MACRO_OP_POKE16: WriteRegister(address, record.data & 0xFFFF); break;
        case MACRO_OP_POKE32: WriteRegister(address, record.data); break;
        case MACRO_OP_MODIFY16:
            // data holds the bits to keep and data2 the bits to set: 0x00C3 with 0xFF0F and 0x0010
            // becomes 0x0003, then 0x0013.
            WriteRegister(address, ((ReadRegister(address) & record.data) | record.data2) & 0xFFFF);
            break;
        case MACRO_OP_PEEK8: if (destination) *static_cast<uint8_t*>(destination) = static_cast<uint8_t>(ReadRegister(address)); break;
        case MACRO_OP_PEEK16: if (destination) *static_cast<uint16_t*>(destination) = static_cast<uint16_t>(ReadRegister(address)); break;
        case MACRO_OP_PEEK32: if (destination) *static_cast<uint32_t*>(destination) = ReadRegister(address); break;
        default: break;
        }
    }
    // The status is the one set by the test, whatever the records did.
    return g_macroStatus;
}

}  // namespace

void Log(uint32_t op, uint32_t session, uint64_t address, uint64_t value, uint64_t pointer, uint32_t attribute) {
    if (!g_logging.load(std::memory_order_relaxed)) {
        return;
    }
    // Each call gets an index of its own without the lock. Once the log is full, later calls are
    // counted but not stored, so the earliest ones are kept.
    const uint32_t index = g_logCount.fetch_add(1);
    if (index < kVisaDoubleLogCapacity) {
        g_log[index] = {op, session, address, value, pointer, attribute, GetCurrentThreadId()};
    }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ResetLocked();
    }
    return TRUE;
}

// ---- VISA entry points -------------------------------------------------
// Declared as the library declares them (__stdcall on x86); each one is
// checked against the library's own type of it. The steering exports below
// are the double's own and keep the default C convention.

DOUBLE_EXPORT void _VI_FUNC viPeek8(ViSession vi, ViAddr address, ViPUInt8 value) {
    const uint8_t read = static_cast<uint8_t>(ReadRegister(AddressOf(address)));
    *value = read;
    Log(VISADBL_PEEK8, vi, AddressOf(address), read, AddressOf(value), 0);
}
static_assert(std::is_same_v<decltype(&viPeek8), ViPeek8Function>, "viPeek8 as its callers declare it");

DOUBLE_EXPORT void _VI_FUNC viPeek16(ViSession vi, ViAddr address, ViPUInt16 value) {
    const uint16_t read = static_cast<uint16_t>(ReadRegister(AddressOf(address)));
    *value = read;
    Log(VISADBL_PEEK16, vi, AddressOf(address), read, AddressOf(value), 0);
}
static_assert(std::is_same_v<decltype(&viPeek16), ViPeek16Function>, "viPeek16 as its callers declare it");

DOUBLE_EXPORT void _VI_FUNC viPeek32(ViSession vi, ViAddr address, ViPUInt32 value) {
    const uint32_t read = ReadRegister(AddressOf(address));
    *value = read;
    Log(VISADBL_PEEK32, vi, AddressOf(address), read, AddressOf(value), 0);
}
static_assert(std::is_same_v<decltype(&viPeek32), ViPeek32Function>, "viPeek32 as its callers declare it");

#if VISA_DOUBLE_HAS_POKE8
DOUBLE_EXPORT void _VI_FUNC viPoke8(ViSession vi, ViAddr address, ViUInt8 value) {
    WriteRegister(AddressOf(address), value);
    Log(VISADBL_POKE8, vi, AddressOf(address), value, 0, 0);
}
static_assert(std::is_same_v<decltype(&viPoke8), ViPoke8Function>, "viPoke8 as its callers declare it");
#endif

DOUBLE_EXPORT void _VI_FUNC viPoke16(ViSession vi, ViAddr address, ViUInt16 value) {
    WriteRegister(AddressOf(address), value);
    Log(VISADBL_POKE16, vi, AddressOf(address), value, 0, 0);
}
static_assert(std::is_same_v<decltype(&viPoke16), ViPoke16Function>, "viPoke16 as its callers declare it");

DOUBLE_EXPORT void _VI_FUNC viPoke32(ViSession vi, ViAddr address, ViUInt32 value) {
    WriteRegister(AddressOf(address), value);
    Log(VISADBL_POKE32, vi, AddressOf(address), value, 0, 0);
}
static_assert(std::is_same_v<decltype(&viPoke32), ViPoke32Function>, "viPoke32 as its callers declare it");

#if VISA_DOUBLE_HAS_GET_ATTRIBUTE
DOUBLE_EXPORT ViStatus _VI_FUNC viGetAttribute(ViObject vi, ViAttr attribute, void* value) {
    int32_t status = kVisaDoubleUnsetAttributeStatus;
    uint32_t given = 0;
    {
        Locked lock;
        for (const Attribute& entry : g_attributes) {
            if (entry.used && entry.attribute == attribute) {
                status = entry.status;
                given = entry.value;
            }
        }
    }
    if (status >= 0) {
        *static_cast<uint32_t*>(value) = given;
    }
    Log(VISADBL_GET_ATTRIBUTE, vi, 0, given, AddressOf(value), attribute);
    return status;
}
static_assert(std::is_same_v<decltype(&viGetAttribute), ViGetAttributeFunction>,
              "viGetAttribute as its callers declare it");
#endif

#if VISA_DOUBLE_HAS_ZT_MACRO
DOUBLE_EXPORT ViStatus _VI_FUNC viZTMacro(ViSession vi, const MacroOp* ops, ViUInt32 count) {
    return RunMacro(VISADBL_ZT_MACRO, vi, ops, count);
}
static_assert(std::is_same_v<decltype(&viZTMacro), VendorMacroFunction>, "viZTMacro as its callers declare it");
#endif

#if VISA_DOUBLE_HAS_VL_MACRO
DOUBLE_EXPORT ViStatus _VI_FUNC viVLMacro(ViSession vi, const MacroOp* ops, ViUInt32 count) {
    return RunMacro(VISADBL_VL_MACRO, vi, ops, count);
}
static_assert(std::is_same_v<decltype(&viVLMacro), VendorMacroFunction>, "viVLMacro as its callers declare it");
#endif

// ---- Steering ------------------------------------------------------------

DOUBLE_EXPORT const char* visadbl_Variant() {
    return VISA_DOUBLE_VARIANT;
}

DOUBLE_EXPORT void visadbl_Reset() {
    Locked lock;
    ResetLocked();
}

DOUBLE_EXPORT void visadbl_SetLogging(int enabled) {
    // Turning logging off keeps the entries and the count made so far.
    g_logging.store(enabled != 0);
}

DOUBLE_EXPORT void visadbl_SetRegister(uint64_t address, uint32_t value) {
    Locked lock;
    Register& reg = RegisterAt(address);
    reg.value = value;
    // Cancels a pending change, which a poke does not do.
    reg.readsBeforeChange = 0;
}

DOUBLE_EXPORT uint32_t visadbl_GetRegister(uint64_t address) {
    Locked lock;
    // Does not count as a read, so a test can look at a register without advancing its pending
    // change.
    return RegisterAt(address).value;
}

// After `reads` further reads of the register, it takes `value`: read number
// reads + 1 is the first to see it.
DOUBLE_EXPORT void visadbl_SetRegisterAfterReads(uint64_t address, uint32_t reads, uint32_t value) {
    Locked lock;
    Register& reg = RegisterAt(address);
    reg.readsBeforeChange = reads;
    reg.valueAfterChange = value;
    // ReadRegister takes a count of 0 as no change pending, so with no reads to wait for the value
    // must be set right here.
    if (reads == 0) {
        reg.value = value;
    }
}

DOUBLE_EXPORT void visadbl_SetAttribute(uint32_t attribute, int32_t status, uint32_t value) {
    Locked lock;
    SetAttributeLocked(attribute, status, value);
}

DOUBLE_EXPORT void visadbl_SetMacroStatus(int32_t status) {
    g_macroStatus = status;
}

DOUBLE_EXPORT uint32_t visadbl_CallCount() {
    const uint32_t count = g_logCount.load();
    return count < kVisaDoubleLogCapacity ? count : kVisaDoubleLogCapacity;
}

DOUBLE_EXPORT int visadbl_GetCall(uint32_t index, VisaDoubleCall* call) {
    if (index >= visadbl_CallCount()) {
        return 0;
    }
    *call = g_log[index];
    return 1;
}

#if VISA_DOUBLE_IMPORTS_DEP
// A library whose vendor installed a helper library of its own (dep.dll)
// elsewhere: it loads only where the loader finds that helper.
DOUBLE_EXPORT int visadbl_DepAnswer(void) {
    return depdbl_Answer();
}
#endif
