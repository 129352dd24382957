// The formatted I/O as tables: a format and its arguments, the bytes on the
// wire; and bytes on the wire read back through a format.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "sim/formatted_input.h"
#include "sim/formatted_output.h"

namespace {

struct Output {
    ViStatus status = VI_SUCCESS;
    FormattedMessage message;
};

Output Print(const char* format, ...) {
    Output output;
    va_list arguments;
    va_start(arguments, format);
    output.status = FormatOutput(format, &arguments, output.message);
    va_end(arguments);
    return output;
}

// A message that ends (END) after its last byte; a source that ran dry
// reports `failure` (a read's time-out).
class StringSource : public FormattedSource {
public:
    explicit StringSource(std::string bytes, ViStatus failure = VI_SUCCESS)
        : bytes_(std::move(bytes)), failure_(failure) {}
    int Peek() override {
        if (at_ < bytes_.size()) {
            return static_cast<unsigned char>(bytes_[at_]);
        }
        ranDry_ = true;
        return -1;
    }
    void Take() override { ++at_; }
    ViStatus Failure() const override { return ranDry_ ? failure_ : VI_SUCCESS; }
    std::string Rest() const { return bytes_.substr(at_); }

private:
    std::string bytes_;
    size_t at_ = 0;
    ViStatus failure_;
    bool ranDry_ = false;
};

ViStatus Scan(StringSource& source, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const ViStatus status = ScanInput(source, format, '\n', &arguments);
    va_end(arguments);
    return status;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

// ---- Output -------------------------------------------------------------

TEST(FormattedOutput, ScalarsAsCPrintsThem) {
    struct Row {
        Output output;
        const char* wire;
    };
    const Row rows[] = {
        {Print("VOLT %d", 42), "VOLT 42"},
        {Print("%+05d|%-4d|% d", 42, 7, 3), "+0042|7   | 3"},
        {Print("%x %X %#o %u", 255, 255, 8, 4000000000u), "ff FF 010 4000000000"},
        {Print("%hd %hu", 70000, 70000), "4464 4464"},
        {Print("%ld %lld %llx", -5L, -(1LL << 40), 0x123456789ALL), "-5 -1099511627776 123456789a"},
        {Print("%i", -12), "-12"},
        {Print("%c%c", 'O', 'K'), "OK"},
        {Print("%s|%.3s|%6s|%-6s|", "volt", "abcdef", "ab", "ab"), "volt|abc|    ab|ab    |"},
        {Print("%*d|%-*d|", 5, 42, 4, 1), "   42|1   |"},
        {Print("%.*f", 2, 3.14159), "3.14"},
        {Print("%f %.2e %E", 1.5, 1234.5, 0.25), "1.500000 1.23e+03 2.500000E-01"},
        {Print("%g %G %g", 0.0001, 1e-10, 100000.0), "0.0001 1E-10 100000"},
        {Print("%Lf", 2.5L), "2.500000"},
        {Print("100%%"), "100%"},
        {Print("%s", static_cast<const char*>(nullptr)), ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.output.status, VI_SUCCESS) << row.wire;
        EXPECT_EQ(row.output.message.bytes, row.wire);
        EXPECT_TRUE(row.output.message.endsAt.empty()) << row.wire;
    }
}

TEST(FormattedOutput, ArraysAreCommaSeparated) {
    const int ints[] = {1, -2, 3};
    const short shorts[] = {-1, 300};
    const long longs[] = {100000L, -7L};
    const long long huge[] = {1LL << 40};
    const unsigned hex[] = {10, 255};
    const float floats[] = {0.5f, 1.25f};
    const double doubles[] = {0.5, 2.0};
    ViInt32 two = 2;
    struct Row {
        Output output;
        const char* wire;
    };
    const Row rows[] = {
        {Print("CURV %,3d", ints), "CURV 1,-2,3"},
        {Print("%,*d", 2, ints), "1,-2"},
        {Print("%,#d", &two, ints), "1,-2"},
        {Print("%,2hd", shorts), "-1,300"},
        {Print("%,2ld", longs), "100000,-7"},
        {Print("%,1lld", huge), "1099511627776"},
        {Print("%,2x", hex), "a,ff"},
        {Print("%,2f", floats), "0.500000,1.250000"},
        {Print("%,2.1lf", doubles), "0.5,2.0"},
        {Print("%03,2d", ints), "001,-02"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.output.status, VI_SUCCESS) << row.wire;
        EXPECT_EQ(row.output.message.bytes, row.wire);
    }
}

TEST(FormattedOutput, BlocksAreDefiniteLengthAndBigEndian) {
    const unsigned char bytes[] = {'A', 'B', 'C', 0};
    const uint16_t words[] = {0x0102, 0x0304};
    const uint32_t longs[] = {0x0A0B0C0D};
    std::vector<unsigned char> many(1234, 0x55);
    struct Row {
        Output output;
        std::string wire;
    };
    const Row rows[] = {
        {Print("DATA %4b", bytes), "DATA #14ABC" + std::string(1, '\0')},
        {Print("%#b", static_cast<ViInt32>(3), bytes), "#13ABC"},
        {Print("%*b", 2, bytes), "#12AB"},
        {Print("%#hb", static_cast<ViInt32>(2), words), "#14" + Bytes({1, 2, 3, 4})},
        {Print("%#lb", static_cast<ViInt32>(1), longs), "#14" + Bytes({10, 11, 12, 13})},
        {Print("%#b", static_cast<ViInt32>(0), bytes), "#10"},
        {Print("%#b", static_cast<ViInt32>(1234), many.data()), "#41234" + std::string(1234, 0x55)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.output.status, VI_SUCCESS) << row.wire;
        EXPECT_EQ(row.output.message.bytes, row.wire);
    }
}

TEST(FormattedOutput, ANewlineOfTheFormatEndsTheMessage) {
    const Output one = Print("*IDN?\n");
    EXPECT_EQ(one.message.bytes, "*IDN?\n");
    EXPECT_EQ(one.message.endsAt, std::vector<size_t>({6}));

    const Output two = Print("A%d\nB\n", 1);
    EXPECT_EQ(two.message.bytes, "A1\nB\n");
    EXPECT_EQ(two.message.endsAt, std::vector<size_t>({3, 5}));

    // A newline inside an argument is a byte, not the end of a message.
    const Output argument = Print("%s", "x\ny");
    EXPECT_EQ(argument.message.bytes, "x\ny");
    EXPECT_TRUE(argument.message.endsAt.empty());
}

TEST(FormattedOutput, RefusesWhatItCannotFormat) {
    const unsigned char bytes[] = {1};
    struct Row {
        Output output;
        ViStatus status;
        const char* why;
    };
    const Row rows[] = {
        {Print("%q", 1), VI_ERROR_INV_FMT, "no such conversion"},
        {Print("%5"), VI_ERROR_INV_FMT, "no conversion character"},
        {Print("%b", bytes), VI_ERROR_INV_FMT, "a block without a count"},
        {Print("%,0d", bytes), VI_ERROR_INV_FMT, "an array of none"},
        {Print("%,3s", "x"), VI_ERROR_INV_FMT, "an array of strings"},
        {Print("%99999999d", 1), VI_ERROR_INV_FMT, "a width too large"},
        {Print("%t"), VI_ERROR_NSUP_FMT, "an input-only conversion"},
        {Print("%[abc]"), VI_ERROR_NSUP_FMT, "an input-only set"},
        {Print("%#b", static_cast<ViInt32>(2), static_cast<const unsigned char*>(nullptr)), VI_ERROR_USER_BUF,
         "a null block"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.output.status, row.status) << row.why;
    }
}

// ---- Input --------------------------------------------------------------

TEST(FormattedInput, NumbersAsCScansThem) {
    int i = 0, hex = 0, prefixed = 0, octal = 0;
    short s = 0;
    long l = 0;
    long long ll = 0;
    unsigned u = 0;
    StringSource integers("42 ff 0x1F 017 -3 -100000 1099511627776 4000000000\n");
    ASSERT_EQ(Scan(integers, "%d %x %i %i %hd %ld %lld %u", &i, &hex, &prefixed, &octal, &s, &l, &ll, &u),
              VI_SUCCESS);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(hex, 255);
    EXPECT_EQ(prefixed, 31);
    EXPECT_EQ(octal, 15);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(l, -100000L);
    EXPECT_EQ(ll, 1LL << 40);
    EXPECT_EQ(u, 4000000000u);

    float f = 0;
    double d = 0, e = 0;
    long double ld = 0;
    StringSource reals("3.25,-1.5e-3,+2E2,0.125\n");
    ASSERT_EQ(Scan(reals, "%f,%lf,%le,%Lf", &f, &d, &e, &ld), VI_SUCCESS);
    EXPECT_FLOAT_EQ(f, 3.25f);
    EXPECT_DOUBLE_EQ(d, -1.5e-3);
    EXPECT_DOUBLE_EQ(e, 200.0);
    EXPECT_EQ(ld, 0.125L);
}

TEST(FormattedInput, WidthsLimitWhatIsTaken) {
    int a = 0, b = 0;
    StringSource source("12345");
    ASSERT_EQ(Scan(source, "%2d%3d", &a, &b), VI_SUCCESS);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 345);
}

TEST(FormattedInput, AssignmentSuppressedAndLiteralsMatched) {
    int value = 0;
    StringSource source("VOLT 1 2\n");
    ASSERT_EQ(Scan(source, "VOLT %*d %d", &value), VI_SUCCESS);
    EXPECT_EQ(value, 2);

    // A literal that does not match ends the scan without error, leaving
    // the argument as it was.
    int untouched = -1;
    StringSource mismatch("CURR 5\n");
    EXPECT_EQ(Scan(mismatch, "VOLT %d", &untouched), VI_SUCCESS);
    EXPECT_EQ(untouched, -1);
}

TEST(FormattedInput, TextConversions) {
    struct Row {
        const char* input;
        const char* format;
        const char* text;
        const char* rest;
    };
    const Row rows[] = {
        {"  volt rest", "%s", "volt", " rest"},
        {"abcdefgh", "%5s", "abcde", "fgh"},
        {"hello world\n", "%t", "hello world\n", ""},
        {"ab\ncd", "%T", "ab\n", "cd"},
        {"abc,def", "%[^,]", "abc", ",def"},
        {"abcd", "%[a-c]", "abc", "d"},
        {"]x]y", "%[]x]", "]x]", "y"},
    };
    for (const Row& row : rows) {
        char buffer[64];
        std::memset(buffer, 'X', sizeof buffer);
        StringSource source(row.input);
        ASSERT_EQ(Scan(source, row.format, buffer), VI_SUCCESS) << row.format;
        EXPECT_STREQ(buffer, row.text) << row.format;
        EXPECT_EQ(source.Rest(), row.rest) << row.format;
    }
    char c[3] = {0, 0, 0};
    StringSource characters(" xy");
    ASSERT_EQ(Scan(characters, "%c%c", &c[0], &c[1]), VI_SUCCESS);
    EXPECT_STREQ(c, " x");
}

// A count the caller gives bounds what is written; the guard bytes after it
// stay as they were.
TEST(FormattedInput, NothingIsWrittenPastTheCallersCount) {
    char text[8];
    std::memset(text, 'G', sizeof text);
    ViInt32 size = 4;
    StringSource source("abcdefgh\n");
    ASSERT_EQ(Scan(source, "%#t", &size, text), VI_SUCCESS);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(size, 3);
    EXPECT_EQ(text[4], 'G');

    int numbers[4] = {0, 0, 0, 77};
    ViInt32 count = 3;
    StringSource list("1,2,3,4,5\n");
    ASSERT_EQ(Scan(list, "%,#d", &count, numbers), VI_SUCCESS);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(numbers[2], 3);
    EXPECT_EQ(numbers[3], 77);

    unsigned char block[4] = {0, 0, 0xEE, 0xEE};
    ViInt32 blockCount = 2;
    StringSource wire("#14ABCD\n");
    ASSERT_EQ(Scan(wire, "%#b", &blockCount, block), VI_SUCCESS);
    EXPECT_EQ(blockCount, 2);
    EXPECT_EQ(block[0], 'A');
    EXPECT_EQ(block[1], 'B');
    EXPECT_EQ(block[2], 0xEE);
    // The whole block was taken from the wire, though not all of it stored.
    EXPECT_EQ(wire.Rest(), "\n");
}

TEST(FormattedInput, ArraysAndBlocks) {
    int ints[3] = {0, 0, 0};
    StringSource fixed("1,-2, 3,4\n");
    ASSERT_EQ(Scan(fixed, "%,3d", ints), VI_SUCCESS);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], -2);
    EXPECT_EQ(ints[2], 3);

    double doubles[4] = {0, 0, 0, 0};
    ViInt32 count = 4;
    StringSource reals("0.5,1e3\n");
    ASSERT_EQ(Scan(reals, "%,#lf", &count, doubles), VI_SUCCESS);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(doubles[1], 1000.0);

    uint16_t words[2] = {0, 0};
    ViInt32 wordCount = 2;
    StringSource wordBlock("#14" + Bytes({1, 2, 3, 4}));
    ASSERT_EQ(Scan(wordBlock, "%#hb", &wordCount, words), VI_SUCCESS);
    EXPECT_EQ(wordCount, 2);
    EXPECT_EQ(words[0], 0x0102);
    EXPECT_EQ(words[1], 0x0304);

    uint32_t longs[1] = {0};
    ViInt32 longCount = 1;
    StringSource longBlock("#14" + Bytes({10, 11, 12, 13}));
    ASSERT_EQ(Scan(longBlock, "%#lb", &longCount, longs), VI_SUCCESS);
    EXPECT_EQ(longs[0], 0x0A0B0C0Du);

    unsigned char bytes[8];
    StringSource indefinite("#0XYZ");
    ViInt32 indefiniteCount = 8;
    ASSERT_EQ(Scan(indefinite, "%#b", &indefiniteCount, bytes), VI_SUCCESS);
    EXPECT_EQ(indefiniteCount, 3);

    unsigned char sized[3];
    StringSource widthBlock("#13QRS");
    ASSERT_EQ(Scan(widthBlock, "%3b", sized), VI_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sized), 3), "QRS");
}

TEST(FormattedInput, WhatWentOutComesBack) {
    const int sent[] = {5, -6, 7};
    const Output output = Print("%,3d;%s;%#hb\n", sent, "dmm", static_cast<ViInt32>(1), "\x12\x34");
    ASSERT_EQ(output.status, VI_SUCCESS);
    int back[3] = {0, 0, 0};
    char name[8];
    uint16_t word = 0;
    ViInt32 words = 1;
    StringSource source(output.message.bytes);
    ASSERT_EQ(Scan(source, "%,3d;%[^;];%#hb", back, name, &words, &word), VI_SUCCESS);
    EXPECT_EQ(back[1], -6);
    EXPECT_STREQ(name, "dmm");
    uint16_t expected = 0;
    std::memcpy(&expected, "\x12\x34", 2);
    EXPECT_EQ(word, expected);
}

TEST(FormattedInput, RefusalsAndFailures) {
    int value = 0;
    unsigned char bytes[4];
    StringSource a("1");
    EXPECT_EQ(Scan(a, "%q", &value), VI_ERROR_INV_FMT);
    StringSource b("#11A");
    EXPECT_EQ(Scan(b, "%b", bytes), VI_ERROR_INV_FMT) << "a block needs a count to be stored";
    StringSource c("1,2");
    EXPECT_EQ(Scan(c, "%,*d", 2, &value), VI_ERROR_INV_FMT);
    StringSource d("1");
    EXPECT_EQ(Scan(d, "%d", static_cast<int*>(nullptr)), VI_ERROR_USER_BUF);

    // A read that timed out behind the scan ends it with that status.
    StringSource nothing("", VI_ERROR_TMO);
    EXPECT_EQ(Scan(nothing, "%d", &value), VI_ERROR_TMO);
    char text[8];
    StringSource partial("ab", VI_ERROR_TMO);
    EXPECT_EQ(Scan(partial, "%t", text), VI_ERROR_TMO);
}

}  // namespace
