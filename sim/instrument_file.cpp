#include "sim/instrument_file.h"

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "sim/index_table.h"
#include "sim/instrument_file_memory.h"
#include "sim/instrument_file_identity.h"
#include "sim/instrument_file_message.h"
#include "sim/json_document.h"
#include "sim/json_positions.h"
#include "sim/text_file.h"

namespace {

using Json = nlohmann::ordered_json;

const char* const kFileKeys[] = {"visasim", "instruments", "description"};
const char* const kInstrumentKeys[] = {"resource", "space", "timeoutMs", "vendorMacro", "registers", "rules",
                                       "description",
                                       // the bus's byte order and the memory blocks: instrument_file_memory.cpp
                                       "byteOrder", "memory",
                                       // who the instrument is: instrument_file_identity.cpp reads these
                                       "alias", "manfId", "modelCode", "manfName", "modelName", "slot",
                                       // a message-based instrument's: instrument_file_message.cpp reads these
                                       "termination", "dialogues", "properties", "errors", "reads", "blocks"};
const char* const kRegisterKeys[] = {"name", "address", "width", "reset", "readOnly", "clearOnWrite", "reads",
                                     "description"};
const char* const kRuleKeys[] = {"when", "then", "description"};
const char* const kWhenKeys[] = {"write", "mask", "equals"};
const char* const kThenKeys[] = {"register", "set", "clear", "afterUs"};
const char* const kSignalKeys[] = {"event", "statusId", "afterUs"};
const char* const kInterruptKeys[] = {"event", "level", "statusId", "afterUs"};

// Names appear in every trace line; longer ones are no names.
constexpr size_t kMaxNameLength = 100;

// The highest address of each space, A16, A24, A32 and A64.
const uint64_t kSpaceLimits[] = {0xFFFF, 0xFFFFFF, 0xFFFFFFFF, UINT64_MAX};
const char* const kSpaceNames[] = {"A16", "A24", "A32", "A64"};

std::string HexText(uint64_t value) {
    // The longest text is "0x", 16 digits and the terminator, 19 characters.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

// Shared with the reader of the memory keys.
bool ParseUnsignedText(const std::string& text, uint64_t& value) {
    size_t i = 0;
    int base = 10;
    // A bare "0x" is too short for this branch, so it is read as decimal and refused at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) {
        return false;
    }
    value = 0;
    for (; i < text.size(); ++i) {
        // The character functions take values of unsigned char; a negative char from a non-ASCII
        // byte would be undefined there.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit = 0;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(c)) {
            digit = std::tolower(c) - 'a' + 10;
        } else {
            return false;
        }
        // Tested before the multiplication, which would wrap silently. In base 10, after
        // 1844674407370955161 a digit 5 still fits and gives UINT64_MAX, while for a digit 6 the
        // quotient is one lower and the text is refused.
        if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) {
            return false;
        }
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    return true;
}

namespace {

// A value of the file with its number in the index of the text's places.
struct Placed {
    Json* json;
    JsonNode node;
};

// Resource names are compared as VISA compares them, blind to the case of
// their letters.
char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameResource(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperCase(a[i]) != UpperCase(b[i])) {
            return false;
        }
    }
    return true;
}

uint32_t HashOfResource(const std::string& resource) {
    return HashBytes(resource.data(), resource.size(), true);
}

uint32_t HashOfName(const std::string& name) {
    return HashBytes(name.data(), name.size(), false);
}

// Checks one file's JSON against the format, with the positions of its text
// at hand for every refusal. Each check returns false after it filled the
// error. Every lookup is by hash or by a walk of one object's few members,
// so that a file is checked in time linear in its size. A register's part
// of the document is let go once the register is taken, so that a file of
// many registers is not held twice over.
class Checker {
public:
    Checker(const std::string& fileName, const JsonPositions& positions)
        : fileName_(fileName), positions_(positions) {}

    bool File(const Placed& root, std::vector<InstrumentDefinition>& instruments);
    const std::string& error() const { return error_; }

private:
    bool Fail(TextPlace place, const std::string& message) {
        error_ = fileName_ + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + message;
        return false;
    }
    bool FailAt(const Placed& value, const std::string& message) {
        return Fail(positions_.ValueAt(value.node), message);
    }
    int LineOf(JsonNode node) const { return positions_.ValueAt(node).line; }

    // Member `key` of `object`, with a null `json` when it has none.
    Placed Member(const Placed& object, const char* key) const;
    // Calls `each(element)` on every element of `list` in turn until one returns false.
    template <typename Each>
    bool Elements(const Placed& list, Each&& each) const;

    template <size_t N>
    bool Object(const Placed& value, const char* what, const char* const (&keys)[N]);
    bool Required(const Placed& object, const char* key, const char* what);
    bool OptionalList(const Placed& object, const char* key, Placed& list);
    bool Unsigned(const Placed& value, const char* what, uint64_t& out);
    bool Bits(const Placed& object, const char* key, const RegisterDefinition& reg, uint64_t& out);
    bool Instrument(const Placed& value, InstrumentDefinition& definition);
    bool Space(const Placed& value, int& space);
    bool Register(const Placed& value, RegisterDefinition& reg);
    bool RegisterList(const Placed& object, InstrumentDefinition& definition);
    bool Rule(const Placed& value, InstrumentDefinition& definition);
    bool Action(const Placed& value, InstrumentDefinition& definition, RuleDefinition rule);
    bool RegisterAction(const Placed& value, InstrumentDefinition& definition, RuleDefinition& rule);
    bool EventAction(const Placed& value, RuleDefinition& rule);
    bool AfterUs(const Placed& action, RuleDefinition& rule);
    bool RegisterNamed(const Placed& object, const char* key, const InstrumentDefinition& definition,
                       size_t& index);

    const std::string& fileName_;
    const JsonPositions& positions_;
    std::string error_;
    // The instruments taken so far by resource, and where each one's resource stands.
    IndexTable resources_;
    std::vector<JsonNode> resourceNodes_;
    // Likewise by alias, and where each one's alias stands.
    IndexTable aliases_;
    std::vector<JsonNode> aliasNodes_;
    // The registers of the instrument being checked by name and by address,
    // and where each one's name and address stand.
    IndexTable registerNames_;
    IndexTable registerAddresses_;
    std::vector<JsonNode> nameNodes_;
    std::vector<JsonNode> addressNodes_;
    uint64_t memoryBytes_ = 0;  // of every memory block so far
};

Placed Checker::Member(const Placed& object, const char* key) const {
    Json::object_t& members = object.json->get_ref<Json::object_t&>();
    size_t ordinal = 0;
    for (auto& member : members) {
        if (member.first == key) {
            return {&member.second, positions_.Child(object.node, ordinal)};
        }
        ++ordinal;
    }
    return {nullptr, 0};
}

template <typename Each>
bool Checker::Elements(const Placed& list, Each&& each) const {
    JsonNode node = positions_.FirstChild(list.node);
    for (Json& element : *list.json) {
        if (!each(Placed{&element, node})) {
            return false;
        }
        node = positions_.NextSibling(node);
    }
    return true;
}

template <size_t N>
bool Checker::Object(const Placed& value, const char* what, const char* const (&keys)[N]) {
    if (!value.json->is_object()) {
        return FailAt(value, std::string(what) + " must be an object {...}");
    }
    JsonNode node = positions_.FirstChild(value.node);
    for (const auto& member : value.json->items()) {
        bool known = false;
        for (const char* key : keys) {
            known = known || member.key() == key;
        }
        if (!known) {
            std::string list;
            for (const char* key : keys) {
                list += list.empty() ? key : std::string(", ") + key;
            }
            return Fail(positions_.KeyAt(node),
                        "unknown key \"" + member.key() + "\" in " + what + " (known: " + list + ")");
        }
        node = positions_.NextSibling(node);
    }
    return true;
}

bool Checker::Required(const Placed& object, const char* key, const char* what) {
    if (!object.json->contains(key)) {
        return FailAt(object, std::string(what) + " needs \"" + key + "\"");
    }
    return true;
}

// The list under `key`, with a null `json` when the object has none.
bool Checker::OptionalList(const Placed& object, const char* key, Placed& list) {
    list = Member(object, key);
    if (list.json != nullptr && !list.json->is_array()) {
        return FailAt(list, std::string("\"") + key + "\" must be a list [...]");
    }
    return true;
}

bool Checker::Unsigned(const Placed& value, const char* what, uint64_t& out) {
    if (value.json->is_number_unsigned()) {
        out = value.json->get<uint64_t>();
        return true;
    }
    if (value.json->is_string() && ParseUnsignedText(value.json->get_ref<const std::string&>(), out)) {
        return true;
    }
    return FailAt(value, std::string(what) + " must be a number or hex text such as \"0x8000\", not " +
                             value.json->dump());
}

// A value or mask of register `reg`: no bit beyond its width.
bool Checker::Bits(const Placed& object, const char* key, const RegisterDefinition& reg, uint64_t& out) {
    const Placed member = Member(object, key);
    if (member.json == nullptr) {
        return true;
    }
    uint64_t value = 0;
    if (!Unsigned(member, key, value)) {
        return false;
    }
    if ((value & ~WidthMask(reg.width)) != 0) {
        return FailAt(member, std::string(key) + " " + HexText(value) + " is wider than the " +
                                  std::to_string(reg.width) + "-bit register \"" + reg.name + "\"");
    }
    out = value;
    return true;
}

bool Checker::File(const Placed& root, std::vector<InstrumentDefinition>& instruments) {
    if (!Object(root, "the file", kFileKeys) || !Required(root, "visasim", "the file")) {
        return false;
    }
    const Placed format = Member(root, "visasim");
    if (!format.json->is_number_unsigned() || format.json->get<uint64_t>() != kInstrumentFileFormat) {
        return FailAt(format, "unknown format number " + format.json->dump() + ": this simulator reads " +
                                  "\"visasim\": " + std::to_string(kInstrumentFileFormat));
    }
    if (!Required(root, "instruments", "the file")) {
        return false;
    }
    const Placed list = Member(root, "instruments");
    if (!list.json->is_array()) {
        return FailAt(list, "\"instruments\" must be a list [...]");
    }
    instruments.reserve(list.json->size());
    resources_.Reset(list.json->size());
    aliases_.Reset(list.json->size());
    return Elements(list, [&](const Placed& element) {
        InstrumentDefinition definition;
        if (!Instrument(element, definition)) {
            return false;
        }
        // Two names of one form ("vxi0::8" and "VXI0::8::INSTR") are one resource.
        const Placed resource = Member(element, "resource");
        const std::string& canonical = definition.identity.name.canonical;
        const uint32_t hash = HashOfResource(canonical);
        const uint32_t taken = resources_.Find(
            hash, [&](uint32_t other) { return SameResource(instruments[other].identity.name.canonical, canonical); });
        if (taken != IndexTable::kNone) {
            return FailAt(resource, "duplicate resource \"" + definition.resource + "\" (also at line " +
                                        std::to_string(LineOf(resourceNodes_[taken])) + ")");
        }
        const std::string& alias = definition.identity.alias;
        const Placed aliasMember = Member(element, "alias");
        const uint32_t aliasHash = HashOfResource(alias);
        const uint32_t aliased = alias.empty() ? IndexTable::kNone : aliases_.Find(aliasHash, [&](uint32_t other) {
            return SameResource(instruments[other].identity.alias, alias);
        });
        if (aliased != IndexTable::kNone) {
            return FailAt(aliasMember, "duplicate alias \"" + alias + "\" (also at line " +
                                           std::to_string(LineOf(aliasNodes_[aliased])) + ")");
        }
        resources_.Add(hash, static_cast<uint32_t>(instruments.size()));
        resourceNodes_.push_back(resource.node);
        if (!alias.empty()) {
            aliases_.Add(aliasHash, static_cast<uint32_t>(instruments.size()));
        }
        aliasNodes_.push_back(aliasMember.json != nullptr ? aliasMember.node : resource.node);
        instruments.push_back(std::move(definition));
        return true;
    });
}

bool Checker::Space(const Placed& value, int& space) {
    for (int i = 0; i < 4; ++i) {
        if (value.json->is_string() && value.json->get_ref<const std::string&>() == kSpaceNames[i]) {
            space = i + 1;
            return true;
        }
    }
    return FailAt(value, "space must be \"A16\", \"A24\", \"A32\" or \"A64\", not " + value.json->dump());
}

bool Checker::Instrument(const Placed& value, InstrumentDefinition& definition) {
    if (!Object(value, "an instrument", kInstrumentKeys) || !Required(value, "resource", "an instrument")) {
        return false;
    }
    const Placed resource = Member(value, "resource");
    if (!resource.json->is_string() || resource.json->get_ref<const std::string&>().empty() ||
        resource.json->get_ref<const std::string&>().size() > kMaxNameLength) {
        return FailAt(resource, "resource must be a VISA resource name such as \"VXI0::8::INSTR\" "
                                "(at most 100 characters)");
    }
    definition.resource = resource.json->get<std::string>();
    IdentityRefusal identityRefusal;
    if (!ReadInstrumentIdentity(*value.json, definition.resource, definition.identity, identityRefusal)) {
        return FailAt(Member(value, identityRefusal.key), identityRefusal.message);
    }
    definition.messageBased = IsMessageResource(definition.identity.name);
    definition.message.address = AddressOf(definition.identity.name);
    MessageFileRefusal messageRefusal;
    if (!ReadMessageKeys(*value.json, value.node, positions_, definition.messageBased, definition.message,
                         messageRefusal)) {
        return Fail(messageRefusal.atKey ? positions_.KeyAt(messageRefusal.node) : positions_.ValueAt(messageRefusal.node),
                    messageRefusal.message);
    }
    const Placed space = Member(value, "space");
    if (space.json != nullptr && !Space(space, definition.space)) {
        return false;
    }
    const Placed timeoutMs = Member(value, "timeoutMs");
    if (timeoutMs.json != nullptr) {
        uint64_t timeout = 0;
        if (!Unsigned(timeoutMs, "timeoutMs", timeout)) {
            return false;
        }
        if (timeout > 0xFFFFFFFFu) {
            return FailAt(timeoutMs, "timeoutMs " + std::to_string(timeout) +
                                         " is over 32 bits (0xFFFFFFFF waits for ever)");
        }
        definition.timeoutMs = static_cast<uint32_t>(timeout);
    }
    const Placed vendorMacro = Member(value, "vendorMacro");
    if (vendorMacro.json != nullptr) {
        if (!vendorMacro.json->is_boolean()) {
            return FailAt(vendorMacro, "vendorMacro must be true or false");
        }
        definition.vendorMacro = vendorMacro.json->get<bool>();
    }
    if (!RegisterList(value, definition)) {
        return false;
    }
    MemoryKeysRefusal memoryRefusal;
    if (!ReadMemoryKeys(PlacedJson{value.json, value.node}, positions_, addressNodes_, definition, memoryBytes_,
                        memoryRefusal)) {
        return Fail(memoryRefusal.place, memoryRefusal.message);
    }
    Placed rules{nullptr, 0};
    if (!OptionalList(value, "rules", rules)) {
        return false;
    }
    return rules.json == nullptr ||
           Elements(rules, [&](const Placed& element) { return Rule(element, definition); });
}

bool Checker::RegisterList(const Placed& object, InstrumentDefinition& definition) {
    Placed list{nullptr, 0};
    if (!OptionalList(object, "registers", list)) {
        return false;
    }
    const size_t count = list.json == nullptr ? 0 : list.json->size();
    registerNames_.Reset(count);
    registerAddresses_.Reset(count);
    nameNodes_.clear();
    addressNodes_.clear();
    if (list.json == nullptr) {
        return true;
    }
    definition.registers.reserve(count);
    nameNodes_.reserve(count);
    addressNodes_.reserve(count);
    const std::vector<RegisterDefinition>& registers = definition.registers;
    return Elements(list, [&](const Placed& element) {
        RegisterDefinition reg;
        if (!Register(element, reg)) {
            return false;
        }
        const Placed name = Member(element, "name");
        const Placed address = Member(element, "address");
        if (reg.address > kSpaceLimits[definition.space - 1]) {
            return FailAt(address, "address " + HexText(reg.address) + " is outside the " +
                                       kSpaceNames[definition.space - 1] + " space");
        }
        const uint32_t nameHash = HashOfName(reg.name);
        const uint32_t named =
            registerNames_.Find(nameHash, [&](uint32_t other) { return registers[other].name == reg.name; });
        if (named != IndexTable::kNone) {
            return FailAt(name, "duplicate register name \"" + reg.name + "\" (also at line " +
                                    std::to_string(LineOf(nameNodes_[named])) + ")");
        }
        const uint32_t addressHash = HashNumber(reg.address);
        const uint32_t at =
            registerAddresses_.Find(addressHash, [&](uint32_t other) { return registers[other].address == reg.address; });
        if (at != IndexTable::kNone) {
            return FailAt(address, "duplicate address " + HexText(reg.address) + ": register \"" +
                                       registers[at].name + "\" has it (line " +
                                       std::to_string(LineOf(addressNodes_[at])) + ")");
        }
        const uint32_t position = static_cast<uint32_t>(registers.size());
        registerNames_.Add(nameHash, position);
        registerAddresses_.Add(addressHash, position);
        definition.registers.push_back(std::move(reg));
        nameNodes_.push_back(name.node);
        addressNodes_.push_back(address.node);
        *element.json = nullptr;
        return true;
    });
}

bool Checker::Register(const Placed& value, RegisterDefinition& reg) {
    if (!Object(value, "a register", kRegisterKeys) || !Required(value, "name", "a register") ||
        !Required(value, "address", "a register") || !Required(value, "width", "a register")) {
        return false;
    }
    const Placed name = Member(value, "name");
    if (!name.json->is_string() || name.json->get_ref<const std::string&>().empty() ||
        name.json->get_ref<const std::string&>().size() > kMaxNameLength) {
        return FailAt(name, "name must be a text such as \"STATUS\" (at most 100 characters)");
    }
    reg.name = name.json->get<std::string>();
    if (!Unsigned(Member(value, "address"), "address", reg.address)) {
        return false;
    }
    const Placed width = Member(value, "width");
    if (!width.json->is_number_unsigned() ||
        (width.json->get<uint64_t>() != 8 && width.json->get<uint64_t>() != 16 &&
         width.json->get<uint64_t>() != 32 && width.json->get<uint64_t>() != 64)) {
        return FailAt(width, "width " + width.json->dump() + ": a register is 8, 16, 32 or 64 bits wide");
    }
    reg.width = static_cast<int>(width.json->get<uint64_t>());
    if (!Bits(value, "reset", reg, reg.reset) || !Bits(value, "readOnly", reg, reg.readOnly) ||
        !Bits(value, "clearOnWrite", reg, reg.clearOnWrite)) {
        return false;
    }
    Placed reads{nullptr, 0};
    if (!OptionalList(value, "reads", reads)) {
        return false;
    }
    if (reads.json == nullptr) {
        return true;
    }
    reg.reads.reserve(reads.json->size());
    return Elements(reads, [&](const Placed& element) {
        uint64_t raw = 0;
        if (!Unsigned(element, "a value of reads", raw)) {
            return false;
        }
        if ((raw & ~WidthMask(reg.width)) != 0) {
            return FailAt(element, "a value of reads, " + HexText(raw) + ", is wider than the " +
                                       std::to_string(reg.width) + "-bit register \"" + reg.name + "\"");
        }
        reg.reads.push_back(raw);
        return true;
    });
}

bool Checker::RegisterNamed(const Placed& object, const char* key, const InstrumentDefinition& definition,
                            size_t& index) {
    const Placed name = Member(object, key);
    if (name.json->is_string()) {
        const std::string& wanted = name.json->get_ref<const std::string&>();
        const uint32_t found = registerNames_.Find(
            HashOfName(wanted), [&](uint32_t other) { return definition.registers[other].name == wanted; });
        if (found != IndexTable::kNone) {
            index = found;
            return true;
        }
    }
    return FailAt(name, "the rule names register " + name.json->dump() + ", which this instrument does not have");
}

// A rule's "then" is one action or a list of them; each becomes a rule of
// its own with the same condition.
bool Checker::Rule(const Placed& value, InstrumentDefinition& definition) {
    if (!Object(value, "a rule", kRuleKeys) || !Required(value, "when", "a rule") ||
        !Required(value, "then", "a rule")) {
        return false;
    }
    RuleDefinition rule;
    const Placed when = Member(value, "when");
    const Placed then = Member(value, "then");
    if (!Object(when, "a rule's \"when\"", kWhenKeys) || !Required(when, "write", "a rule's \"when\"") ||
        !Required(when, "equals", "a rule's \"when\"") || !RegisterNamed(when, "write", definition, rule.trigger)) {
        return false;
    }
    const RegisterDefinition& trigger = definition.registers[rule.trigger];
    rule.mask = WidthMask(trigger.width);
    if (!Bits(when, "mask", trigger, rule.mask) || !Bits(when, "equals", trigger, rule.equals)) {
        return false;
    }
    if ((rule.equals & ~rule.mask) != 0) {
        return FailAt(Member(when, "equals"), "equals " + HexText(rule.equals) + " has bits outside mask " +
                                                  HexText(rule.mask) + ": the rule could never apply");
    }
    if (!then.json->is_array()) {
        return Action(then, definition, rule);
    }
    if (then.json->empty()) {
        return FailAt(then, "a rule's \"then\" lists no action");
    }
    return Elements(then, [&](const Placed& action) { return Action(action, definition, rule); });
}

bool Checker::Action(const Placed& value, InstrumentDefinition& definition, RuleDefinition rule) {
    const bool raisesEvent = value.json->is_object() && value.json->contains("event");
    if (!(raisesEvent ? EventAction(value, rule) : RegisterAction(value, definition, rule)) || !AfterUs(value, rule)) {
        return false;
    }
    definition.rules.push_back(rule);
    return true;
}

bool Checker::RegisterAction(const Placed& then, InstrumentDefinition& definition, RuleDefinition& rule) {
    if (!Object(then, "a rule's \"then\"", kThenKeys) || !Required(then, "register", "a rule's \"then\"") ||
        !RegisterNamed(then, "register", definition, rule.target)) {
        return false;
    }
    const RegisterDefinition& target = definition.registers[rule.target];
    return Bits(then, "set", target, rule.set) && Bits(then, "clear", target, rule.clear);
}

// {"event": "signal", "statusId": "0x4C18"} or
// {"event": "interrupt", "level": 3, "statusId": "0x..."}.
bool Checker::EventAction(const Placed& then, RuleDefinition& rule) {
    const Placed kind = Member(then, "event");
    const std::string* name = kind.json->is_string() ? &kind.json->get_ref<const std::string&>() : nullptr;
    if (name == nullptr || (*name != "signal" && *name != "interrupt")) {
        return FailAt(kind, "event must be \"signal\" or \"interrupt\", not " + kind.json->dump());
    }
    const bool signal = *name == "signal";
    const char* what = signal ? "a signal event" : "an interrupt event";
    if (!(signal ? Object(then, what, kSignalKeys) : Object(then, what, kInterruptKeys)) ||
        !Required(then, "statusId", what) || (!signal && !Required(then, "level", what))) {
        return false;
    }
    rule.event.kind = signal ? EventKind::Signal : EventKind::Interrupt;
    const Placed statusId = Member(then, "statusId");
    uint64_t value = 0;
    if (!Unsigned(statusId, "statusId", value)) {
        return false;
    }
    const uint64_t limit = signal ? 0xFFFFu : 0xFFFFFFFFu;
    if (value > limit) {
        return FailAt(statusId, "statusId " + HexText(value) + " is wider than " +
                                    (signal ? "a signal's 16 bits" : "an interrupt's 32 bits"));
    }
    rule.event.statusId = static_cast<uint32_t>(value);
    if (signal) {
        return true;
    }
    const Placed level = Member(then, "level");
    if (!level.json->is_number_unsigned() || level.json->get<uint64_t>() < 1 || level.json->get<uint64_t>() > 7) {
        return FailAt(level, "level " + level.json->dump() + ": an interrupt's level is 1 to 7");
    }
    rule.event.level = static_cast<int>(level.json->get<uint64_t>());
    return true;
}

bool Checker::AfterUs(const Placed& action, RuleDefinition& rule) {
    const Placed afterUs = Member(action, "afterUs");
    if (afterUs.json == nullptr) {
        return true;
    }
    if (!Unsigned(afterUs, "afterUs", rule.afterUs)) {
        return false;
    }
    if (rule.afterUs > kMaxAfterUs) {
        return FailAt(afterUs, "afterUs " + std::to_string(rule.afterUs) + " is over one day (" +
                                   std::to_string(kMaxAfterUs) + " microseconds)");
    }
    return true;
}

std::string Refusal(const std::string& fileName, const std::string& text, size_t offset,
                    const std::string& message) {
    const TextPlace place = PlaceOfOffset(text, offset);
    return fileName + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + message;
}

}  // namespace

InstrumentFile ParseInstrumentText(const std::string& text, const std::string& fileName) {
    InstrumentFile file;
    Json root;
    JsonRefusal refusal;
    if (!ParseJsonDocument(text, root, refusal)) {
        file.error = Refusal(fileName, text, refusal.offset,
                             (refusal.tooDeep ? "" : "does not parse as JSON: ") + refusal.message);
        return file;
    }
    JsonPositions positions;
    if (!positions.Index(text, root)) {
        file.error = Refusal(fileName, text, positions.problemOffset, positions.problem);
        return file;
    }
    Checker checker(fileName, positions);
    if (!checker.File(Placed{&root, JsonPositions::kDocument}, file.instruments)) {
        file.instruments.clear();
        file.error = checker.error();
    }
    return file;
}

InstrumentFile ReadInstrumentFile(const std::wstring& path, const std::string& shownName) {
    std::string text;
    std::string error;
    if (!ReadTextFileAsUtf8(path, text, error)) {
        InstrumentFile file;
        file.error = shownName + ": " + error;
        // "cannot be opened: ..." and "cannot be read: ..."; a file over the
        // limit or of broken UTF-16 was read and is refused for what it holds.
        file.unreadable = error.rfind("cannot be ", 0) == 0;
        return file;
    }
    return ParseInstrumentText(text, shownName);
}

// Messages show the narrow path as it was given; its wide form is used only to open the file.
InstrumentFile ReadInstrumentFile(const std::string& path) {
    return ReadInstrumentFile(WideFromAnsi(path), path);
}

namespace {

// Follows the parser's events down to instruments[0].resource and stops
// the parse there: {"instruments": [{"resource": "..."}]} at depths 1, 2, 3.
class FirstResourceFinder : public nlohmann::json_sax<Json> {
public:
    std::string resource;

    bool null() override { return Scalar(); }
    bool boolean(bool) override { return Scalar(); }
    bool number_integer(number_integer_t) override { return Scalar(); }
    bool number_unsigned(number_unsigned_t) override { return Scalar(); }
    bool number_float(number_float_t, const string_t&) override { return Scalar(); }
    bool binary(binary_t&) override { return Scalar(); }
    bool string(string_t& value) override {
        if (depth_ == 3 && inFirstInstrument_ && key_ == "resource") {
            resource = value;
            return false;  // found: no need to read on
        }
        return Scalar();
    }
    bool start_object(std::size_t) override {
        if (depth_ == 2 && inInstruments_) {
            if (instrumentsSeen_++ > 0) {
                return false;  // the first instrument had no resource
            }
            inFirstInstrument_ = true;
        }
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return !(depth_ == 2 && inFirstInstrument_);
    }
    bool start_array(std::size_t) override {
        if (depth_ == 1) {
            inInstruments_ = key_ == "instruments";
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return !(depth_ == 1 && inInstruments_);
    }
    bool key(string_t& key) override {
        key_ = key;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool Scalar() { return true; }

    int depth_ = 0;
    std::string key_;
    bool inInstruments_ = false;
    bool inFirstInstrument_ = false;
    size_t instrumentsSeen_ = 0;
};

}  // namespace

std::string FirstResourceInText(const std::string& text) {
    FirstResourceFinder finder;
    Json::sax_parse(text, &finder);
    return finder.resource;
}
