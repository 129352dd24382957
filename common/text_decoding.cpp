#include "common/text_decoding.h"

#include <cstdio>

namespace {

unsigned char ByteAt(const std::string& bytes, size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

bool StartsWith(const std::string& bytes, const char* mark, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

void AppendUtf8(unsigned long codePoint, std::string* utf8) {
    if (codePoint < 0x80) {
        utf8->push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        utf8->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        utf8->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        utf8->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        utf8->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        utf8->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        utf8->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        utf8->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// The UTF-16 body after its two-byte mark, as UTF-8.
TextFault FromUtf16(const std::string& bytes, bool bigEndian, std::string* utf8) {
    if (bytes.size() % 2 != 0) {
        return TextFault::kOddUtf16;
    }
    utf8->reserve(bytes.size() / 2);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const auto unit = [&](size_t at) {
            return bigEndian ? (ByteAt(bytes, at) << 8) | ByteAt(bytes, at + 1)
                             : ByteAt(bytes, at) | (ByteAt(bytes, at + 1) << 8);
        };
        const unsigned long first = static_cast<unsigned long>(unit(i));
        if (first >= 0xDC00 && first <= 0xDFFF) {
            return TextFault::kBrokenUtf16;
        }
        if (first < 0xD800 || first > 0xDBFF) {
            AppendUtf8(first, utf8);
            continue;
        }
        if (i + 3 >= bytes.size()) {
            return TextFault::kBrokenUtf16;
        }
        const unsigned long second = static_cast<unsigned long>(unit(i + 2));
        if (second < 0xDC00 || second > 0xDFFF) {
            return TextFault::kBrokenUtf16;
        }
        AppendUtf8(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), utf8);
        i += 2;
    }
    return TextFault::kNone;
}

// UTF-16 of plain text without its mark: in the first characters, every
// second byte is zero and the others are not.
bool LooksLikeUnmarkedUtf16(const std::string& bytes) {
    const size_t sampled = bytes.size() < 64 ? bytes.size() & ~static_cast<size_t>(1) : 64;
    if (sampled < 2) {
        return false;
    }
    for (size_t zeroAt = 0; zeroAt < 2; ++zeroAt) {
        bool pattern = true;
        for (size_t i = 0; i < sampled && pattern; ++i) {
            pattern = (bytes[i] == '\0') == (i % 2 == zeroAt);
        }
        if (pattern) {
            return true;
        }
    }
    return false;
}

bool IsTextControl(unsigned char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// The length of the well-formed UTF-8 sequence at `i` (overlong forms,
// surrogates and code points beyond U+10FFFF are not well formed); 0 when
// there is none.
size_t SequenceAt(const std::string& text, size_t i) {
    const unsigned char lead = ByteAt(text, i);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = ByteAt(text, i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

// The offset of the first byte that no text holds; npos when there is none.
size_t FirstNonText(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = ByteAt(text, i);
        if (byte < 0x20 && !IsTextControl(byte)) {
            return i;
        }
        const size_t length = SequenceAt(text, i);
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return std::string::npos;
}

}  // namespace

TextDecoding DecodeTextFile(const std::string& bytes, std::string* utf8) {
    TextDecoding decoding;
    utf8->clear();
    std::string text;
    if (StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2)) {
        decoding.fault = FromUtf16(bytes, ByteAt(bytes, 0) == 0xFE, &text);
    } else if (LooksLikeUnmarkedUtf16(bytes)) {
        decoding.fault = TextFault::kUnmarkedUtf16;
    } else {
        text = StartsWith(bytes, "\xEF\xBB\xBF", 3) ? bytes.substr(3) : bytes;
    }
    if (!decoding.ok()) {
        return decoding;
    }
    const size_t bad = FirstNonText(text);
    if (bad != std::string::npos) {
        decoding.fault = TextFault::kNotText;
        decoding.byte = ByteAt(text, bad);
        decoding.offset = bad;
        decoding.line = 1;
        for (size_t i = 0; i < bad; ++i) {
            decoding.line += text[i] == '\n' ? 1 : 0;
        }
        return decoding;
    }
    utf8->swap(text);
    return decoding;
}

std::string TextFaultText(const TextDecoding& decoding) {
    switch (decoding.fault) {
    case TextFault::kNone:
        return std::string();
    case TextFault::kOddUtf16:
        return "is marked as UTF-16 but is not valid UTF-16 (an odd number of bytes)";
    case TextFault::kBrokenUtf16:
        return "is marked as UTF-16 but is not valid UTF-16 (a surrogate without its pair)";
    case TextFault::kUnmarkedUtf16:
        return "is not UTF-8 text: it looks like UTF-16 without a byte-order mark";
    case TextFault::kNotText:
        break;
    }
    char place[96];
    std::snprintf(place, sizeof place, "byte 0x%02X at offset %lu, line %lu", static_cast<unsigned>(decoding.byte),
                  static_cast<unsigned long>(decoding.offset), static_cast<unsigned long>(decoding.line));
    const bool control = decoding.byte < 0x20;
    return std::string("is not a text file (") + place + (control ? "" : ", not UTF-8") + ")";
}
