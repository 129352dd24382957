/*
 * Makes stored or typed text fit for one printed line. DisplayText converts to UTF-8 before it
 * escapes, since the escaping works on UTF-8 bytes. CutText and Quoted measure and cut the text
 * before escaping it, so that no escape is split and the limit counts the text's own characters.
 */
#include "tools/suitecfg/safe_text.h"

#include <cstdio>

#include "tools/suitecfg/text_encoding.h"

namespace {

// The format must take exactly one unsigned number, and its result must fit 15 characters.
std::string Escape(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string EscapeControls(const std::string& utf8) {
    std::string shown;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Unsigned, because a signed char from 0x80 up would be negative and pass for a control
        // below 0x20.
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

namespace {

// Byte offset of the character after the first `maxChars`, and the count of
// characters.
size_t CutPoint(const std::string& utf8, size_t maxChars, size_t* characters) {
    size_t cut = utf8.size();
    *characters = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character; the others start one. For 6E C3 A9 21
        // and a limit of 2, the cut is at offset 3. Counting goes on past the cut, because Quoted
        // reports the full length.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (*characters == maxChars) {
                cut = i;
            }
            ++*characters;
        }
    }
    return cut;
}

}  // namespace

std::string CutText(const std::string& utf8, size_t maxChars) {
    size_t characters = 0;
    const size_t cut = CutPoint(utf8, maxChars, &characters);
    return characters <= maxChars ? EscapeControls(utf8) : EscapeControls(utf8.substr(0, cut)) + "...";
}

std::string Quoted(const std::string& utf8) {
    const size_t kShown = 60;
    size_t characters = 0;
    CutPoint(utf8, kShown, &characters);
    if (characters <= kShown) {
        return "'" + EscapeControls(utf8) + "'";
    }
    return "'" + CutText(utf8, kShown) + "' (" + std::to_string(characters) + " characters)";
}

std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
