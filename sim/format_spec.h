#pragma once
// One conversion of a VISA format string ("%-08.3lf", "%,#d", "%#hb",
// "%[^,]"), read apart from its arguments, so that output and input share
// one reading of the format's grammar.

#include <cstddef>
#include <string>

enum class SizeModifier { None, Short, Long, LongLong, LongDouble };

struct FormatSpec {
    // Flags, as C's printf has them.
    bool leftAlign = false;
    bool plusSign = false;
    bool blankSign = false;
    bool zeroPad = false;
    bool alternate = false;  // '#' before the width: C's alternate form

    // Width: none, a number, or '*' (an argument). In VISA's array and
    // block conversions '#' in its place means a count argument.
    bool hasWidth = false;
    int width = 0;
    bool widthFromArgument = false;
    bool countArgument = false;  // '#' where the width stands

    bool hasPrecision = false;
    int precision = 0;
    bool precisionFromArgument = false;

    // ',N', ',*' or ',#': a comma-separated array of N, or of an argument's count.
    bool isArray = false;
    size_t arrayCount = 0;
    bool arrayCountFromArgument = false;  // ',*'
    bool arrayCountInOut = false;         // ',#': a pointer to the count

    SizeModifier size = SizeModifier::None;
    char conversion = 0;   // 'd', 'f', 's', 'b', 't', 'T', '[', '%', ...
    std::string set;       // of '[': the characters between the brackets
    bool setNegated = false;
};

// Reads the conversion that starts at format[at] == '%' and sets `at` past
// it. False for a conversion the grammar does not allow (no conversion
// character, a bracket never closed, a number too large).
bool ReadFormatSpec(const char* format, size_t& at, FormatSpec& spec);

// Whether `c` is a conversion character of the formatted I/O at all, in
// either direction; ReadFormatSpec takes any letter, and each direction
// decides which it supports.
bool IsIntegerConversion(char c);
bool IsRealConversion(char c);
