// The text decoder that macrorun, the simulator and suitecfg share: the
// ways Windows tools write text, and what is refused with its place.

#include <gtest/gtest.h>

#include <string>

#include "common/text_decoding.h"

namespace {

std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

struct Decoded {
    const char* name;
    std::string bytes;
    std::string text;  // UTF-8
};

class TextDecodes : public testing::TestWithParam<Decoded> {};

TEST_P(TextDecodes, ToItsUtf8) {
    std::string text = "left over";
    const TextDecoding decoding = DecodeTextFile(GetParam().bytes, &text);
    ASSERT_TRUE(decoding.ok()) << TextFaultText(decoding);
    EXPECT_EQ(text, GetParam().text);
}

const std::string kMu = "\xC2\xB5";                // U+00B5
const std::string kEuro = "\xE2\x82\xAC";          // U+20AC
const std::string kViolin = "\xF0\x9D\x84\x9E";    // U+1D11E, a surrogate pair in UTF-16

INSTANTIATE_TEST_SUITE_P(
    Files, TextDecodes,
    testing::Values(Decoded{"Empty", "", ""},
                    Decoded{"Utf8", "poke16 4 1\r\n\t# 5 " + kMu + "s\f", "poke16 4 1\r\n\t# 5 " + kMu + "s\f"},
                    Decoded{"Utf8WithMark", "\xEF\xBB\xBF{}" + kEuro, "{}" + kEuro},
                    Decoded{"OnlyTheMark", "\xEF\xBB\xBF", ""},
                    Decoded{"Utf16LittleEndian", Utf16(u"{\"a\": \"\u20ac\U0001D11E\"}\r\n", false),
                            "{\"a\": \"" + kEuro + kViolin + "\"}\r\n"},
                    Decoded{"Utf16BigEndian", Utf16(u"x\u00b5", true), "x" + kMu},
                    Decoded{"Utf16OnlyTheMark", Utf16(u"", false), ""},
                    Decoded{"Delete", "a\x7F" "b", "a\x7F" "b"}),
    [](const testing::TestParamInfo<Decoded>& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::string bytes;
    TextFault fault;
    std::string says;  // TextFaultText
};

class TextRefused : public testing::TestWithParam<Refused> {};

TEST_P(TextRefused, WithWhatIsWrong) {
    std::string text = "left over";
    const TextDecoding decoding = DecodeTextFile(GetParam().bytes, &text);
    EXPECT_EQ(decoding.fault, GetParam().fault);
    EXPECT_EQ(TextFaultText(decoding), GetParam().says);
    EXPECT_EQ(text, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextRefused,
    testing::Values(
        Refused{"Zero", std::string("poke16 4 1\n\x7F" "ELF\0\x01", 17), TextFault::kNotText,
                "is not a text file (byte 0x00 at offset 15, line 2)"},
        Refused{"Escape", "a\nb\nc\x1b[2J", TextFault::kNotText, "is not a text file (byte 0x1B at offset 5, line 3)"},
        Refused{"Latin1", "# 5 \xB5s", TextFault::kNotText,
                "is not a text file (byte 0xB5 at offset 4, line 1, not UTF-8)"},
        Refused{"Truncated", "ab\xE2\x82", TextFault::kNotText,
                "is not a text file (byte 0xE2 at offset 2, line 1, not UTF-8)"},
        Refused{"Overlong", "\xC0\xAF", TextFault::kNotText,
                "is not a text file (byte 0xC0 at offset 0, line 1, not UTF-8)"},
        Refused{"SurrogateInUtf8", "\xED\xA0\x80", TextFault::kNotText,
                "is not a text file (byte 0xED at offset 0, line 1, not UTF-8)"},
        Refused{"BeyondUnicode", "\xF4\x90\x80\x80", TextFault::kNotText,
                "is not a text file (byte 0xF4 at offset 0, line 1, not UTF-8)"},
        Refused{"Binary", std::string("MZ\x90\0\x03\0", 6), TextFault::kNotText,
                "is not a text file (byte 0x90 at offset 2, line 1, not UTF-8)"},
        Refused{"Utf16Odd", std::string("\xFF\xFEp\0o\0k", 7), TextFault::kOddUtf16,
                "is marked as UTF-16 but is not valid UTF-16 (an odd number of bytes)"},
        Refused{"Utf16LoneHigh", Utf16(u"a", false) + std::string("\x00\xD8", 2), TextFault::kBrokenUtf16,
                "is marked as UTF-16 but is not valid UTF-16 (a surrogate without its pair)"},
        Refused{"Utf16LoneLow", Utf16(u"a", true) + std::string("\xDC\x00", 2), TextFault::kBrokenUtf16,
                "is marked as UTF-16 but is not valid UTF-16 (a surrogate without its pair)"},
        Refused{"Utf16HighThenText", Utf16(u"", false) + std::string("\x00\xD8" "a\0", 4), TextFault::kBrokenUtf16,
                "is marked as UTF-16 but is not valid UTF-16 (a surrogate without its pair)"},
        // Decoded, then held to the same rules as any text.
        Refused{"Utf16HoldingAZero", Utf16(std::u16string(u"ab\0c", 4), false), TextFault::kNotText,
                "is not a text file (byte 0x00 at offset 2, line 1)"},
        Refused{"Utf16WithoutMark", std::string("{\0\"\0a\0\"\0", 8), TextFault::kUnmarkedUtf16,
                "is not UTF-8 text: it looks like UTF-16 without a byte-order mark"},
        Refused{"Utf16BigEndianWithoutMark", std::string("\0{\0}", 4), TextFault::kUnmarkedUtf16,
                "is not UTF-8 text: it looks like UTF-16 without a byte-order mark"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
