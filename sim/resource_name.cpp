#include "sim/resource_name.h"

#include <cctype>
#include <vector>

namespace {

// The interfaces by the prefix of the name's first field, longer prefixes
// first where one begins another.
struct InterfaceRow {
    const char* prefix;
    ResourceInterface type;
};
const InterfaceRow kInterfaces[] = {
    {"GPIB-VXI", kInterfaceGpibVxi}, {"GPIB", kInterfaceGpib}, {"VXI", kInterfaceVxi},    {"PXI", kInterfacePxi},
    {"ASRL", kInterfaceAsrl},        {"TCPIP", kInterfaceTcpip}, {"USB", kInterfaceUsb},
};

// The classes a name may end with; without one it is INSTR.
const char* const kClasses[] = {"INSTR", "MEMACC", "BACKPLANE", "SERVANT", "INTFC", "SOCKET", "RAW"};

std::string Upper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// A decimal number of at most `max`, or with `hexAllowed` also 0x and hex digits.
bool Number(const std::string& text, unsigned long max, unsigned long& value, bool hexAllowed = false) {
    size_t i = 0;
    int base = 10;
    if (hexAllowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) {
        return false;
    }
    value = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(base == 16 ? std::isxdigit(c) : std::isdigit(c))) {
            return false;
        }
        const unsigned long digit = std::isdigit(c) ? c - '0' : static_cast<unsigned long>(std::tolower(c) - 'a' + 10);
        value = value * static_cast<unsigned long>(base) + digit;
        if (value > max) {
            return false;
        }
    }
    return true;
}

bool DecimalField(const std::string& text, unsigned long max, std::string& canonical, unsigned long& value) {
    if (!Number(text, max, value)) {
        return false;
    }
    canonical = std::to_string(value);
    return true;
}

// A host name or address, a device name, a serial number: printable, no blanks.
bool Word(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isgraph(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t colons = text.find("::", start);
        fields.push_back(text.substr(start, colons == std::string::npos ? std::string::npos : colons - start));
        if (colons == std::string::npos) {
            return fields;
        }
        start = colons + 2;
    }
}

// PXI's device field: "device", "bus-device" or "bus-device.function".
bool PxiDevice(const std::string& text, std::string& canonical) {
    const size_t dash = text.find('-');
    const size_t dot = text.find('.');
    unsigned long bus = 0;
    unsigned long device = 0;
    unsigned long function = 0;
    if (dash == std::string::npos) {
        return dot == std::string::npos && DecimalField(text, 31, canonical, device);
    }
    const std::string deviceText = text.substr(dash + 1, dot == std::string::npos ? std::string::npos : dot - dash - 1);
    if (!Number(text.substr(0, dash), 255, bus) || !Number(deviceText, 31, device) ||
        (dot != std::string::npos && (dot < dash || !Number(text.substr(dot + 1), 7, function)))) {
        return false;
    }
    canonical = std::to_string(bus) + "-" + std::to_string(device);
    if (dot != std::string::npos) {
        canonical += "." + std::to_string(function);
    }
    return true;
}

// The fields between the board and the class, by interface and class; each
// one checked and written in its canonical form. False when they do not fit.
bool MiddleFields(ResourceName& name, std::vector<std::string>& middle) {
    const std::string& rc = name.resourceClass;
    const size_t n = middle.size();
    unsigned long value = 0;
    switch (name.interfaceType) {
    case kInterfaceVxi:
    case kInterfaceGpibVxi:
        if (rc == "INSTR") {
            if (n != 1 || !DecimalField(middle[0], 255, middle[0], value)) {
                return false;
            }
            name.logicalAddress = static_cast<int>(value);
            return true;
        }
        if (rc == "BACKPLANE") {
            return n == 0 || (n == 1 && DecimalField(middle[0], 255, middle[0], value));
        }
        return n == 0 && (rc == "MEMACC" || (rc == "SERVANT" && name.interfaceType == kInterfaceVxi));
    case kInterfaceGpib:
        if (rc == "INSTR") {
            return (n == 1 || n == 2) && DecimalField(middle[0], 30, middle[0], value) &&
                   (n == 1 || DecimalField(middle[1], 30, middle[1], value));
        }
        return n == 0 && (rc == "INTFC" || rc == "SERVANT");
    case kInterfacePxi:
        if (rc == "INSTR") {
            return (n == 1 && PxiDevice(middle[0], middle[0])) ||
                   (n == 2 && DecimalField(middle[0], 31, middle[0], value) &&
                    DecimalField(middle[1], 7, middle[1], value));
        }
        return n == 0 && rc == "MEMACC";
    case kInterfaceAsrl:
        return n == 0 && rc == "INSTR";
    case kInterfaceTcpip:
        if (rc == "INSTR") {
            if (n == 1 && Word(middle[0])) {
                middle.push_back("inst0");  // the standard's default device name
                return true;
            }
            return n == 2 && Word(middle[0]) && Word(middle[1]);
        }
        if (rc == "SOCKET") {
            return n == 2 && Word(middle[0]) && DecimalField(middle[1], 65535, middle[1], value);
        }
        return false;
    case kInterfaceUsb:
        if (rc != "INSTR" && rc != "RAW") {
            return false;
        }
        if ((n != 3 && n != 4) || !Number(middle[0], 0xFFFF, value, true) || !Number(middle[1], 0xFFFF, value, true) ||
            !Word(middle[2]) || (n == 4 && !DecimalField(middle[3], 255, middle[3], value))) {
            return false;
        }
        middle[0] = Upper(middle[0]);
        middle[1] = Upper(middle[1]);
        return true;
    default:
        return false;
    }
}

}  // namespace

bool ParseResourceName(const std::string& text, ResourceName& name) {
    name = ResourceName();
    std::vector<std::string> fields = Fields(text);
    const InterfaceRow* row = nullptr;
    for (const InterfaceRow& candidate : kInterfaces) {
        if (StartsWithIgnoringCase(fields[0], candidate.prefix)) {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr) {
        return false;
    }
    const std::string board = fields[0].substr(std::string(row->prefix).size());
    unsigned long number = 0;
    if (!board.empty() && !Number(board, 0xFFFF, number)) {
        return false;
    }
    name.interfaceType = row->type;
    name.interfaceNumber = static_cast<uint16_t>(number);
    name.resourceClass = "INSTR";
    std::vector<std::string> middle(fields.begin() + 1, fields.end());
    if (!middle.empty()) {
        const std::string last = Upper(middle.back());
        for (const char* known : kClasses) {
            if (last == known) {
                name.resourceClass = known;
                middle.pop_back();
                break;
            }
        }
    }
    if (!MiddleFields(name, middle)) {
        name = ResourceName();
        return false;
    }
    name.canonical = std::string(row->prefix) + std::to_string(number);
    for (const std::string& field : middle) {
        name.canonical += "::" + field;
    }
    name.canonical += "::" + name.resourceClass;
    return true;
}
