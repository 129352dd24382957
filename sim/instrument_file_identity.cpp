/*
 * Reads the identity members of one instrument's JSON object into an InstrumentIdentity, and
 * decides whether a given name means that instrument. Each optional member has a reader that
 * returns true and leaves its field untouched when the member is absent. A value that is not
 * allowed goes through Fail, which fills the refusal and gives false, so the first bad member ends
 * the reading. Matching ignores case and depends on the canonical name and alias that the reading
 * stored.
 */
#include "sim/instrument_file_identity.h"

#include <cctype>
#include <cstdio>

namespace {

using Json = nlohmann::ordered_json;

// The standard's attribute texts are copied into 256-byte buffers, terminator included.
constexpr size_t kMaxAttributeText = 255;
constexpr size_t kMaxAliasLength = 100;
constexpr uint64_t kMaxSlot = 255;

// The refusal keeps the key pointer itself, not a copy, so callers pass string literals. The
// constant false lets a reader refuse in one return statement.
bool Fail(IdentityRefusal& refusal, const char* key, const std::string& message) {
    refusal.key = key;
    refusal.message = message;
    return false;
}

// A member that is present with the value null still gives a pointer, so the readers refuse it for
// its type instead of taking it as absent.
const Json* MemberOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A JSON number, or a text of decimal or 0x hex digits.
bool UnsignedOf(const Json& value, uint64_t& out) {
    if (value.is_number_unsigned()) {
        out = value.get<uint64_t>();
        return true;
    }
    if (!value.is_string()) {
        return false;
    }
    const std::string& text = value.get_ref<const std::string&>();
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t first = hex ? 2 : 0;
    // Sixteen hex digits fill 64 bits exactly, and sixteen decimal digits stay below 10^16, so the
    // value cannot overflow. A bare "0x" does not count as hex, which needs more than two
    // characters, and is refused at its x.
    if (text.size() == first || text.size() - first > 16) {
        return false;
    }
    out = 0;
    for (size_t i = first; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c)) || (!hex && out > UINT64_MAX / 10 - 9)) {
            return false;
        }
        // For "0x0F1A" the value goes 0, 15, 241, 3866.
        out = out * (hex ? 16 : 10) + static_cast<uint64_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return true;
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

bool SixteenBits(const Json& instrument, const char* key, uint16_t& out, IdentityRefusal& refusal) {
    const Json* value = MemberOf(instrument, key);
    if (value == nullptr) {
        return true;
    }
    uint64_t number = 0;
    if (!UnsignedOf(*value, number)) {
        return Fail(refusal, key, std::string(key) + " must be a number or hex text such as \"0x0F1A\", not " +
                                      value->dump());
    }
    // This has to come before the cast, which would silently turn 0x10000 into 0.
    if (number > 0xFFFF) {
        return Fail(refusal, key, std::string(key) + " " + Hex(number) + " is over 16 bits (at most 0xFFFF)");
    }
    out = static_cast<uint16_t>(number);
    return true;
}

bool AttributeText(const Json& instrument, const char* key, std::string& out, IdentityRefusal& refusal) {
    const Json* value = MemberOf(instrument, key);
    if (value == nullptr) {
        return true;
    }
    if (!value->is_string()) {
        return Fail(refusal, key, std::string(key) + " must be a text, not " + value->dump());
    }
    const std::string& text = value->get_ref<const std::string&>();
    // The size is in bytes, so a letter that takes two bytes in UTF-8 counts twice.
    if (text.size() > kMaxAttributeText) {
        return Fail(refusal, key, std::string(key) + " is " + std::to_string(text.size()) +
                                      " bytes long: VISA hands it over in 256 bytes, so at most 255");
    }
    for (char c : text) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            return Fail(refusal, key, std::string(key) + " holds a control character");
        }
    }
    out = text;
    return true;
}

bool Alias(const Json& instrument, std::string& alias, IdentityRefusal& refusal) {
    const Json* value = MemberOf(instrument, "alias");
    if (value == nullptr) {
        return true;
    }
    const char* const kForm = "alias must be a name of 1 to 100 letters, digits and _-. such as \"DIGITIZER\"";
    if (!value->is_string()) {
        return Fail(refusal, "alias", kForm);
    }
    const std::string& text = value->get_ref<const std::string&>();
    if (text.empty() || text.size() > kMaxAliasLength) {
        return Fail(refusal, "alias", kForm);
    }
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
            return Fail(refusal, "alias", kForm);
        }
    }
    ResourceName parsed;
    // IdentityAnswersTo does not look at aliases once a name parses as a resource name, so an
    // alias of that form could never be reached.
    if (ParseResourceName(text, parsed)) {
        return Fail(refusal, "alias", "alias \"" + text + "\" is itself a resource name (" + parsed.canonical +
                                          "): an alias must not be one");
    }
    alias = text;
    return true;
}

bool Slot(const Json& instrument, int16_t& slot, IdentityRefusal& refusal) {
    const Json* value = MemberOf(instrument, "slot");
    if (value == nullptr) {
        return true;
    }
    // Only a JSON number is taken here, not digits in a text as SixteenBits allows; negative and
    // fractional numbers are not unsigned and are refused. The limit also lets the value fit
    // int16_t.
    if (!value->is_number_unsigned() || value->get<uint64_t>() > kMaxSlot) {
        return Fail(refusal, "slot", "slot must be a number from 0 to 255 (leave it out when unknown), not " +
                                         value->dump());
    }
    slot = static_cast<int16_t>(value->get<uint64_t>());
    return true;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // Equal sizes let the loop index both texts by the same i.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadInstrumentIdentity(const Json& instrument, const std::string& resource, InstrumentIdentity& identity,
                            IdentityRefusal& refusal) {
    // A resource that is no VISA resource name ("R" in a quick test) is
    // kept as written: it opens by that text, in any case, and answers no
    // attribute of an interface.
    ResourceName& name = identity.name;
    if (!ParseResourceName(resource, name)) {
        // Starting from a fresh ResourceName drops anything the failed parse may have written.
        name = ResourceName();
        name.resourceClass = "INSTR";
        name.canonical = resource;
    }
    // The chain stops at the first refusal, so the refusal describes one member, and identity may
    // already hold the values read before it.
    return Alias(instrument, identity.alias, refusal) && SixteenBits(instrument, "manfId", identity.manfId, refusal) &&
           SixteenBits(instrument, "modelCode", identity.modelCode, refusal) &&
           AttributeText(instrument, "manfName", identity.manfName, refusal) &&
           AttributeText(instrument, "modelName", identity.modelName, refusal) && Slot(instrument, identity.slot, refusal);
}

bool IdentityAnswersTo(const InstrumentIdentity& identity, const std::string& name, const ResourceName* parsed) {
    // Comparing canonical forms lets different spellings of one resource name match.
    if (parsed != nullptr) {
        return SameIgnoringCase(parsed->canonical, identity.name.canonical);
    }
    // The text comparison is for resources kept as written, whose interface type is 0. The check
    // for an empty alias keeps an instrument without one from answering to an empty name.
    return (identity.name.interfaceType == 0 && SameIgnoringCase(identity.name.canonical, name)) ||
           (!identity.alias.empty() && SameIgnoringCase(identity.alias, name));
}
