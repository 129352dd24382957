#include "tools/suitecfg/safe_text.h"

#include <cstdio>

#include "tools/suitecfg/text_encoding.h"

namespace {

std::string Escape(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string EscapeControls(const std::string& utf8) {
    std::string shown;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            shown += Escape("\\x%02x", c);
        } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            shown += Escape("\\u%04x", static_cast<unsigned char>(utf8[i + 1]));
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string DisplayText(const std::string& ansi) {
    return EscapeControls(AnsiToUtf8(ansi));
}

std::string HexBytes(const unsigned char* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            hex += ' ';
        }
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

std::string Quoted(const std::string& utf8) {
    const size_t kShown = 60;
    size_t characters = 0;
    size_t cut = utf8.size();
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (characters == kShown) {
                cut = i;
            }
            ++characters;
        }
    }
    if (characters <= kShown) {
        return "'" + EscapeControls(utf8) + "'";
    }
    return "'" + EscapeControls(utf8.substr(0, cut)) + "...' (" + std::to_string(characters) + " characters)";
}
