/*
 * Turns a registry value's type and raw bytes into one line of text. ShowRunData picks the
 * formatter by type: texts and multi-strings lose their terminators and pass through DisplayText,
 * numbers are decoded only when their size fits the type, and the rest becomes a hex dump. The
 * helpers go by the given size, so the data need not be terminated.
 */
#include "tools/suitecfg/run_values.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "tools/suitecfg/safe_text.h"

namespace {

const char kEmpty[] = "(empty)";

// The data as one text: one terminator at the end dropped, anything else,
// zeros included, kept.
std::string TextOf(const unsigned char* data, unsigned int size) {
    // The size is tested first, so that empty data is not read before its start.
    if (size > 0 && data[size - 1] == 0) {
        --size;
    }
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The parts of a multi-string: the closing empty part and the terminators
// after the last part dropped; an empty part inside is kept.
std::vector<std::string> PartsOf(const unsigned char* data, unsigned int size) {
    // At most two zeros go, one closing the list and one ending its last part: 61 00 62 00 00
    // becomes 61 00 62, the parts "a" and "b".
    for (int closing = 0; closing < 2 && size > 0 && data[size - 1] == 0; ++closing) {
        --size;
    }
    std::vector<std::string> parts;
    if (size == 0) {
        return parts;
    }
    std::string part;
    for (unsigned int i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.push_back(part);
            part.clear();
        } else {
            part += static_cast<char>(data[i]);
        }
    }
    // The last part lost its terminator above, so the loop has not stored it.
    parts.push_back(part);
    return parts;
}

std::string ShowText(const unsigned char* data, unsigned int size) {
    const std::string text = TextOf(data, size);
    return text.empty() ? kEmpty : DisplayText(text);
}

std::string ShowParts(const unsigned char* data, unsigned int size) {
    const std::vector<std::string> parts = PartsOf(data, size);
    if (parts.empty()) {
        return "(no parts)";
    }
    std::string shown;
    for (const std::string& part : parts) {
        std::string quoted;
        for (char c : DisplayText(part)) {
            quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        }
        shown += (shown.empty() ? "\"" : " \"") + quoted + "\"";
    }
    return shown;
}

// A little-endian number of `size` bytes (4 or 8) with its hex form.
std::string ShowNumber(const unsigned char* data, unsigned int size) {
    uint64_t value = 0;
    // Goes from the highest byte down: 00 10 00 00 gives 0x00001000, which is 4096.
    for (unsigned int i = size; i > 0; --i) {
        value = (value << 8) | data[i - 1];
    }
    char text[48];
    // The longest result, for 8 bytes, is 20 digits, 16 hex digits and 5 other characters, 41 in
    // all, which fits with its terminator.
    std::snprintf(text, sizeof text, "%" PRIu64 " (0x%0*" PRIx64 ")", value, static_cast<int>(size * 2), value);
    return text;
}

std::string ShowHex(const unsigned char* data, unsigned int size) {
    const unsigned int kHexShown = 64;
    if (size == 0) {
        return kEmpty;
    }
    std::string shown = HexBytes(data, size < kHexShown ? size : kHexShown);
    // 100 bytes show 64 pairs and "... (100 bytes)"; exactly 64 show no count.
    if (size > kHexShown) {
        shown += " ... (" + std::to_string(size) + " bytes)";
    }
    return shown;
}

}  // namespace

std::string RegistryTypeName(DWORD type) {
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return std::to_string(type);
    }
}

std::string ShowRunData(DWORD type, const unsigned char* data, unsigned int size) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return ShowText(data, size);
    case REG_MULTI_SZ: return ShowParts(data, size);
    // The size test also keeps ShowNumber from shifting bytes out of its 64 bits.
    case REG_DWORD: return size == 4 ? ShowNumber(data, size) : ShowHex(data, size);
    case REG_QWORD: return size == 8 ? ShowNumber(data, size) : ShowHex(data, size);
    default: return ShowHex(data, size);
    }
}
