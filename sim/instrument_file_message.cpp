/*
 * Turns the message keys of one instrument in a JSON document into a MessageDefinition, and splits
 * a resource name into its address fields. ReadMessageKeys first holds the instrument's top-level
 * keys against its kind, then hands the object to a MessageReader, which reads one section after
 * another. Each value travels as a Spot, so that any check can say where in the text it failed.
 * The first failure fills the shared refusal, and its false ends every reader above it. The
 * queries seen so far are shared by all sections, so one reader must serve exactly one instrument.
 */
#include "sim/instrument_file_message.h"

#include <cmath>
#include <cstdlib>
#include <vector>
#include <unordered_map>

#include "sim/instrument_definition.h"
#include "sim/message_model.h"

// ReadMessageKeys takes these as the mark of a message-based instrument. A key added here must
// also be read in MessageReader::Instrument, or it would be accepted and then have no effect.
const char* const kMessageInstrumentKeys[6] = {"termination", "dialogues", "properties", "errors", "reads", "blocks"};

namespace {

using Json = nlohmann::ordered_json;

// Object refuses whatever key is not in these lists, and names the list in its message, so a new
// key needs its entry here as well as the code that reads it. "description" is accepted where
// listed but its value is not read.
const char* const kTerminationKeys[] = {"read", "write"};
const char* const kDialogueKeys[] = {"q", "r", "delayUs", "reset", "srqAfterUs", "description"};
const char* const kPropertyKeys[] = {"name", "type", "default", "min", "max", "choices", "get", "set", "description"};
const char* const kErrorKeys[] = {"query", "none", "command", "range", "queueLength"};
const char* const kBlockKeys[] = {"q", "width", "byteOrder", "data", "description"};

// A queue longer than this is no instrument's; the bound keeps a typing
// error from holding memory.
constexpr uint64_t kMaxQueueLength = 1000;
// Replies and commands of more than this are no text of a file.
constexpr size_t kMaxTextLength = 65536;

// A value of the document with its number in the positions' index.
struct Spot {
    // Null when the key was absent; it points into the document and owns nothing, so the document
    // must outlive the Spot.
    const Json* json;
    // Without meaning while json is null: test json first.
    JsonNode node;
};

// Holds what must be unique within one instrument, next to the refusal it reports through. A
// second instrument read with the same object would clash with the queries and property names of
// the first.
class MessageReader {
public:
    MessageReader(const JsonPositions& positions, MessageFileRefusal& refusal)
        : positions_(positions), refusal_(refusal) {}

    bool Instrument(const Spot& instrument, MessageDefinition& message);

private:
    // The result is false in every case, so a check can record its refusal and leave in one
    // "return Fail(...)". Only the node of `at` is used; atKey makes the refusal concern the
    // member's key instead of its value.
    bool Fail(const Spot& at, const std::string& message, bool atKey = false) {
        refusal_.node = at.node;
        refusal_.atKey = atKey;
        refusal_.message = message;
        return false;
    }
    Spot Member(const Spot& object, const char* key) const;
    template <typename Each>
    bool Elements(const Spot& list, Each&& each) const;
    template <size_t N>
    bool Object(const Spot& value, const char* what, const char* const (&keys)[N]);
    bool List(const Spot& value, const char* key);
    bool Text(const Spot& object, const char* key, const char* what, std::string& out, bool required);
    bool Microseconds(const Spot& object, const char* key, uint64_t& out, bool& present);
    bool Query(const Spot& at, const std::string& query);

    bool Termination(const Spot& value, MessageDefinition& message);
    bool Dialogue(const Spot& value, DialogueDefinition& dialogue);
    bool Property(const Spot& value, PropertyDefinition& property);
    bool PropertyLimits(const Spot& value, PropertyDefinition& property);
    bool PropertySetter(const Spot& value, PropertyDefinition& property);
    bool Errors(const Spot& value, ErrorQueueDefinition& errors);
    bool Block(const Spot& value, BlockDefinition& block);

    const JsonPositions& positions_;
    MessageFileRefusal& refusal_;
    // Every query of the instrument so far, folded as matching folds it,
    // and where it stands: a query answers one way only.
    std::unordered_map<std::string, JsonNode> queries_;
    // Property names so far, compared exactly as spelled, unlike the folded queries, with the node
    // of each for the duplicate message.
    std::unordered_map<std::string, JsonNode> names_;
};

// The JSON value does not know its place in the text, so the number of members passed on the way
// is used to find the node: a key that stands third has ordinal 2. This holds because ordered_json
// keeps the members in the order of the document.
Spot MessageReader::Member(const Spot& object, const char* key) const {
    size_t ordinal = 0;
    for (const auto& member : object.json->items()) {
        if (member.key() == key) {
            return {&member.value(), positions_.Child(object.node, ordinal)};
        }
        ++ordinal;
    }
    // Node 0 only fills the field; the null json is what tells callers that the key is absent.
    return {nullptr, 0};
}

// Walks the JSON list and the position index in step, giving `each` an element together with its
// node. It stops at the first false, by which time `each` has already filled the refusal.
template <typename Each>
bool MessageReader::Elements(const Spot& list, Each&& each) const {
    JsonNode node = positions_.FirstChild(list.node);
    for (const Json& element : *list.json) {
        if (!each(Spot{&element, node})) {
            return false;
        }
        // Must follow every element, or all later refusals would point at the wrong value.
        node = positions_.NextSibling(node);
    }
    return true;
}

// Checks the shape and the key names, not the values. The readers call it first, since Member
// iterates over the members and expects an object.
template <size_t N>
bool MessageReader::Object(const Spot& value, const char* what, const char* const (&keys)[N]) {
    if (!value.json->is_object()) {
        return Fail(value, std::string(what) + " must be an object {...}");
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
            // The node is that of the unknown member, while value.json merely fills the Spot: Fail
            // looks at the node alone.
            return Fail(Spot{value.json, node},
                        "unknown key \"" + member.key() + "\" in " + what + " (known: " + list + ")", true);
        }
        node = positions_.NextSibling(node);
    }
    return true;
}

bool MessageReader::List(const Spot& value, const char* key) {
    if (!value.json->is_array()) {
        return Fail(value, std::string("\"") + key + "\" must be a list [...]");
    }
    return true;
}

// An optional key that is absent succeeds and leaves `out` as it was, which is how defaults set
// before the call survive. A key that is present must hold a text even when it is optional.
bool MessageReader::Text(const Spot& object, const char* key, const char* what, std::string& out, bool required) {
    const Spot member = Member(object, key);
    if (member.json == nullptr) {
        // A missing key has no place of its own, so the refusal points at the object that lacks
        // it.
        return !required || Fail(object, std::string(what) + " needs \"" + key + "\"");
    }
    // The type test must come first, because get_ref throws on a value of another type. The size
    // counts bytes, not characters: 65536 is taken, 65537 is not. The message spells the limit
    // out, so it changes together with kMaxTextLength.
    if (!member.json->is_string() || member.json->get_ref<const std::string&>().size() > kMaxTextLength) {
        return Fail(member, std::string(key) + " must be a text (at most 65536 bytes), not " + member.json->dump());
    }
    out = member.json->get<std::string>();
    return true;
}

// `present` tells an absent key from one that holds 0, since `out` is left alone when the key is
// missing.
bool MessageReader::Microseconds(const Spot& object, const char* key, uint64_t& out, bool& present) {
    const Spot member = Member(object, key);
    present = member.json != nullptr;
    if (!present) {
        return true;
    }
    // The parser stores only whole numbers without a minus sign as unsigned, so -1, 5.0 and 1e3
    // are all refused here.
    if (!member.json->is_number_unsigned()) {
        return Fail(member, std::string(key) + " must be a whole number of microseconds, not " + member.json->dump());
    }
    out = member.json->get<uint64_t>();
    if (out > kMaxAfterUs) {
        return Fail(member, std::string(key) + " " + std::to_string(out) + " is over one day (" +
                                std::to_string(kMaxAfterUs) + " us)");
    }
    return true;
}

// Two dialogues, properties, blocks or the error query with one query
// would leave one of them never answered.
bool MessageReader::Query(const Spot& at, const std::string& query) {
    const std::string folded = FoldCommand(query);
    if (folded.empty()) {
        return Fail(at, "a query must hold more than blanks");
    }
    // emplace leaves an existing entry alone and returns it, so on a clash taken.first still leads
    // to the earlier query, whose line goes into the message.
    const auto taken = queries_.emplace(folded, at.node);
    if (!taken.second) {
        return Fail(at, "duplicate query \"" + query + "\" (also at line " +
                            std::to_string(positions_.ValueAt(taken.first->second).line) + ")");
    }
    return true;
}

// The sections are read in this fixed order, not in that of the file. The error query is therefore
// claimed first: a dialogue with the same query is the one refused, even if it stands above
// "errors" in the text. Each list element is built in a local and appended only when it is
// complete, but after a failure `message` still holds the sections and elements read before it.
bool MessageReader::Instrument(const Spot& instrument, MessageDefinition& message) {
    const Spot termination = Member(instrument, "termination");
    if (termination.json != nullptr && !Termination(termination, message)) {
        return false;
    }
    const Spot errors = Member(instrument, "errors");
    if (errors.json != nullptr && !Errors(errors, message.errors)) {
        return false;
    }
    const Spot dialogues = Member(instrument, "dialogues");
    if (dialogues.json != nullptr &&
        (!List(dialogues, "dialogues") || !Elements(dialogues, [&](const Spot& element) {
            DialogueDefinition dialogue;
            if (!Dialogue(element, dialogue)) {
                return false;
            }
            message.dialogues.push_back(std::move(dialogue));
            return true;
        }))) {
        return false;
    }
    const Spot properties = Member(instrument, "properties");
    if (properties.json != nullptr &&
        (!List(properties, "properties") || !Elements(properties, [&](const Spot& element) {
            PropertyDefinition property;
            if (!Property(element, property)) {
                return false;
            }
            message.properties.push_back(std::move(property));
            return true;
        }))) {
        return false;
    }
    const Spot reads = Member(instrument, "reads");
    // These are plain texts, not queries: they do not go through Query, so an empty or repeated
    // one is accepted.
    if (reads.json != nullptr && (!List(reads, "reads") || !Elements(reads, [&](const Spot& element) {
            if (!element.json->is_string() || element.json->get_ref<const std::string&>().size() > kMaxTextLength) {
                return Fail(element, "a value of reads must be a text (at most 65536 bytes), not " +
                                         element.json->dump());
            }
            message.reads.push_back(element.json->get<std::string>());
            return true;
        }))) {
        return false;
    }
    const Spot blocks = Member(instrument, "blocks");
    return blocks.json == nullptr || (List(blocks, "blocks") && Elements(blocks, [&](const Spot& element) {
                                          BlockDefinition block;
                                          if (!Block(element, block)) {
                                              return false;
                                          }
                                          message.blocks.push_back(std::move(block));
                                          return true;
                                      }));
}

bool MessageReader::Termination(const Spot& value, MessageDefinition& message) {
    return Object(value, "\"termination\"", kTerminationKeys) &&
           Text(value, "read", "\"termination\"", message.readTermination, false) &&
           Text(value, "write", "\"termination\"", message.writeTermination, false);
}

bool MessageReader::Dialogue(const Spot& value, DialogueDefinition& dialogue) {
    // Text has required "q" by the time Query runs, so the Member lookup there cannot come back
    // null.
    if (!Object(value, "a dialogue", kDialogueKeys) || !Text(value, "q", "a dialogue", dialogue.query, true) ||
        !Query(Member(value, "q"), dialogue.query)) {
        return false;
    }
    // Presence is kept apart from the text: "r": "" is an answer that is empty, while a dialogue
    // without "r" does not answer.
    dialogue.answers = Member(value, "r").json != nullptr;
    if (!Text(value, "r", "a dialogue", dialogue.reply, false)) {
        return false;
    }
    bool present = false;
    // For delayUs the presence is dropped and an absent key keeps the default. For srqAfterUs it
    // is the switch itself, so "srqAfterUs": 0 still requests service, with no delay.
    if (!Microseconds(value, "delayUs", dialogue.delayUs, present) ||
        !Microseconds(value, "srqAfterUs", dialogue.serviceRequestAfterUs, dialogue.requestsService)) {
        return false;
    }
    const Spot reset = Member(value, "reset");
    if (reset.json != nullptr) {
        if (!reset.json->is_boolean()) {
            return Fail(reset, "reset must be true or false");
        }
        dialogue.reset = reset.json->get<bool>();
    }
    return true;
}

bool MessageReader::Errors(const Spot& value, ErrorQueueDefinition& errors) {
    if (!Object(value, "\"errors\"", kErrorKeys)) {
        return false;
    }
    // The object alone turns the queue on; each key within it may be left out.
    errors.present = true;
    // The query is claimed even when the file does not give one: then it is the text `errors`
    // already held, and a clash is reported at the whole "errors" object for want of a better
    // place. Text must run before Query so that the file's own query is the one claimed.
    if (!Text(value, "query", "\"errors\"", errors.query, false) || !Query(Member(value, "query").json != nullptr
                                                                                ? Member(value, "query")
                                                                                : value,
                                                                            errors.query) ||
        !Text(value, "none", "\"errors\"", errors.none, false) ||
        !Text(value, "command", "\"errors\"", errors.command, false) ||
        !Text(value, "range", "\"errors\"", errors.range, false)) {
        return false;
    }
    const Spot length = Member(value, "queueLength");
    if (length.json != nullptr) {
        // The type is tested before get, and the bounds are inclusive: 1 and 1000 pass, 0 and 1001
        // do not. The message repeats kMaxQueueLength as a number.
        if (!length.json->is_number_unsigned() || length.json->get<uint64_t>() < 1 ||
            length.json->get<uint64_t>() > kMaxQueueLength) {
            return Fail(length, "queueLength must be a whole number from 1 to 1000, not " + length.json->dump());
        }
        errors.queueLength = static_cast<size_t>(length.json->get<uint64_t>());
    }
    return true;
}

// The value of a property's "default", "min" or "max" as text, in the form a
// command would carry it.
bool ValueText(const Json& value, std::string& text) {
    // A string is passed on whatever it holds; whether the property may have one is for Property
    // to decide.
    if (value.is_string()) {
        text = value.get<std::string>();
        return true;
    }
    // True for signed and unsigned numbers alike, and dump writes them as plain decimal digits.
    if (value.is_number_integer()) {
        text = value.dump();
        return true;
    }
    if (value.is_number_float()) {
        text = ShortestReal(value.get<double>());
        return true;
    }
    // Booleans, null, lists and objects have no text form here.
    return false;
}

// The order matters: the type decides which limits are allowed, and the default comes last because
// it is checked against the type, the limits and the choices already stored in `property`.
bool MessageReader::Property(const Spot& value, PropertyDefinition& property) {
    if (!Object(value, "a property", kPropertyKeys) || !Text(value, "name", "a property", property.name, true)) {
        return false;
    }
    const Spot name = Member(value, "name");
    if (property.name.empty()) {
        return Fail(name, "a property's name must not be empty");
    }
    const auto named = names_.emplace(property.name, name.node);
    if (!named.second) {
        return Fail(name, "duplicate property \"" + property.name + "\" (also at line " +
                              std::to_string(positions_.ValueAt(named.first->second).line) + ")");
    }
    std::string type;
    if (!Text(value, "type", "a property", type, true)) {
        return false;
    }
    const Spot typeSpot = Member(value, "type");
    if (type == "float") {
        property.type = PropertyType::Float;
    } else if (type == "int") {
        property.type = PropertyType::Int;
    } else if (type == "text") {
        property.type = PropertyType::Text;
    } else if (type == "choice") {
        property.type = PropertyType::Choice;
    } else {
        return Fail(typeSpot, "type must be \"float\", \"int\", \"text\" or \"choice\", not \"" + type + "\"");
    }
    // Both need property.name and property.type settled; PropertyLimits must also be done before
    // the default is judged.
    if (!PropertyLimits(value, property) || !PropertySetter(value, property)) {
        return false;
    }
    // An empty "get" counts as none and is not claimed as a query, which Query would refuse as
    // blank.
    if (!Text(value, "get", "a property", property.get, false) ||
        (!property.get.empty() && !Query(Member(value, "get"), property.get))) {
        return false;
    }
    const Spot defaultValue = Member(value, "default");
    if (defaultValue.json == nullptr) {
        return Fail(value, "a property needs \"default\"");
    }
    std::string text;
    const bool textual = property.type == PropertyType::Text || property.type == PropertyType::Choice;
    // The JSON type must agree with the property's: for an int property "5" in quotes is refused
    // although its text would do, and for a text property a bare 5 is refused. A 2.5 for an int
    // property gets past this test and is left to AcceptPropertyValue.
    if (!ValueText(*defaultValue.json, text) || textual != defaultValue.json->is_string()) {
        return Fail(defaultValue, "default " + defaultValue.json->dump() + " is not a value of a " + type + " property");
    }
    if (!AcceptPropertyValue(property, text, property.defaultValue)) {
        return Fail(defaultValue, "default " + defaultValue.json->dump() + " is outside its own range");
    }
    return true;
}

// Reads "min", "max" and "choices", refusing those that do not belong to the type, so that a limit
// is not silently without effect.
bool MessageReader::PropertyLimits(const Spot& value, PropertyDefinition& property) {
    const bool numeric = property.type == PropertyType::Float || property.type == PropertyType::Int;
    const char* const limits[] = {"min", "max"};
    for (const char* key : limits) {
        const Spot limit = Member(value, key);
        if (limit.json == nullptr) {
            continue;
        }
        if (!numeric) {
            return Fail(limit, std::string(key) + " is for a float or int property only");
        }
        if (!limit.json->is_number()) {
            return Fail(limit, std::string(key) + " must be a number, not " + limit.json->dump());
        }
        // Compares pointers, not text. It works because `key` is itself taken from `limits`, so it
        // equals limits[0] only in the first round.
        const bool isMin = key == limits[0];
        (isMin ? property.hasMin : property.hasMax) = true;
        (isMin ? property.min : property.max) = limit.json->get<double>();
    }
    // Equal limits pass: min 5 with max 5 leaves the single value 5.
    if (property.hasMin && property.hasMax && property.min > property.max) {
        return Fail(Member(value, "min"), "min is above max: no value would be taken");
    }
    const Spot choices = Member(value, "choices");
    if (choices.json == nullptr) {
        // Only a choice property has to have the key; for the other types its absence is the
        // normal case.
        return property.type != PropertyType::Choice || Fail(value, "a choice property needs \"choices\"");
    }
    if (property.type != PropertyType::Choice) {
        return Fail(choices, "choices are for a choice property only");
    }
    if (!List(choices, "choices") || choices.json->empty()) {
        // When it is not a list, List has already written the refusal, and a second Fail would
        // replace it. Only the empty list still needs a message.
        return choices.json->is_array() ? Fail(choices, "choices must list at least one text") : false;
    }
    return Elements(choices, [&](const Spot& element) {
        if (!element.json->is_string() || element.json->get_ref<const std::string&>().empty()) {
            return Fail(element, "a choice must be a text that is not empty, not " + element.json->dump());
        }
        property.choices.push_back(element.json->get<std::string>());
        return true;
    });
}

// "VOLT {}": the command around its one "{}", which stands for the value.
bool MessageReader::PropertySetter(const Spot& value, PropertyDefinition& property) {
    std::string setter;
    if (!Text(value, "set", "a property", setter, false)) {
        return false;
    }
    const Spot set = Member(value, "set");
    // Without "set" the property stays as it was, not settable. An empty text is different: it
    // reaches the search below and is refused for having no "{}".
    if (set.json == nullptr) {
        return true;
    }
    // In "VOLT {} V" the braces stand at 5, so setBefore becomes "VOLT " and setAfter " V". In
    // "VOLT {}" the rest starts at 7, the very end, where substr gives an empty text.
    const size_t at = setter.find("{}");
    if (at == std::string::npos) {
        return Fail(set, "set \"" + setter + "\" has no \"{}\" for the value");
    }
    if (setter.find("{}", at + 2) != std::string::npos) {
        return Fail(set, "set \"" + setter + "\" has \"{}\" twice: it takes one value");
    }
    property.setBefore = setter.substr(0, at);
    property.setAfter = setter.substr(at + 2);
    // Tested on the folded text, so blanks alone before the value do not count as a command: "{}
    // V" is refused.
    if (FoldCommand(property.setBefore).empty()) {
        return Fail(set, "set \"" + setter + "\" must begin with a command before its \"{}\"");
    }
    property.settable = true;
    return true;
}

bool MessageReader::Block(const Spot& value, BlockDefinition& block) {
    if (!Object(value, "a block", kBlockKeys) || !Text(value, "q", "a block", block.query, true) ||
        !Query(Member(value, "q"), block.query)) {
        return false;
    }
    // Without the key, the width that BlockDefinition starts with applies, and the range below is
    // worked out from it.
    const Spot width = Member(value, "width");
    if (width.json != nullptr) {
        // Being unsigned is tested first, so a text or a negative number is refused before get is
        // tried on it.
        const bool known = width.json->is_number_unsigned() &&
                           (width.json->get<uint64_t>() == 8 || width.json->get<uint64_t>() == 16 ||
                            width.json->get<uint64_t>() == 32);
        if (!known) {
            return Fail(width, "width " + width.json->dump() + ": a block's values are 8, 16 or 32 bits wide");
        }
        block.width = static_cast<int>(width.json->get<uint64_t>());
    }
    // The default for an absent key. Any other text can only come from the file, so the refusal
    // below finds its member.
    std::string order = "big";
    if (!Text(value, "byteOrder", "a block", order, false)) {
        return false;
    }
    if (order != "big" && order != "little") {
        return Fail(Member(value, "byteOrder"), "byteOrder must be \"big\" or \"little\", not \"" + order + "\"");
    }
    block.bigEndian = order == "big";
    const Spot data = Member(value, "data");
    if (data.json == nullptr) {
        return Fail(value, "a block needs \"data\"");
    }
    if (!List(data, "data")) {
        return false;
    }
    // A value fits when its width holds it, signed or not.
    const int64_t low = -(int64_t{1} << (block.width - 1));
    // Width 8 gives -128 to 255 and width 16 gives -32768 to 65535, so both -1 and 255 fit 8 bits.
    // The shifts are made in 64 bits because at width 32 a shift by the full width would overflow
    // a 32-bit int.
    const int64_t high = static_cast<int64_t>((uint64_t{1} << block.width) - 1);
    block.data.reserve(data.json->size());
    return Elements(data, [&](const Spot& element) {
        const bool whole = element.json->is_number_integer();
        // An unsigned value is compared as unsigned: 18446744073709551615 turned into int64_t
        // would be -1 and seem to fit. The signed branch sees only negative numbers from the
        // parser, so the lower bound is enough there.
        const bool fits = whole && (element.json->is_number_unsigned()
                                        ? element.json->get<uint64_t>() <= static_cast<uint64_t>(high)
                                        : element.json->get<int64_t>() >= low);
        if (!fits) {
            return Fail(element, "a value of data, " + element.json->dump() + ", does not fit the block's " +
                                     std::to_string(block.width) + " bits");
        }
        // The range test has kept the value at or below 4294967295, so the conversion to int64_t
        // does not change it.
        block.data.push_back(element.json->is_number_unsigned() ? static_cast<int64_t>(element.json->get<uint64_t>())
                                                                 : element.json->get<int64_t>());
        return true;
    });
}

}  // namespace

// The interface alone does not settle it, the class counts too: a TCPIP "SOCKET" talks in
// messages, while a class other than "INSTR" on GPIB, USB or ASRL does not.
bool IsMessageResource(const ResourceName& name) {
    switch (name.interfaceType) {
    case kInterfaceGpib:
    case kInterfaceAsrl:
    case kInterfaceUsb:
        return name.resourceClass == "INSTR";
    case kInterfaceTcpip:
        return name.resourceClass == "INSTR" || name.resourceClass == "SOCKET";
    default:
        return false;
    }
}

// The fields of a canonical name between its board and its class.
MessageAddress AddressOf(const ResourceName& name) {
    // Cut at each "::", the last field being the class: "GPIB0::5::INSTR" gives three fields,
    // "GPIB0::5::2::INSTR" four. A text without "::" still gives one field.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = name.canonical.find("::", start);
        fields.push_back(name.canonical.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            break;
        }
        start = at + 2;
    }
    MessageAddress address;
    // The number of fields tells whether there is a secondary address: with three, fields[2] is
    // the class and must not be read as a number. Names too short for their interface, and those
    // of USB and ASRL, leave the address at its defaults.
    if (name.interfaceType == kInterfaceGpib && fields.size() >= 3) {
        address.primary = static_cast<uint16_t>(std::strtoul(fields[1].c_str(), nullptr, 10));
        if (fields.size() >= 4) {
            address.secondary = static_cast<uint16_t>(std::strtoul(fields[2].c_str(), nullptr, 10));
        }
    } else if (name.interfaceType == kInterfaceTcpip && fields.size() >= 4) {
        address.host = fields[1];
        // The third field means a port for a socket and a device name otherwise:
        // "TCPIP0::scope::5025::SOCKET" gives port 5025, "TCPIP0::scope::inst0::INSTR" gives
        // device "inst0".
        if (name.resourceClass == "SOCKET") {
            address.port = static_cast<uint16_t>(std::strtoul(fields[2].c_str(), nullptr, 10));
        } else {
            address.device = fields[2];
        }
    }
    return address;
}

// Checks that the top-level keys suit the kind of instrument before anything is read, so a key of
// the wrong kind is reported ahead of errors inside the sections, and `message` is then still
// untouched.
bool ReadMessageKeys(const Json& instrument, JsonNode node, const JsonPositions& positions, bool messageBased,
                     MessageDefinition& message, MessageFileRefusal& refusal) {
    MessageReader reader(positions, refusal);
    const Spot object{&instrument, node};
    size_t ordinal = 0;
    for (const auto& member : instrument.items()) {
        // The ordinal must advance for every member, including those of no interest here, to stay
        // in step with the index.
        const Spot at{&member.value(), positions.Child(node, ordinal++)};
        bool messageKey = false;
        for (const char* key : kMessageInstrumentKeys) {
            messageKey = messageKey || member.key() == key;
        }
        // A key that is in neither group, such as "name", passes without a word: this function
        // judges only the two groups.
        const bool registerKey = member.key() == "registers" || member.key() == "rules" || member.key() == "space" ||
                                 member.key() == "vendorMacro";
        if (messageKey && !messageBased) {
            // Filled in the order node, atKey, message, with the key itself as the place, because
            // the fault is the key's presence and not its value.
            refusal = {at.node, true,
                       "\"" + member.key() + "\" is for a message-based instrument (GPIB, TCPIP, USB or ASRL)"};
            return false;
        }
        if (registerKey && messageBased) {
            refusal = {at.node, true,
                       "\"" + member.key() + "\" is for a register-based instrument: a GPIB, TCPIP, USB or ASRL "
                                             "instrument talks in messages"};
            return false;
        }
    }
    // A register-based instrument that has come this far has none of the message keys, so it
    // succeeds with `message` unchanged.
    return !messageBased || reader.Instrument(object, message);
}
