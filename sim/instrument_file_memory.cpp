/*
 * Reads an instrument's byte order and memory blocks from placed JSON into its definition, and
 * refuses bad values with their position in the file. Each JSON value travels with its position
 * node, so a refusal can point at the exact key or value. Blocks are checked one at a time for
 * keys, types, size and address range, then for a repeated name and against a byte total the
 * caller carries along. Only when all blocks are in does one sorted pass look for overlaps among
 * blocks and registers. The instrument's space and registers must therefore be in the definition
 * beforehand.
 */
#include "sim/instrument_file_memory.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// KnownKeys spells this list out again in its message, so a new key has to be added in both
// places.
const char* const kBlockKeys[] = {"name", "address", "size", "fill", "readOnly", "description"};

constexpr size_t kMaxNameLength = 100;

// The highest address of each space, A16, A24, A32 and A64.
const uint64_t kSpaceLimits[] = {0xFFFF, 0xFFFFFF, 0xFFFFFFFF, UINT64_MAX};
// Shares its index with kSpaceLimits: space 1 is at index 0, space 4 at index 3.
const char* const kSpaceNames[] = {"A16", "A24", "A32", "A64"};

std::string HexText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// What occupies bytes of the space: a register or a block, with the node of
// its address for the refusal's place and the other's line.
struct Extent {
    // Two extents are compared by their inclusive ends, so blocks that merely touch do not
    // overlap.
    uint64_t first;
    uint64_t last;  // inclusive, so that a block that ends the A64 space has one
    bool block;
    // Points into the definition, whose registers and blocks must not move while extents are in
    // use.
    const std::string* name;
    JsonNode address;
};

// Holds references only, so the positions, register nodes and refusal must outlive it.
// ReadMemoryKeys makes one for a single call.
class MemoryReader {
public:
    MemoryReader(const JsonPositions& positions, const std::vector<JsonNode>& registerAddresses,
                 MemoryKeysRefusal& refusal)
        : positions_(positions), registerAddresses_(registerAddresses), refusal_(refusal) {}

    bool Instrument(const PlacedJson& instrument, InstrumentDefinition& definition, uint64_t& fileBytes);

private:
    bool Fail(JsonNode node, const std::string& message) {
        refusal_.place = positions_.ValueAt(node);
        refusal_.message = message;
        return false;
    }
    PlacedJson Member(const PlacedJson& object, const char* key) const;
    bool KnownKeys(const PlacedJson& block);
    bool Number(const PlacedJson& value, const char* what, uint64_t& out);
    bool ByteOrderKey(const PlacedJson& instrument, MemoryDefinition& memory);
    bool Block(const PlacedJson& value, int space, MemoryBlockDefinition& block);
    bool NoOverlap(const InstrumentDefinition& definition,
                   const std::vector<JsonNode>& blockAddresses);

    const JsonPositions& positions_;
    const std::vector<JsonNode>& registerAddresses_;
    MemoryKeysRefusal& refusal_;
};

// The members are walked instead of looked up because the position of a value is found by its
// ordinal within the object. A missing key gives a null json and node 0, so callers test json
// before they use either. The object must really be one, since get_ref throws on another type.
PlacedJson MemoryReader::Member(const PlacedJson& object, const char* key) const {
    size_t ordinal = 0;
    for (const auto& member : object.json->get_ref<const Json::object_t&>()) {
        if (member.first == key) {
            return {&member.second, positions_.Child(object.node, ordinal)};
        }
        ++ordinal;
    }
    return {nullptr, 0};
}

// Members and position nodes advance in step, so node belongs to the member being tested. The
// place is set here directly, not through Fail, because the refusal points at the key and Fail
// points at the value.
bool MemoryReader::KnownKeys(const PlacedJson& block) {
    JsonNode node = positions_.FirstChild(block.node);
    for (const auto& member : block.json->items()) {
        if (std::find_if(std::begin(kBlockKeys), std::end(kBlockKeys),
                         [&member](const char* key) { return member.key() == key; }) == std::end(kBlockKeys)) {
            refusal_.place = positions_.KeyAt(node);
            refusal_.message = "unknown key \"" + member.key() +
                               "\" in a memory block (known: name, address, size, fill, readOnly, description)";
            return false;
        }
        node = positions_.NextSibling(node);
    }
    return true;
}

bool MemoryReader::Number(const PlacedJson& value, const char* what, uint64_t& out) {
    if (value.json->is_number_unsigned()) {
        out = value.json->get<uint64_t>();
        return true;
    }
    if (value.json->is_string() && ParseUnsignedText(value.json->get_ref<const std::string&>(), out)) {
        return true;
    }
    return Fail(value.node, std::string(what) + " must be a number or hex text such as \"0x200000\", not " +
                                value.json->dump());
}

// The match is exact, so "Big" is refused. Without the key the definition keeps the byte order it
// came with.
bool MemoryReader::ByteOrderKey(const PlacedJson& instrument, MemoryDefinition& memory) {
    const PlacedJson order = Member(instrument, "byteOrder");
    if (order.json == nullptr) {
        return true;
    }
    if (order.json->is_string() && order.json->get_ref<const std::string&>() == "big") {
        memory.byteOrder = ByteOrder::Big;
        return true;
    }
    if (order.json->is_string() && order.json->get_ref<const std::string&>() == "little") {
        memory.byteOrder = ByteOrder::Little;
        return true;
    }
    return Fail(order.node, "byteOrder must be \"big\" or \"little\", not " + order.json->dump());
}

bool MemoryReader::Block(const PlacedJson& value, int space, MemoryBlockDefinition& block) {
    if (!value.json->is_object()) {
        return Fail(value.node, "a memory block must be an object {...}");
    }
    // Unknown keys are looked for before missing ones, so a misspelt "adress" is reported as
    // itself and not as a missing "address".
    if (!KnownKeys(value)) {
        return false;
    }
    // After this loop the three members are known to exist, and the code below uses their json
    // without a null test.
    const char* const required[] = {"name", "address", "size"};
    for (const char* key : required) {
        if (Member(value, key).json == nullptr) {
            return Fail(value.node, std::string("a memory block needs \"") + key + "\"");
        }
    }
    const PlacedJson name = Member(value, "name");
    if (!name.json->is_string() || name.json->get_ref<const std::string&>().empty() ||
        name.json->get_ref<const std::string&>().size() > kMaxNameLength) {
        return Fail(name.node, "name must be a text such as \"SAMPLES\" (at most 100 characters)");
    }
    block.name = name.json->get<std::string>();
    const PlacedJson address = Member(value, "address");
    const PlacedJson size = Member(value, "size");
    if (!Number(address, "address", block.address) || !Number(size, "size", block.size)) {
        return false;
    }
    // Refusing 0 here is what lets later code compute size - 1 without wrapping.
    if (block.size == 0 || block.size > kMaxBlockBytes) {
        return Fail(size.node, "size " + std::to_string(block.size) + ": a memory block holds 1 to " +
                                   std::to_string(kMaxBlockBytes) + " bytes (64 MiB)");
    }
    // Needs a space from 1 to 4; nothing here checks it.
    const uint64_t limit = kSpaceLimits[space - 1];
    // Written as subtractions because address + size could wrap at the top of A64; the first test
    // keeps limit - address from wrapping. In A16 a block at 0xFFF0 has 15 bytes after its first,
    // so size 16 passes and size 17 is refused.
    if (block.address > limit || block.size - 1 > limit - block.address) {
        return Fail(address.node, "memory block \"" + block.name + "\" at " + HexText(block.address) + ", " +
                                      std::to_string(block.size) + " bytes, does not lie inside the " +
                                      kSpaceNames[space - 1] + " space");
    }
    const PlacedJson fill = Member(value, "fill");
    if (fill.json != nullptr) {
        uint64_t byte = 0;
        if (!Number(fill, "fill", byte)) {
            return false;
        }
        // Checked before the cast, which would cut 0x100 down to 0.
        if (byte > 0xFF) {
            return Fail(fill.node, "fill " + HexText(byte) + " is not a byte (0 to 0xFF)");
        }
        block.fill = static_cast<uint8_t>(byte);
    }
    const PlacedJson readOnly = Member(value, "readOnly");
    if (readOnly.json != nullptr) {
        if (!readOnly.json->is_boolean()) {
            return Fail(readOnly.node, "readOnly of a memory block must be true or false");
        }
        block.readOnly = readOnly.json->get<bool>();
    }
    return true;
}

// Sorts everything by its first byte and walks it once, keeping the extent
// that reaches furthest: anything that starts before that one ends overlaps
// it. Registers that overlap each other are the register list's own affair.
bool MemoryReader::NoOverlap(const InstrumentDefinition& definition,
                             const std::vector<JsonNode>& blockAddresses) {
    std::vector<Extent> extents;
    extents.reserve(definition.registers.size() + definition.memory.blocks.size());
    for (size_t i = 0; i < definition.registers.size(); ++i) {
        const RegisterDefinition& reg = definition.registers[i];
        // The width is in bits, so 32 gives 4 bytes. It must be at least 8, or bytes - 1 below
        // would wrap.
        const uint64_t bytes = static_cast<uint64_t>(reg.width / 8);
        // An end beyond the top of the address range is held at UINT64_MAX. Otherwise a 4-byte
        // register at UINT64_MAX - 1 would seem to end at 1, before its own start.
        const uint64_t last = reg.address > UINT64_MAX - (bytes - 1) ? UINT64_MAX : reg.address + bytes - 1;
        // The register nodes must be in the same order as definition.registers, one for each.
        extents.push_back({reg.address, last, false, &reg.name, registerAddresses_[i]});
    }
    for (size_t i = 0; i < definition.memory.blocks.size(); ++i) {
        const MemoryBlockDefinition& block = definition.memory.blocks[i];
        // This sum cannot wrap, because Block has already checked that the block lies inside its
        // space.
        extents.push_back({block.address, block.address + (block.size - 1), true, &block.name, blockAddresses[i]});
    }
    // With equal first bytes the stable sort keeps registers ahead of blocks, and each kind in its
    // list order, so the same file gives the same refusal.
    std::stable_sort(extents.begin(), extents.end(),
                     [](const Extent& a, const Extent& b) { return a.first < b.first; });
    const Extent* furthest = nullptr;
    for (const Extent& extent : extents) {
        // A block at 0x100 of 16 bytes ends at 0x10F, so a register at 0x10F overlaps it and one
        // at 0x110 does not. The last condition lets a pair of registers pass.
        if (furthest != nullptr && extent.first <= furthest->last && (extent.block || furthest->block)) {
            // Named at whichever of the two the file gives later.
            const bool laterIsThis = extent.address > furthest->address;
            const Extent& later = laterIsThis ? extent : *furthest;
            const Extent& earlier = laterIsThis ? *furthest : extent;
            return Fail(later.address, std::string(later.block ? "memory block \"" : "register \"") + *later.name +
                                           "\" overlaps " + (earlier.block ? "memory block \"" : "register \"") +
                                           *earlier.name + "\" (line " +
                                           std::to_string(positions_.ValueAt(earlier.address).line) + ")");
        }
        // An extent that ends sooner does not replace the furthest one. If a register covers 0x00
        // to 0x07 and another 0x02 to 0x03, the first stays, and a block at 0x06 is still caught.
        if (furthest == nullptr || extent.last > furthest->last) {
            furthest = &extent;
        }
    }
    return true;
}

// The byte order is read even when there is no memory list. After a refusal the definition and
// fileBytes keep what was accepted up to then, so the caller should not go on using them.
bool MemoryReader::Instrument(const PlacedJson& instrument, InstrumentDefinition& definition, uint64_t& fileBytes) {
    if (!ByteOrderKey(instrument, definition.memory)) {
        return false;
    }
    const PlacedJson list = Member(instrument, "memory");
    if (list.json == nullptr) {
        return true;
    }
    if (!list.json->is_array()) {
        return Fail(list.node, "\"memory\" must be a list [...]");
    }
    // Filled together with definition.memory.blocks, so that index i means the same block in both
    // when NoOverlap pairs them.
    std::vector<JsonNode> addresses;
    std::unordered_map<std::string, JsonNode> names;
    JsonNode node = positions_.FirstChild(list.node);
    for (const Json& element : *list.json) {
        const PlacedJson value{&element, node};
        MemoryBlockDefinition block;
        if (!Block(value, definition.space, block)) {
            return false;
        }
        const PlacedJson name = Member(value, "name");
        // When the name is taken, emplace leaves the first entry in place, and its node gives the
        // line of the earlier block. Names are compared with case, and only within this
        // instrument.
        const auto taken = names.emplace(block.name, name.node);
        if (!taken.second) {
            return Fail(name.node, "duplicate memory block name \"" + block.name + "\" (also at line " +
                                       std::to_string(positions_.ValueAt(taken.first->second).line) + ")");
        }
        // The subtraction cannot wrap as long as fileBytes starts within the limit, since a block
        // is added only if it fits in what is left. Four blocks of 64 MiB use up the 256 MiB, and
        // then even one more byte is refused.
        if (block.size > kMaxMemoryBytes - fileBytes) {
            return Fail(Member(value, "size").node,
                        "memory block \"" + block.name + "\" takes the file's memory over " +
                            std::to_string(kMaxMemoryBytes) + " bytes (256 MiB) in all");
        }
        fileBytes += block.size;
        addresses.push_back(Member(value, "address").node);
        // The move comes last because the name and size of the block are still needed above.
        definition.memory.blocks.push_back(std::move(block));
        node = positions_.NextSibling(node);
    }
    return NoOverlap(definition, addresses);
}

}  // namespace

// The caller passes the same fileBytes for each instrument of a file, which makes the limit count
// for the whole file. The refusal is written only when the result is false.
bool ReadMemoryKeys(const PlacedJson& instrument, const JsonPositions& positions,
                    const std::vector<JsonNode>& registerAddresses, InstrumentDefinition& definition,
                    uint64_t& fileBytes, MemoryKeysRefusal& refusal) {
    MemoryReader reader(positions, registerAddresses, refusal);
    return reader.Instrument(instrument, definition, fileBytes);
}
