/*
 * Parses one conversion specification of a VISA-style format string into a FormatSpec.
 * ReadFormatSpec runs the small readers in a fixed order: flags, width, array count, precision,
 * size, then the conversion character or set. They share the index `at`, each leaving it on the
 * first character it didn't take, and an absent optional part leaves it where it was. Numbers
 * given as '*' are only marked here, since their values come from the arguments.
 */
#include "sim/format_spec.h"

#include <cctype>

namespace {

// A width, precision or count above this is refused rather than allowed to
// ask for gigabytes of padding.
constexpr int kLargestNumber = 1 << 20;

// With no digit at `at` this succeeds with 0, so "%.f" has a precision of 0. The limit is tested
// after each digit, which keeps the next multiplication by ten well inside an int.
bool ReadNumber(const char* format, size_t& at, int& number) {
    number = 0;
    while (std::isdigit(static_cast<unsigned char>(format[at]))) {
        number = number * 10 + (format[at] - '0');
        if (number > kLargestNumber) {
            return false;
        }
        ++at;
    }
    return true;
}

void ReadFlags(const char* format, size_t& at, FormatSpec& spec) {
    for (;; ++at) {
        switch (format[at]) {
            case '-': spec.leftAlign = true; break;
            case '+': spec.plusSign = true; break;
            case ' ': spec.blankSign = true; break;
            case '0': spec.zeroPad = true; break;
            default: return;
        }
    }
}

// '#': before a width it is C's alternate form, unless the conversion turns
// out to be an array or a block, where it names a count argument; which one
// is decided once the conversion character is known.
bool ReadWidth(const char* format, size_t& at, FormatSpec& spec, bool& hashSeen) {
    hashSeen = false;
    if (format[at] == '#') {
        hashSeen = true;
        ++at;
        // Flags may also follow the '#': in "%#08x" the 0 is taken here as zero padding, leaving 8
        // as the width.
        ReadFlags(format, at, spec);
    }
    if (format[at] == '*') {
        spec.hasWidth = true;
        spec.widthFromArgument = true;
        ++at;
        return true;
    }
    if (std::isdigit(static_cast<unsigned char>(format[at]))) {
        spec.hasWidth = true;
        return ReadNumber(format, at, spec.width);
    }
    return true;
}

// Takes ",5", ",*" or ",#". A comma must be followed by one of these, and a count of 0 is refused,
// as in "%,0d".
bool ReadArrayCount(const char* format, size_t& at, FormatSpec& spec) {
    if (format[at] != ',') {
        return true;
    }
    ++at;
    spec.isArray = true;
    if (format[at] == '*') {
        spec.arrayCountFromArgument = true;
        ++at;
        return true;
    }
    if (format[at] == '#') {
        spec.arrayCountInOut = true;
        ++at;
        return true;
    }
    int count = 0;
    if (!std::isdigit(static_cast<unsigned char>(format[at])) || !ReadNumber(format, at, count) || count == 0) {
        return false;
    }
    spec.arrayCount = static_cast<size_t>(count);
    return true;
}

bool ReadPrecision(const char* format, size_t& at, FormatSpec& spec) {
    if (format[at] != '.') {
        return true;
    }
    ++at;
    spec.hasPrecision = true;
    if (format[at] == '*') {
        spec.precisionFromArgument = true;
        ++at;
        return true;
    }
    return ReadNumber(format, at, spec.precision);
}

void ReadSize(const char* format, size_t& at, FormatSpec& spec) {
    switch (format[at]) {
        case 'h':
            spec.size = SizeModifier::Short;
            ++at;
            break;
        case 'l':
            // Steps past the first 'l' before looking, so that "ll" and "l" are told apart by the
            // next character.
            ++at;
            if (format[at] == 'l') {
                spec.size = SizeModifier::LongLong;
                ++at;
            } else {
                spec.size = SizeModifier::Long;
            }
            break;
        case 'L':
            spec.size = SizeModifier::LongDouble;
            ++at;
            break;
        default:
            break;
    }
}

// "[abc]", "[^,]", "[]x]" (a ']' first is a member), "[a-z]".
bool ReadSet(const char* format, size_t& at, FormatSpec& spec) {
    ++at;  // past '['
    if (format[at] == '^') {
        spec.setNegated = true;
        ++at;
    }
    if (format[at] == ']') {
        spec.set.push_back(']');
        ++at;
    }
    while (format[at] != ']') {
        if (format[at] == '\0') {
            return false;
        }
        spec.set.push_back(format[at]);
        ++at;
    }
    ++at;  // past ']'
    return true;
}

}  // namespace

bool IsIntegerConversion(char c) {
    return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o';
}

bool IsRealConversion(char c) {
    return c == 'f' || c == 'e' || c == 'E' || c == 'g' || c == 'G';
}

// Expects `at` on the '%' and, on success, leaves it just past the specification. On failure `at`
// may be anywhere inside it and `spec` partly filled, so neither should be used. A lone '%' at the
// end of the string fails without reading beyond the terminator.
bool ReadFormatSpec(const char* format, size_t& at, FormatSpec& spec) {
    spec = FormatSpec();
    ++at;  // past '%'
    if (format[at] == '%') {
        spec.conversion = '%';
        ++at;
        return true;
    }
    bool hashSeen = false;
    ReadFlags(format, at, spec);
    if (!ReadWidth(format, at, spec, hashSeen) || !ReadArrayCount(format, at, spec) ||
        !ReadPrecision(format, at, spec)) {
        return false;
    }
    ReadSize(format, at, spec);
    const char c = format[at];
    if (c == '[') {
        spec.conversion = '[';
        if (!ReadSet(format, at, spec)) {
            return false;
        }
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
        spec.conversion = c;
        ++at;
    } else {
        return false;
    }
    // '#' before a block, a string or a set is a count argument (its buffer's
    // size); before a number it is C's alternate form.
    if (hashSeen) {
        // The '#' can be settled only now: "%#10b" sets countArgument, while "%#10x" sets
        // alternate, both with a width of 10.
        const char kind = spec.conversion;
        if (kind == 'b' || kind == 's' || kind == 't' || kind == 'T' || kind == '[') {
            spec.countArgument = true;
        } else {
            spec.alternate = true;
        }
    }
    return true;
}
