/*
 * Turns the text of an instrument file into checked InstrumentDefinition records, or into one
 * error message. ReadInstrumentFile loads the text; ParseInstrumentText parses it as JSON, indexes
 * the same text for positions and lets Checker walk the parsed tree from the top down. The checks
 * carry a JSON pointer beside the value they look at, so that a refusal can name a line and
 * column. The first refusal ends the walk. Inside an instrument the order of the steps matters,
 * because registers are checked against the space and rules against the registers.
 */
#include "sim/instrument_file.h"

#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "sim/json_positions.h"
#include "sim/text_file.h"

namespace {

using Json = nlohmann::ordered_json;

// These tables list the keys that Object() accepts for each kind of object, and its refusals quote
// them in this order. Where "description" is listed it is accepted but never read, which leaves
// room for remarks in the file.
const char* const kFileKeys[] = {"visasim", "instruments", "description"};
const char* const kInstrumentKeys[] = {"resource", "space", "timeoutMs", "vendorMacro", "registers", "rules",
                                       "description"};
const char* const kRegisterKeys[] = {"name", "address", "width", "reset", "readOnly", "clearOnWrite", "reads",
                                     "description"};
const char* const kRuleKeys[] = {"when", "then", "description"};
const char* const kWhenKeys[] = {"write", "mask", "equals"};
const char* const kThenKeys[] = {"register", "set", "clear", "afterUs"};

// Names appear in every trace line; longer ones are no names.
constexpr size_t kMaxNameLength = 100;

// The highest address of each space, A16, A24 and A32.
const uint64_t kSpaceLimits[] = {0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
// Indexed by space - 1, like kSpaceLimits, so both tables must keep the order of the codes 1, 2
// and 3.
const char* const kSpaceNames[] = {"A16", "A24", "A32"};

std::string HexText(uint64_t value) {
    // The longest text is "0x", 16 digits and the terminator, 19 characters.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Reads decimal text, or hex after "0x", and accepts nothing but digits: no sign, blank or
// separator. "0x10" gives 16, and "010" gives 10 because a leading zero does not mean octal. After
// a failure `value` may hold a partial result.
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

// Checks one file's JSON against the format, with the positions of its text
// at hand for every refusal. Each check returns false after it filled the error.
class Checker {
public:
    Checker(const std::string& fileName, const JsonPositions& positions)
        : fileName_(fileName), positions_(positions) {}

    bool File(const Json& root, std::vector<InstrumentDefinition>& instruments);
    const std::string& error() const { return error_; }

private:
    // Returns false so that a check can record its message and refuse in one return statement.
    bool Fail(TextPlace place, const std::string& message) {
        error_ = fileName_ + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + message;
        return false;
    }
    bool FailAtValue(const std::string& pointer, const std::string& message) {
        return Fail(positions_.ValueAt(pointer), message);
    }
    int LineOf(const std::string& pointer) const { return positions_.ValueAt(pointer).line; }

    template <size_t N>
    bool Object(const Json& value, const std::string& pointer, const char* what, const char* const (&keys)[N]);
    bool Required(const Json& object, const std::string& pointer, const char* key, const char* what);
    bool OptionalList(const Json& object, const std::string& pointer, const char* key, const Json*& list);
    bool Unsigned(const Json& value, const std::string& pointer, const char* what, uint64_t& out);
    bool Bits(const Json& object, const std::string& pointer, const char* key, const RegisterDefinition& reg,
              uint32_t& out);
    bool Instrument(const Json& value, const std::string& pointer, InstrumentDefinition& definition);
    bool Space(const Json& value, const std::string& pointer, int& space);
    bool Register(const Json& value, const std::string& pointer, RegisterDefinition& reg);
    bool RegisterList(const Json& object, const std::string& pointer, InstrumentDefinition& definition);
    bool Rule(const Json& value, const std::string& pointer, InstrumentDefinition& definition, RuleDefinition& rule);
    bool RegisterNamed(const Json& object, const std::string& pointer, const char* key, const InstrumentDefinition& definition,
                       size_t& index);

    // Held by reference, so the file name and the positions must outlive the Checker.
    const std::string& fileName_;
    const JsonPositions& positions_;
    std::string error_;
};

// Refusing unknown keys turns a misspelt optional key, such as "timeoutMS", into an error instead
// of a silently kept default. N is deduced from the key table, so a table can grow without a count
// to maintain.
template <size_t N>
bool Checker::Object(const Json& value, const std::string& pointer, const char* what,
                     const char* const (&keys)[N]) {
    if (!value.is_object()) {
        return FailAtValue(pointer, std::string(what) + " must be an object {...}");
    }
    for (const auto& member : value.items()) {
        bool known = false;
        std::string list;
        for (const char* key : keys) {
            known = known || member.key() == key;
            list += list.empty() ? key : std::string(", ") + key;
        }
        if (!known) {
            // Points at the key, not at its value, since the key is what is refused.
            return Fail(positions_.KeyAt(PointerOfMember(pointer, member.key())),
                        "unknown key \"" + member.key() + "\" in " + what + " (known: " + list + ")");
        }
    }
    return true;
}

// A missing key has no place in the text, so the refusal points at the object that lacks it.
bool Checker::Required(const Json& object, const std::string& pointer, const char* key, const char* what) {
    if (!object.contains(key)) {
        return FailAtValue(pointer, std::string(what) + " needs \"" + key + "\"");
    }
    return true;
}

// The list under `key`, or null when the object has none.
bool Checker::OptionalList(const Json& object, const std::string& pointer, const char* key, const Json*& list) {
    list = nullptr;
    if (!object.contains(key)) {
        return true;
    }
    // A key that is present must hold a list: "rules": null is refused, while leaving "rules" out
    // is accepted.
    if (!object[key].is_array()) {
        return FailAtValue(PointerOfMember(pointer, key), std::string("\"") + key + "\" must be a list [...]");
    }
    // Points into the parsed tree, so it is valid only while that tree lives.
    list = &object[key];
    return true;
}

// Takes a non-negative JSON integer or text for ParseUnsignedText; the text form exists because
// JSON has no hex numbers. The parser stores -1 as signed and 1.5 as floating point, so both are
// refused here.
bool Checker::Unsigned(const Json& value, const std::string& pointer, const char* what, uint64_t& out) {
    if (value.is_number_unsigned()) {
        out = value.get<uint64_t>();
        return true;
    }
    if (value.is_string() && ParseUnsignedText(value.get<std::string>(), out)) {
        return true;
    }
    return FailAtValue(pointer, std::string(what) + " must be a number or hex text such as \"0x8000\", not " +
                                    value.dump());
}

// A value or mask of register `reg`: no bit beyond its width.
bool Checker::Bits(const Json& object, const std::string& pointer, const char* key, const RegisterDefinition& reg,
                   uint32_t& out) {
    // A missing key leaves `out` alone, so the caller's default stands: 0 for a register's reset
    // value, all bits of the trigger for a rule's mask.
    if (!object.contains(key)) {
        return true;
    }
    const std::string member = PointerOfMember(pointer, key);
    uint64_t value = 0;
    if (!Unsigned(object[key], member, key, value)) {
        return false;
    }
    // The width mask is widened before it is inverted, so the upper 32 bits are tested too. For an
    // 8-bit register 0x1FF leaves 0x100 and is refused; 0x100000000 is refused as well, where
    // narrowing first would have turned it into 0.
    if ((value & ~static_cast<uint64_t>(WidthMask(reg.width))) != 0) {
        return FailAtValue(member, std::string(key) + " " + HexText(value) + " is wider than the " +
                                       std::to_string(reg.width) + "-bit register \"" + reg.name + "\"");
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool Checker::File(const Json& root, std::vector<InstrumentDefinition>& instruments) {
    if (!Object(root, "", "the file", kFileKeys) || !Required(root, "", "visasim", "the file")) {
        return false;
    }
    const Json& format = root["visasim"];
    // Only a JSON number will do here; text, which Unsigned would take, is refused.
    if (!format.is_number_unsigned() || format.get<uint64_t>() != kInstrumentFileFormat) {
        return FailAtValue("/visasim", "unknown format number " + format.dump() + ": this simulator reads " +
                                           "\"visasim\": " + std::to_string(kInstrumentFileFormat));
    }
    if (!Required(root, "", "instruments", "the file")) {
        return false;
    }
    const Json& list = root["instruments"];
    if (!list.is_array()) {
        return FailAtValue("/instruments", "\"instruments\" must be a list [...]");
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string pointer = PointerOfElement("/instruments", i);
        InstrumentDefinition definition;
        if (!Instrument(list[i], pointer, definition)) {
            return false;
        }
        // Every accepted instrument is appended in file order, so index j in `instruments` is also
        // its index in the file's list. That is how the message finds the line of the earlier one.
        for (size_t j = 0; j < instruments.size(); ++j) {
            // Case is ignored: "vxi0::8::instr" duplicates "VXI0::8::INSTR".
            if (_stricmp(instruments[j].resource.c_str(), definition.resource.c_str()) == 0) {
                return FailAtValue(pointer + "/resource",
                                   "duplicate resource \"" + definition.resource + "\" (also at line " +
                                       std::to_string(LineOf(PointerOfElement("/instruments", j) + "/resource")) +
                                       ")");
            }
        }
        instruments.push_back(std::move(definition));
    }
    return true;
}

// Stores the table index plus one, so "A24" at index 1 gives code 2. The comparison is exact and
// refuses "a24"; `space` is written only on a match.
bool Checker::Space(const Json& value, const std::string& pointer, int& space) {
    for (int i = 0; i < 3; ++i) {
        if (value.is_string() && value.get<std::string>() == kSpaceNames[i]) {
            space = i + 1;
            return true;
        }
    }
    return FailAtValue(pointer, "space must be \"A16\", \"A24\" or \"A32\", not " + value.dump());
}

// Optional keys that are absent leave the defaults of InstrumentDefinition: space A16, a time-out
// of 2000 ms, no vendor macro, and empty lists of registers and rules.
bool Checker::Instrument(const Json& value, const std::string& pointer, InstrumentDefinition& definition) {
    if (!Object(value, pointer, "an instrument", kInstrumentKeys) ||
        !Required(value, pointer, "resource", "an instrument")) {
        return false;
    }
    const Json& resource = value["resource"];
    // The type is tested first because get<std::string>() throws on a value that is not text.
    if (!resource.is_string() || resource.get<std::string>().empty() ||
        resource.get<std::string>().size() > kMaxNameLength) {
        // The fixed key names contain neither "~" nor "/", so they can be appended to a JSON
        // pointer without escaping.
        return FailAtValue(pointer + "/resource", "resource must be a VISA resource name such as \"VXI0::8::INSTR\" "
                                                  "(at most 100 characters)");
    }
    definition.resource = resource.get<std::string>();
    if (value.contains("space") && !Space(value["space"], pointer + "/space", definition.space)) {
        return false;
    }
    if (value.contains("timeoutMs")) {
        uint64_t timeout = 0;
        if (!Unsigned(value["timeoutMs"], pointer + "/timeoutMs", "timeoutMs", timeout)) {
            return false;
        }
        // The value is read into 64 bits so that an excess is seen before the narrowing:
        // 0x100000000 would otherwise become a time-out of 0. 0xFFFFFFFF itself passes.
        if (timeout > 0xFFFFFFFFu) {
            return FailAtValue(pointer + "/timeoutMs", "timeoutMs " + std::to_string(timeout) +
                                                           " is over 32 bits (0xFFFFFFFF waits for ever)");
        }
        definition.timeoutMs = static_cast<uint32_t>(timeout);
    }
    if (value.contains("vendorMacro")) {
        if (!value["vendorMacro"].is_boolean()) {
            return FailAtValue(pointer + "/vendorMacro", "vendorMacro must be true or false");
        }
        definition.vendorMacro = value["vendorMacro"].get<bool>();
    }
    // Runs before the rules are read, because RegisterNamed searches the finished register list.
    // The order of "rules" and "registers" in the file therefore does not matter.
    if (!RegisterList(value, pointer, definition)) {
        return false;
    }
    const Json* rules = nullptr;
    if (!OptionalList(value, pointer, "rules", rules)) {
        return false;
    }
    // `rules` is null when the key is absent, and the loop then does not run.
    for (size_t i = 0; rules != nullptr && i < rules->size(); ++i) {
        RuleDefinition rule;
        if (!Rule((*rules)[i], PointerOfElement(pointer + "/rules", i), definition, rule)) {
            return false;
        }
        definition.rules.push_back(rule);
    }
    return true;
}

bool Checker::RegisterList(const Json& object, const std::string& pointer, InstrumentDefinition& definition) {
    const Json* list = nullptr;
    if (!OptionalList(object, pointer, "registers", list)) {
        return false;
    }
    const std::string listPointer = pointer + "/registers";
    for (size_t i = 0; list != nullptr && i < list->size(); ++i) {
        const std::string regPointer = PointerOfElement(listPointer, i);
        RegisterDefinition reg;
        if (!Register((*list)[i], regPointer, reg)) {
            return false;
        }
        // The space is 1 to 3 here, from Space() or the default, so the index stays within both
        // tables. In A16 the address 0xFFFF passes and 0x10000 is refused.
        if (reg.address > kSpaceLimits[definition.space - 1]) {
            return FailAtValue(regPointer + "/address", "address " + HexText(reg.address) + " is outside the " +
                                                            kSpaceNames[definition.space - 1] + " space");
        }
        // Compares the new register with those already accepted. Names must be unique for
        // RegisterNamed to have one answer; case counts here, so "STATUS" and "Status" are two
        // registers.
        for (size_t j = 0; j < definition.registers.size(); ++j) {
            const std::string other = PointerOfElement(listPointer, j);
            if (definition.registers[j].name == reg.name) {
                return FailAtValue(regPointer + "/name", "duplicate register name \"" + reg.name +
                                                             "\" (also at line " +
                                                             std::to_string(LineOf(other + "/name")) + ")");
            }
            if (definition.registers[j].address == reg.address) {
                return FailAtValue(regPointer + "/address",
                                   "duplicate address " + HexText(reg.address) + ": register \"" +
                                       definition.registers[j].name + "\" has it (line " +
                                       std::to_string(LineOf(other + "/address")) + ")");
            }
        }
        // Rules store positions in this vector as trigger and target, so registers must not be
        // reordered or removed once rules have been read.
        definition.registers.push_back(std::move(reg));
    }
    return true;
}

// Name and width are settled before the values: Bits and the check of "reads" take their limit
// from the width and quote the name in their refusals.
bool Checker::Register(const Json& value, const std::string& pointer, RegisterDefinition& reg) {
    if (!Object(value, pointer, "a register", kRegisterKeys) || !Required(value, pointer, "name", "a register") ||
        !Required(value, pointer, "address", "a register") || !Required(value, pointer, "width", "a register")) {
        return false;
    }
    if (!value["name"].is_string() || value["name"].get<std::string>().empty() ||
        value["name"].get<std::string>().size() > kMaxNameLength) {
        return FailAtValue(pointer + "/name", "name must be a text such as \"STATUS\" (at most 100 characters)");
    }
    reg.name = value["name"].get<std::string>();
    if (!Unsigned(value["address"], pointer + "/address", "address", reg.address)) {
        return false;
    }
    const Json& width = value["width"];
    // The width must be a JSON number; the text "16" is refused, although the address may be given
    // as text.
    if (!width.is_number_unsigned() ||
        (width.get<uint64_t>() != 8 && width.get<uint64_t>() != 16 && width.get<uint64_t>() != 32)) {
        return FailAtValue(pointer + "/width", "width " + width.dump() + ": a register is 8, 16 or 32 bits wide");
    }
    reg.width = static_cast<int>(width.get<uint64_t>());
    if (!Bits(value, pointer, "reset", reg, reg.reset) || !Bits(value, pointer, "readOnly", reg, reg.readOnly) ||
        !Bits(value, pointer, "clearOnWrite", reg, reg.clearOnWrite)) {
        return false;
    }
    const Json* reads = nullptr;
    if (!OptionalList(value, pointer, "reads", reads)) {
        return false;
    }
    // An empty "reads" list ends the same as a missing one, with reg.reads empty.
    for (size_t i = 0; reads != nullptr && i < reads->size(); ++i) {
        const std::string element = PointerOfElement(pointer + "/reads", i);
        uint64_t raw = 0;
        if (!Unsigned((*reads)[i], element, "a value of reads", raw)) {
            return false;
        }
        // The same width test as in Bits, which looks a value up by key and so cannot serve list
        // elements. For an 8-bit register 0xFF passes and 0x100 is refused.
        if ((raw & ~static_cast<uint64_t>(WidthMask(reg.width))) != 0) {
            return FailAtValue(element, "a value of reads, " + HexText(raw) + ", is wider than the " +
                                            std::to_string(reg.width) + "-bit register \"" + reg.name + "\"");
        }
        reg.reads.push_back(static_cast<uint32_t>(raw));
    }
    return true;
}

// Turns the register name under `key` into its index in the instrument. Names must match exactly,
// and `index` is written only on a match. A value that is not text gets the same refusal as an
// unknown name.
bool Checker::RegisterNamed(const Json& object, const std::string& pointer, const char* key,
                            const InstrumentDefinition& definition, size_t& index) {
    const std::string member = PointerOfMember(pointer, key);
    // The callers have run Required for `key` first; [] on a const JSON object needs the key to
    // exist.
    const Json& name = object[key];
    if (name.is_string()) {
        for (size_t i = 0; i < definition.registers.size(); ++i) {
            if (definition.registers[i].name == name.get<std::string>()) {
                index = i;
                return true;
            }
        }
    }
    return FailAtValue(member, "the rule names register " + name.dump() + ", which this instrument does not have");
}

// Resolves the trigger first and the target second, because the bit values on each side are
// limited by the width of the register they belong to. The two may differ in width, and nothing
// here keeps a rule from naming the same register twice.
bool Checker::Rule(const Json& value, const std::string& pointer, InstrumentDefinition& definition, RuleDefinition& rule) {
    if (!Object(value, pointer, "a rule", kRuleKeys) || !Required(value, pointer, "when", "a rule") ||
        !Required(value, pointer, "then", "a rule")) {
        return false;
    }
    const Json& when = value["when"];
    const Json& then = value["then"];
    const std::string whenPointer = pointer + "/when";
    const std::string thenPointer = pointer + "/then";
    if (!Object(when, whenPointer, "a rule's \"when\"", kWhenKeys) ||
        !Required(when, whenPointer, "write", "a rule's \"when\"") ||
        !Required(when, whenPointer, "equals", "a rule's \"when\"") ||
        !RegisterNamed(when, whenPointer, "write", definition, rule.trigger)) {
        return false;
    }
    const RegisterDefinition& trigger = definition.registers[rule.trigger];
    // Set before Bits, which leaves it alone when "mask" is absent. The rule then compares the
    // whole register, with mask 0xFFFF for a 16-bit trigger.
    rule.mask = WidthMask(trigger.width);
    if (!Bits(when, whenPointer, "mask", trigger, rule.mask) || !Bits(when, whenPointer, "equals", trigger, rule.equals)) {
        return false;
    }
    // The masked value can never have a bit that the mask lacks. With mask 0x0F and equals 0x11
    // the bit 0x10 is left over, so the rule is refused.
    if ((rule.equals & ~rule.mask) != 0) {
        return FailAtValue(whenPointer + "/equals", "equals " + HexText(rule.equals) + " has bits outside mask " +
                                                        HexText(rule.mask) + ": the rule could never apply");
    }
    if (!Object(then, thenPointer, "a rule's \"then\"", kThenKeys) ||
        !Required(then, thenPointer, "register", "a rule's \"then\"") ||
        !RegisterNamed(then, thenPointer, "register", definition, rule.target)) {
        return false;
    }
    const RegisterDefinition& target = definition.registers[rule.target];
    // Either key may be missing and then changes no bits, since both fields start at 0.
    if (!Bits(then, thenPointer, "set", target, rule.set) || !Bits(then, thenPointer, "clear", target, rule.clear)) {
        return false;
    }
    // The field is 64 bits wide, so Unsigned fills it directly and no range test follows. Without
    // the key the delay stays 0.
    if (then.contains("afterUs") && !Unsigned(then["afterUs"], thenPointer + "/afterUs", "afterUs", rule.afterUs)) {
        return false;
    }
    return true;
}

// nlohmann's message without its own prefix and place: "syntax error while
// parsing value - invalid literal; last read: 'tru'".
std::string ParseErrorText(const nlohmann::json::parse_error& e) {
    const std::string what = e.what();
    const size_t column = what.find("column ");
    // The search starts at "column " so that it finds the colon that ends the place, not one
    // elsewhere in the text.
    const size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (colon != std::string::npos) {
        return what.substr(colon + 2);
    }
    // Without a column only the bracketed prefix is cut; without that prefix the text is returned
    // whole.
    const size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

}  // namespace

// Reports failure through `error` in the result, with `instruments` empty, for bad JSON, for text
// the position index refuses and for content that breaks the format.
InstrumentFile ParseInstrumentText(const std::string& text, const std::string& fileName) {
    InstrumentFile file;
    Json root;
    try {
        root = Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The byte count includes the character at which the parse failed.
        const size_t offset = e.byte == 0 ? 0 : e.byte - 1;
        // If e.byte is 5, the failing character is at offset 4; 0 is kept as 0, since subtracting
        // would wrap.
        const TextPlace place = PlaceOfOffset(text, offset);
        file.error = fileName + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) +
                     ": does not parse as JSON: " + ParseErrorText(e);
        return file;
    }
    JsonPositions positions;
    // Reached only with text that has already parsed as JSON. Checker needs this index before its
    // first check, because every refusal looks its place up there.
    if (!positions.Index(text)) {
        const TextPlace place = PlaceOfOffset(text, positions.problemOffset);
        file.error = fileName + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
                     positions.problem;
        return file;
    }
    Checker checker(fileName, positions);
    if (!checker.File(root, file.instruments)) {
        // Instruments accepted before the refusal are already in the list; dropping them keeps a
        // caller from using part of a file.
        file.instruments.clear();
        file.error = checker.error();
    }
    return file;
}

// `path` only opens the file, while messages carry `shownName`. A read failure has no place in the
// text, so its message has no line and column.
InstrumentFile ReadInstrumentFile(const std::wstring& path, const std::string& shownName) {
    std::string text;
    std::string error;
    if (!ReadTextFileAsUtf8(path, text, error)) {
        InstrumentFile file;
        file.error = shownName + ": " + error;
        return file;
    }
    return ParseInstrumentText(text, shownName);
}

// Messages show the narrow path as it was given; its wide form is used only to open the file.
InstrumentFile ReadInstrumentFile(const std::string& path) {
    return ReadInstrumentFile(WideFromAnsi(path), path);
}
