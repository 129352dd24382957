// Register access: single accesses in each address space, through a mapped
// window (peek and poke), block moves and the mapping of windows. Each
// access sees the bus in the session's byte order for its kind (reads and
// moves in the source's, writes and moves out the destination's, peeks and
// pokes the window's), and a move walks its addresses or stays at one as the
// session's increment says.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "sim/access_records.h"
#include "sim/instrument_access.h"
#include "sim/simulator.h"
#include "sim/visa_locks.h"
#include "sim/visa_locks.h"
#include "visa/visa.h"

namespace {

// The highest address of each space, by its VISA number (A16 is 1).
const uint64_t kSpaceLimits[] = {0, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, UINT64_MAX};
const char* const kSpaceNames[] = {"local", "A16", "A24", "A32", "A64"};

// A mapped window answers at this address: never NULL, and not memory of the
// process (the kernel's half of its address space), so that a program that
// dereferences it fails at once instead of scribbling; peeks and pokes from
// it up to the window's size reach the window. Every other address a peek or
// a poke is given is taken as an offset in the instrument's space, as the
// macro interpreter hands them without mapping.
constexpr uint64_t kWindowOrigin = sizeof(void*) == 8 ? 0xFFFF800000000000ull : 0x80000000ull;
constexpr uint64_t kMaxWindowBytes = sizeof(void*) == 8 ? 0x0000800000000000ull : 0x80000000ull;

// The fixed-width type of a VISA integer type (ViUInt32 is unsigned long on x86).
template <size_t Bytes>
struct Fixed;
template <>
struct Fixed<1> { using type = uint8_t; };
template <>
struct Fixed<2> { using type = uint16_t; };
template <>
struct Fixed<4> { using type = uint32_t; };
template <>
struct Fixed<8> { using type = uint64_t; };

template <typename T>
using FixedOf = typename Fixed<sizeof(T)>::type;

template <typename T>
constexpr int WidthOf() {
    return static_cast<int>(sizeof(T) * 8);
}

// What an access of an open instrument session reads of it.
struct Target {
    AccessRecordView view;
    SimInstrument* instrument = nullptr;

    ByteOrder sourceOrder() const { return OrderOf(view.srcByteOrder); }
    ByteOrder destinationOrder() const { return OrderOf(view.destByteOrder); }
    ByteOrder windowOrder() const { return OrderOf(view.winByteOrder); }
    bool sourceIncrement() const { return view.srcIncrement; }
    bool destinationIncrement() const { return view.destIncrement; }
};

// The session's instrument, settings and (when asked for) window, when it
// is an open instrument session that no other session's lock keeps out
// (VI_ERROR_RSRC_LOCKED, traced as a refusal of `op`). Neither a lock nor a
// reference: the instrument lives as long as the process, and the rest is
// its session's record.
ViStatus TargetOf(ViSession vi, const char* op, Target& target, bool withWindow = false) {
    target.instrument = SimInstrumentOf(vi);
    if (target.instrument == nullptr || !SimAccessRecords().Read(vi, withWindow, target.view)) {
        return VI_ERROR_INV_OBJECT;
    }
    if (target.instrument->definition.messageBased) {
        return SimNotRegisterBased(vi, op);
    }
    return SimCheckAccess(vi, *target.instrument, op);
}

// The window of a session to map or unmap, held while it is changed.
ViStatus WindowOf(ViSession vi, const char* op, std::shared_ptr<SimSession>& session) {
    session = SimSessionOf(vi);
    if (session == nullptr || session->kind != SimObjectKind::Instrument) {
        return VI_ERROR_INV_OBJECT;
    }
    if (session->instrument->definition.messageBased) {
        return SimNotRegisterBased(vi, op);
    }
    return SimCheckAccess(vi, *session->instrument, op);
}

// The instrument of `vi` when `space` is its space and an element of `bytes`
// at `offset` lies inside it.
ViStatus Reach(ViSession vi, ViUInt16 space, uint64_t offset, uint64_t bytes, const char* op, Target& target) {
    const ViStatus status = TargetOf(vi, op, target);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (space != target.instrument->definition.space) {
        return VI_ERROR_INV_SPACE;
    }
    const uint64_t limit = kSpaceLimits[space];
    if (offset > limit || bytes - 1 > limit - offset) {
        return VI_ERROR_INV_OFFSET;
    }
    return VI_SUCCESS;
}

ViStatus StatusOf(BusError error) {
    switch (error) {
    case BusError::None: return VI_SUCCESS;
    case BusError::Misaligned: return VI_ERROR_NSUP_ALIGN_OFFSET;
    default: return VI_ERROR_BERR;
    }
}

uint64_t AddressValue(ViAddr address) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
}

// Whether a peek or a poke at `address` may go through the session's window.
bool InWindowRange(ViAddr address) {
    return AddressValue(address) >= kWindowOrigin;
}

// The bus address a peek or a poke at `address` reaches.
uint64_t BusAddressOf(const SessionWindow& window, ViAddr address) {
    const uint64_t value = AddressValue(address);
    if (window.mapped && value >= kWindowOrigin && value - kWindowOrigin < window.size) {
        return window.base + (value - kWindowOrigin);
    }
    return value;
}

template <typename T>
void Peek(ViSession vi, ViAddr address, T* value, const char* op) {
    if (value == nullptr) {
        return;
    }
    Target target;
    if (TargetOf(vi, op, target, InWindowRange(address)) != VI_SUCCESS) {
        // A peek answers no status: what it cannot reach reads all ones, as a bus error does.
        *value = static_cast<T>(~static_cast<T>(0));
        return;
    }
    const BusAccess access = SimRead(*target.instrument, op, BusAddressOf(target.view.window, address), WidthOf<T>(),
                                     target.windowOrder());
    *value = static_cast<T>(access.value);
}

template <typename T>
void Poke(ViSession vi, ViAddr address, T value, const char* op) {
    Target target;
    if (TargetOf(vi, op, target, InWindowRange(address)) == VI_SUCCESS) {
        SimWrite(*target.instrument, op, BusAddressOf(target.view.window, address), WidthOf<T>(), target.windowOrder(),
                 value);
    }
}

template <typename T>
ViStatus In(ViSession vi, ViUInt16 space, uint64_t offset, T* value, const char* op) {
    if (value == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    Target target;
    const ViStatus status = Reach(vi, space, offset, sizeof(T), op, target);
    if (status != VI_SUCCESS) {
        return status;
    }
    const BusAccess access = SimRead(*target.instrument, op, offset, WidthOf<T>(), target.sourceOrder());
    *value = static_cast<T>(access.value);
    return StatusOf(access.error);
}

template <typename T>
ViStatus Out(ViSession vi, ViUInt16 space, uint64_t offset, T value, const char* op) {
    Target target;
    const ViStatus status = Reach(vi, space, offset, sizeof(T), op, target);
    if (status != VI_SUCCESS) {
        return status;
    }
    return StatusOf(SimWrite(*target.instrument, op, offset, WidthOf<T>(), target.destinationOrder(), value)
                        .error);
}

// The caller's buffer is an array of the VISA type; it is accessed as the
// fixed-width type of its size, which it is on every Windows compiler.
template <typename T>
ViStatus MoveIn(ViSession vi, ViUInt16 space, uint64_t offset, ViBusSize length, T* values, const char* op) {
    if (values == nullptr && length != 0) {
        return VI_ERROR_USER_BUF;
    }
    Target target;
    const ViStatus status = Reach(vi, space, offset, sizeof(T), op, target);
    if (status != VI_SUCCESS || length == 0) {
        return status;
    }
    const SimMove move{op, kSpaceNames[space], offset, target.sourceIncrement(),
                       target.sourceOrder()};
    return StatusOf(SimMoveIn(*target.instrument, move, static_cast<size_t>(length),
                              reinterpret_cast<FixedOf<T>*>(values))
                        .error);
}

template <typename T>
ViStatus MoveOut(ViSession vi, ViUInt16 space, uint64_t offset, ViBusSize length, const T* values, const char* op) {
    if (values == nullptr && length != 0) {
        return VI_ERROR_USER_BUF;
    }
    Target target;
    const ViStatus status = Reach(vi, space, offset, sizeof(T), op, target);
    if (status != VI_SUCCESS || length == 0) {
        return status;
    }
    const SimMove move{op, kSpaceNames[space], offset, target.destinationIncrement(),
                       target.destinationOrder()};
    return StatusOf(SimMoveOut(*target.instrument, move, static_cast<size_t>(length),
                               reinterpret_cast<const FixedOf<T>*>(values))
                        .error);
}

// One side of viMove: local memory (the offset is a pointer in this
// process) or the instrument's space, elements of `width` bytes.
struct MoveSide {
    ViUInt16 space;
    uint64_t offset;
    ViUInt16 width;
};

bool ValidWidth(ViUInt16 width) {
    return width == VI_WIDTH_8 || width == VI_WIDTH_16 || width == VI_WIDTH_32 || width == VI_WIDTH_64;
}

// Moves `count` elements of `side`'s width between the bus and `bytes`.
template <typename T>
ViStatus BusLeg(ViSession vi, const MoveSide& side, bool in, size_t count, uint8_t* bytes) {
    T* values = reinterpret_cast<T*>(bytes);
    return in ? MoveIn(vi, side.space, side.offset, static_cast<ViBusSize>(count), values, "move")
              : MoveOut(vi, side.space, side.offset, static_cast<ViBusSize>(count), values, "move");
}

ViStatus Leg(ViSession vi, const MoveSide& side, bool in, size_t bytes, uint8_t* buffer) {
    if (side.space == VI_LOCAL_SPACE) {
        void* local = reinterpret_cast<void*>(static_cast<uintptr_t>(side.offset));
        if (local == nullptr) {
            return VI_ERROR_USER_BUF;
        }
        if (in) {
            std::memcpy(buffer, local, bytes);
        } else {
            std::memcpy(local, buffer, bytes);
        }
        return VI_SUCCESS;
    }
    const size_t count = bytes / side.width;
    switch (side.width) {
    case VI_WIDTH_8: return BusLeg<uint8_t>(vi, side, in, count, buffer);
    case VI_WIDTH_16: return BusLeg<uint16_t>(vi, side, in, count, buffer);
    case VI_WIDTH_32: return BusLeg<uint32_t>(vi, side, in, count, buffer);
    default: return BusLeg<uint64_t>(vi, side, in, count, buffer);
    }
}

// From the source into a buffer of this process, and from there to the
// destination: the bytes between the two are as local memory holds them.
ViStatus Move(ViSession vi, const MoveSide& source, const MoveSide& destination, ViBusSize length) {
    Target target;
    ViStatus status = TargetOf(vi, "viMove", target);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (!ValidWidth(source.width) || !ValidWidth(destination.width)) {
        return VI_ERROR_INV_WIDTH;
    }
    for (const MoveSide* side : {&source, &destination}) {
        if (side->space != VI_LOCAL_SPACE && side->space != target.instrument->definition.space) {
            return VI_ERROR_INV_SPACE;
        }
    }
    if (length > SIZE_MAX / source.width || (length * source.width) % destination.width != 0) {
        return VI_ERROR_INV_LENGTH;
    }
    const size_t bytes = static_cast<size_t>(length) * source.width;
    if (bytes == 0) {
        return VI_SUCCESS;
    }
    std::vector<uint64_t> buffer;
    try {
        buffer.resize((bytes + 7) / 8);
    } catch (const std::bad_alloc&) {
        return VI_ERROR_ALLOC;
    }
    uint8_t* data = reinterpret_cast<uint8_t*>(buffer.data());
    status = Leg(vi, source, true, bytes, data);
    if (status != VI_SUCCESS) {
        return status;
    }
    return Leg(vi, destination, false, bytes, data);
}

ViStatus MapAddress(ViSession vi, ViUInt16 space, uint64_t offset, ViBusSize size, ViAddr* address) {
    if (address == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    std::shared_ptr<SimSession> session;
    const ViStatus status = WindowOf(vi, "viMapAddress", session);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (space != session->instrument->definition.space) {
        return VI_ERROR_INV_SPACE;
    }
    const uint64_t limit = kSpaceLimits[space];
    if (offset > limit) {
        return VI_ERROR_INV_OFFSET;
    }
    if (size == 0 || size > kMaxWindowBytes || size - 1 > limit - offset) {
        return VI_ERROR_INV_SIZE;
    }
    if (!session->access.Map(space, offset, size)) {
        return VI_ERROR_WINDOW_MAPPED;
    }
    SimAccessRecords().SetWindow(vi, session->access.Window());
    *address = reinterpret_cast<ViAddr>(static_cast<uintptr_t>(kWindowOrigin));
    return VI_SUCCESS;
}

}  // namespace

extern "C" {

void _VI_FUNC viPeek8(ViSession vi, ViAddr address, ViPUInt8 value) { Peek(vi, address, value, "peek8"); }
void _VI_FUNC viPeek16(ViSession vi, ViAddr address, ViPUInt16 value) { Peek(vi, address, value, "peek16"); }
void _VI_FUNC viPeek32(ViSession vi, ViAddr address, ViPUInt32 value) { Peek(vi, address, value, "peek32"); }
void _VI_FUNC viPeek64(ViSession vi, ViAddr address, ViPUInt64 value) { Peek(vi, address, value, "peek64"); }
void _VI_FUNC viPoke8(ViSession vi, ViAddr address, ViUInt8 value) { Poke(vi, address, value, "poke8"); }
void _VI_FUNC viPoke16(ViSession vi, ViAddr address, ViUInt16 value) { Poke(vi, address, value, "poke16"); }
void _VI_FUNC viPoke32(ViSession vi, ViAddr address, ViUInt32 value) { Poke(vi, address, value, "poke32"); }
void _VI_FUNC viPoke64(ViSession vi, ViAddr address, ViUInt64 value) { Poke(vi, address, value, "poke64"); }

ViStatus _VI_FUNC viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt8 value) {
    return In(vi, space, offset, value, "in8");
}
ViStatus _VI_FUNC viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt16 value) {
    return In(vi, space, offset, value, "in16");
}
ViStatus _VI_FUNC viIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt32 value) {
    return In(vi, space, offset, value, "in32");
}
ViStatus _VI_FUNC viIn64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViPUInt64 value) {
    return In(vi, space, offset, value, "in64");
}
ViStatus _VI_FUNC viOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 value) {
    return Out(vi, space, offset, value, "out8");
}
ViStatus _VI_FUNC viOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 value) {
    return Out(vi, space, offset, value, "out16");
}
ViStatus _VI_FUNC viOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value) {
    return Out(vi, space, offset, value, "out32");
}
ViStatus _VI_FUNC viOut64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt64 value) {
    return Out(vi, space, offset, value, "out64");
}

ViStatus _VI_FUNC viIn8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViPUInt8 value) {
    return In(vi, space, offset, value, "in8");
}
ViStatus _VI_FUNC viIn16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViPUInt16 value) {
    return In(vi, space, offset, value, "in16");
}
ViStatus _VI_FUNC viIn32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViPUInt32 value) {
    return In(vi, space, offset, value, "in32");
}
ViStatus _VI_FUNC viIn64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViPUInt64 value) {
    return In(vi, space, offset, value, "in64");
}
ViStatus _VI_FUNC viOut8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt8 value) {
    return Out(vi, space, offset, value, "out8");
}
ViStatus _VI_FUNC viOut16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt16 value) {
    return Out(vi, space, offset, value, "out16");
}
ViStatus _VI_FUNC viOut32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt32 value) {
    return Out(vi, space, offset, value, "out32");
}
ViStatus _VI_FUNC viOut64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViUInt64 value) {
    return Out(vi, space, offset, value, "out64");
}

ViStatus _VI_FUNC viMoveIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt8 buf8) {
    return MoveIn(vi, space, offset, length, buf8, "moveIn8");
}
ViStatus _VI_FUNC viMoveIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt16 buf16) {
    return MoveIn(vi, space, offset, length, buf16, "moveIn16");
}
ViStatus _VI_FUNC viMoveIn32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt32 buf32) {
    return MoveIn(vi, space, offset, length, buf32, "moveIn32");
}
ViStatus _VI_FUNC viMoveIn64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt64 buf64) {
    return MoveIn(vi, space, offset, length, buf64, "moveIn64");
}
ViStatus _VI_FUNC viMoveOut8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViAUInt8 buf8) {
    return MoveOut(vi, space, offset, length, buf8, "moveOut8");
}
ViStatus _VI_FUNC viMoveOut16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                              ViAUInt16 buf16) {
    return MoveOut(vi, space, offset, length, buf16, "moveOut16");
}
ViStatus _VI_FUNC viMoveOut32(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                              ViAUInt32 buf32) {
    return MoveOut(vi, space, offset, length, buf32, "moveOut32");
}
ViStatus _VI_FUNC viMoveOut64(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length,
                              ViAUInt64 buf64) {
    return MoveOut(vi, space, offset, length, buf64, "moveOut64");
}

ViStatus _VI_FUNC viMoveIn8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                              ViAUInt8 buf8) {
    return MoveIn(vi, space, offset, length, buf8, "moveIn8");
}
ViStatus _VI_FUNC viMoveIn16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                               ViAUInt16 buf16) {
    return MoveIn(vi, space, offset, length, buf16, "moveIn16");
}
ViStatus _VI_FUNC viMoveIn32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                               ViAUInt32 buf32) {
    return MoveIn(vi, space, offset, length, buf32, "moveIn32");
}
ViStatus _VI_FUNC viMoveIn64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                               ViAUInt64 buf64) {
    return MoveIn(vi, space, offset, length, buf64, "moveIn64");
}
ViStatus _VI_FUNC viMoveOut8Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                               ViAUInt8 buf8) {
    return MoveOut(vi, space, offset, length, buf8, "moveOut8");
}
ViStatus _VI_FUNC viMoveOut16Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                ViAUInt16 buf16) {
    return MoveOut(vi, space, offset, length, buf16, "moveOut16");
}
ViStatus _VI_FUNC viMoveOut32Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                ViAUInt32 buf32) {
    return MoveOut(vi, space, offset, length, buf32, "moveOut32");
}
ViStatus _VI_FUNC viMoveOut64Ex(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize length,
                                ViAUInt64 buf64) {
    return MoveOut(vi, space, offset, length, buf64, "moveOut64");
}

ViStatus _VI_FUNC viMove(ViSession vi, ViUInt16 srcSpace, ViBusAddress srcOffset, ViUInt16 srcWidth,
                         ViUInt16 destSpace, ViBusAddress destOffset, ViUInt16 destWidth, ViBusSize srcLength) {
    return Move(vi, MoveSide{srcSpace, srcOffset, srcWidth}, MoveSide{destSpace, destOffset, destWidth}, srcLength);
}

ViStatus _VI_FUNC viMoveEx(ViSession vi, ViUInt16 srcSpace, ViBusAddress64 srcOffset, ViUInt16 srcWidth,
                           ViUInt16 destSpace, ViBusAddress64 destOffset, ViUInt16 destWidth, ViBusSize srcLength) {
    return Move(vi, MoveSide{srcSpace, srcOffset, srcWidth}, MoveSide{destSpace, destOffset, destWidth}, srcLength);
}

ViStatus _VI_FUNC viMapAddress(ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize size,
                               ViBoolean /*access*/, ViAddr /*suggested*/, ViPAddr address) {
    return MapAddress(vi, space, offset, size, address);
}

ViStatus _VI_FUNC viMapAddressEx(ViSession vi, ViUInt16 space, ViBusAddress64 offset, ViBusSize size,
                                 ViBoolean /*access*/, ViAddr /*suggested*/, ViPAddr address) {
    return MapAddress(vi, space, offset, size, address);
}

ViStatus _VI_FUNC viUnmapAddress(ViSession vi) {
    std::shared_ptr<SimSession> session;
    const ViStatus status = WindowOf(vi, "viUnmapAddress", session);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (!session->access.Unmap()) {
        return VI_ERROR_WINDOW_NMAPPED;
    }
    SimAccessRecords().SetWindow(vi, session->access.Window());
    return VI_SUCCESS;
}

}  // extern "C"
