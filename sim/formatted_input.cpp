#include "sim/formatted_input.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/format_spec.h"

namespace {

constexpr size_t kUnbounded = static_cast<size_t>(-1);

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void SkipBlanks(FormattedSource& source) {
    while (IsBlank(source.Peek())) {
        source.Take();
    }
}

int DigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// The characters of one integer (sign, base prefix, digits), at most `width`.
std::string TakeIntegerText(FormattedSource& source, char conversion, size_t width, int& base) {
    base = 10;
    if (conversion == 'x' || conversion == 'X') base = 16;
    if (conversion == 'o') base = 8;
    if (conversion == 'i') base = 0;
    std::string text;
    auto take = [&]() {
        text += static_cast<char>(source.Peek());
        source.Take();
    };
    if (text.size() < width && (source.Peek() == '+' || source.Peek() == '-')) {
        take();
    }
    if ((base == 0 || base == 16) && text.size() < width && source.Peek() == '0') {
        take();
        if (text.size() < width && (source.Peek() == 'x' || source.Peek() == 'X')) {
            take();
            base = 16;
        } else if (base == 0) {
            base = 8;
        }
    } else if (base == 0) {
        base = 10;
    }
    while (text.size() < width && DigitValue(source.Peek()) < base) {
        take();
    }
    return text;
}

std::string TakeRealText(FormattedSource& source, size_t width) {
    std::string text;
    auto take = [&]() {
        text += static_cast<char>(source.Peek());
        source.Take();
    };
    auto digits = [&]() {
        while (text.size() < width && std::isdigit(source.Peek())) take();
    };
    if (text.size() < width && (source.Peek() == '+' || source.Peek() == '-')) take();
    // inf and nan, as an instrument may send them
    if (text.size() < width && std::isalpha(source.Peek())) {
        while (text.size() < width && std::isalpha(source.Peek())) take();
        return text;
    }
    digits();
    if (text.size() < width && source.Peek() == '.') {
        take();
        digits();
    }
    if (text.size() < width && (source.Peek() == 'e' || source.Peek() == 'E')) {
        take();
        if (text.size() < width && (source.Peek() == '+' || source.Peek() == '-')) take();
        digits();
    }
    return text;
}

bool ParseInteger(const std::string& text, int base, long long& value, unsigned long long& unsignedValue) {
    if (text.empty()) return false;
    char* end = nullptr;
    if (text[0] == '-') {
        value = std::strtoll(text.c_str(), &end, base);
        unsignedValue = static_cast<unsigned long long>(value);
    } else {
        unsignedValue = std::strtoull(text.c_str(), &end, base);
        value = static_cast<long long>(unsignedValue);
    }
    return end != nullptr && *end == '\0';
}

bool ParseReal(const std::string& text, long double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtold(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

void StoreInteger(void* destination, SizeModifier size, long long value) {
    switch (size) {
        case SizeModifier::Short: *static_cast<short*>(destination) = static_cast<short>(value); break;
        case SizeModifier::Long: *static_cast<long*>(destination) = static_cast<long>(value); break;
        case SizeModifier::LongLong: *static_cast<long long*>(destination) = value; break;
        default: *static_cast<int*>(destination) = static_cast<int>(value); break;
    }
}

void StoreReal(void* destination, SizeModifier size, long double value) {
    switch (size) {
        case SizeModifier::Long: *static_cast<double*>(destination) = static_cast<double>(value); break;
        case SizeModifier::LongDouble: *static_cast<long double*>(destination) = value; break;
        default: *static_cast<float*>(destination) = static_cast<float>(value); break;
    }
}

size_t IntegerBytes(SizeModifier size) {
    switch (size) {
        case SizeModifier::Short: return sizeof(short);
        case SizeModifier::Long: return sizeof(long);
        case SizeModifier::LongLong: return sizeof(long long);
        default: return sizeof(int);
    }
}

size_t RealBytes(SizeModifier size) {
    switch (size) {
        case SizeModifier::Long: return sizeof(double);
        case SizeModifier::LongDouble: return sizeof(long double);
        default: return sizeof(float);
    }
}

// One number into `destination` (null: read and dropped). False when the
// input holds no number here.
bool ScanNumber(FormattedSource& source, const FormatSpec& spec, size_t width, void* destination) {
    SkipBlanks(source);
    if (IsIntegerConversion(spec.conversion)) {
        int base = 10;
        const std::string text = TakeIntegerText(source, spec.conversion, width, base);
        long long value = 0;
        unsigned long long unsignedValue = 0;
        if (!ParseInteger(text, base, value, unsignedValue)) return false;
        if (destination != nullptr) StoreInteger(destination, spec.size, value);
        return true;
    }
    const std::string text = TakeRealText(source, width);
    long double value = 0;
    if (!ParseReal(text, value)) return false;
    if (destination != nullptr) StoreReal(destination, spec.size, value);
    return true;
}

// "1,2,3": at most `capacity` numbers; returns how many were read.
size_t ScanArray(FormattedSource& source, const FormatSpec& spec, size_t capacity, unsigned char* array) {
    const size_t elementBytes =
        IsIntegerConversion(spec.conversion) ? IntegerBytes(spec.size) : RealBytes(spec.size);
    size_t count = 0;
    while (count < capacity) {
        if (count > 0) {
            SkipBlanks(source);
            if (source.Peek() != ',') break;
            source.Take();
        }
        void* destination = array == nullptr ? nullptr : array + count * elementBytes;
        if (!ScanNumber(source, spec, kUnbounded, destination)) break;
        ++count;
    }
    return count;
}

// Whether `c` may go into the text of a %s, %t, %T or %[...] conversion.
class TextRule {
public:
    TextRule(const FormatSpec& spec, char terminationCharacter)
        : spec_(spec), terminationCharacter_(terminationCharacter) {}

    bool Takes(int c) const {
        switch (spec_.conversion) {
            case 's': return !IsBlank(c);
            case 't': return true;
            case 'T': return true;
            default: return InSet(c) != spec_.setNegated;
        }
    }
    // Whether the text ends with `c`, which it takes (%T's termination
    // character).
    bool EndsWith(int c) const {
        return spec_.conversion == 'T' && c == static_cast<unsigned char>(terminationCharacter_);
    }

private:
    bool InSet(int c) const {
        const std::string& set = spec_.set;
        for (size_t i = 0; i < set.size(); ++i) {
            if (i + 2 < set.size() && set[i + 1] == '-') {
                if (c >= static_cast<unsigned char>(set[i]) && c <= static_cast<unsigned char>(set[i + 2])) {
                    return true;
                }
                i += 2;
            } else if (c == static_cast<unsigned char>(set[i])) {
                return true;
            }
        }
        return false;
    }

    const FormatSpec& spec_;
    char terminationCharacter_;
};

// Text into `buffer` (null: dropped), at most `capacity - 1` characters
// and the terminator. Returns the characters taken, or -1 when none were
// there to take (a %s or %[...] must match one).
long ScanText(FormattedSource& source, const FormatSpec& spec, char terminationCharacter, size_t width,
              char* buffer, size_t capacity) {
    if (spec.conversion == 's') {
        SkipBlanks(source);
    }
    const TextRule rule(spec, terminationCharacter);
    size_t taken = 0;
    size_t stored = 0;
    while (taken < width) {
        const int c = source.Peek();
        if (c < 0 || !rule.Takes(c)) break;
        source.Take();
        ++taken;
        if (buffer != nullptr && stored + 1 < capacity) {
            buffer[stored++] = static_cast<char>(c);
        }
        if (rule.EndsWith(c)) break;
    }
    if (buffer != nullptr && capacity > 0) {
        buffer[stored] = '\0';
    }
    const bool mustMatch = spec.conversion == 's' || spec.conversion == '[';
    return taken == 0 && mustMatch ? -1 : static_cast<long>(stored);
}

// "#<n><length><bytes>" or "#0<bytes up to END>" into at most `capacity`
// words of `wordBytes`; returns the words stored, or -1 when the input
// holds no block here.
long ScanBlock(FormattedSource& source, size_t wordBytes, size_t capacity, unsigned char* words) {
    SkipBlanks(source);
    if (source.Peek() != '#') return -1;
    source.Take();
    const int digitsChar = source.Peek();
    if (digitsChar < '0' || digitsChar > '9') return -1;
    source.Take();
    const int digits = digitsChar - '0';
    bool indefinite = digits == 0;
    uint64_t length = 0;
    for (int i = 0; i < digits; ++i) {
        const int c = source.Peek();
        if (c < '0' || c > '9') return -1;
        source.Take();
        length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    size_t stored = 0;
    uint64_t read = 0;
    uint32_t word = 0;
    size_t inWord = 0;
    while (indefinite || read < length) {
        const int c = source.Peek();
        if (c < 0) break;
        source.Take();
        ++read;
        word = (word << 8) | static_cast<uint32_t>(c);
        if (++inWord < wordBytes) continue;
        if (words != nullptr && stored < capacity) {
            if (wordBytes == 1) {
                words[stored] = static_cast<unsigned char>(word);
            } else if (wordBytes == 2) {
                const uint16_t value = static_cast<uint16_t>(word);
                std::memcpy(words + stored * 2, &value, 2);
            } else {
                std::memcpy(words + stored * 4, &word, 4);
            }
            ++stored;
        }
        word = 0;
        inWord = 0;
    }
    return static_cast<long>(stored);
}

size_t BlockWordBytes(SizeModifier size) {
    if (size == SizeModifier::Short) return 2;
    if (size == SizeModifier::Long) return 4;
    return 1;
}

// The result of one conversion: made, not matched (the scan ends without
// error), or failed with a status.
struct Scanned {
    bool matched = true;
    ViStatus status = VI_SUCCESS;
};

Scanned Unmatched() {
    Scanned result;
    result.matched = false;
    return result;
}

Scanned Failed(ViStatus status) {
    Scanned result;
    result.matched = false;
    result.status = status;
    return result;
}

// %,Nd %,#d: the capacity and where the count goes back.
Scanned ScanArrayConversion(FormattedSource& source, const FormatSpec& spec, bool assign, va_list* arguments) {
    if (!IsIntegerConversion(spec.conversion) && !IsRealConversion(spec.conversion)) {
        return Failed(VI_ERROR_INV_FMT);
    }
    if (spec.arrayCountFromArgument) {
        // ',*' names an output count; reading needs a capacity it can trust.
        return Failed(VI_ERROR_INV_FMT);
    }
    ViInt32* count = nullptr;
    size_t capacity = spec.arrayCount;
    if (spec.arrayCountInOut) {
        count = va_arg(*arguments, ViInt32*);
        if (count == nullptr || *count < 0) return Failed(VI_ERROR_USER_BUF);
        capacity = static_cast<size_t>(*count);
    }
    unsigned char* array = assign ? va_arg(*arguments, unsigned char*) : nullptr;
    if (assign && array == nullptr) return Failed(VI_ERROR_USER_BUF);
    const size_t read = ScanArray(source, spec, capacity, array);
    if (count != nullptr) *count = static_cast<ViInt32>(read);
    return read == 0 ? Unmatched() : Scanned();
}

Scanned ScanBlockConversion(FormattedSource& source, const FormatSpec& spec, bool assign, va_list* arguments) {
    if (spec.size != SizeModifier::None && spec.size != SizeModifier::Short && spec.size != SizeModifier::Long) {
        return Failed(VI_ERROR_INV_FMT);
    }
    ViInt32* count = nullptr;
    size_t capacity = 0;
    if (spec.countArgument) {
        count = va_arg(*arguments, ViInt32*);
        if (count == nullptr || *count < 0) return Failed(VI_ERROR_USER_BUF);
        capacity = static_cast<size_t>(*count);
    } else if (spec.hasWidth && !spec.widthFromArgument) {
        capacity = static_cast<size_t>(spec.width);
    } else if (assign) {
        // Without a count nothing bounds what the block would write.
        return Failed(VI_ERROR_INV_FMT);
    }
    unsigned char* words = assign ? va_arg(*arguments, unsigned char*) : nullptr;
    if (assign && words == nullptr) return Failed(VI_ERROR_USER_BUF);
    const long stored = ScanBlock(source, BlockWordBytes(spec.size), capacity, words);
    if (stored < 0) return Unmatched();
    if (count != nullptr) *count = static_cast<ViInt32>(stored);
    return Scanned();
}

Scanned ScanTextConversion(FormattedSource& source, const FormatSpec& spec, char terminationCharacter,
                           bool assign, va_list* arguments) {
    ViInt32* size = nullptr;
    size_t capacity = kUnbounded;
    if (spec.countArgument) {
        size = va_arg(*arguments, ViInt32*);
        if (size == nullptr || *size <= 0) return Failed(VI_ERROR_USER_BUF);
        capacity = static_cast<size_t>(*size);
    }
    const size_t width = spec.hasWidth && !spec.widthFromArgument ? static_cast<size_t>(spec.width) : kUnbounded;
    if (capacity == kUnbounded && width != kUnbounded) {
        capacity = width + 1;
    }
    char* buffer = assign ? va_arg(*arguments, char*) : nullptr;
    if (assign && buffer == nullptr) return Failed(VI_ERROR_USER_BUF);
    const long stored = ScanText(source, spec, terminationCharacter, width, buffer, capacity);
    if (stored < 0) return Unmatched();
    if (size != nullptr) *size = static_cast<ViInt32>(stored);
    return Scanned();
}

Scanned ScanCharacters(FormattedSource& source, const FormatSpec& spec, bool assign, va_list* arguments) {
    const size_t width = spec.hasWidth ? static_cast<size_t>(spec.width) : 1;
    char* buffer = assign ? va_arg(*arguments, char*) : nullptr;
    if (assign && buffer == nullptr) return Failed(VI_ERROR_USER_BUF);
    for (size_t i = 0; i < width; ++i) {
        const int c = source.Peek();
        if (c < 0) return i == 0 ? Unmatched() : Scanned();
        source.Take();
        if (buffer != nullptr) buffer[i] = static_cast<char>(c);
    }
    return Scanned();
}

Scanned ScanConversion(FormattedSource& source, const FormatSpec& spec, char terminationCharacter,
                       va_list* arguments) {
    // In input '*' before the conversion suppresses the assignment.
    const bool assign = !spec.widthFromArgument || spec.conversion == 'b';
    const char c = spec.conversion;
    if (c == 'b') return ScanBlockConversion(source, spec, true, arguments);
    if (spec.isArray) return ScanArrayConversion(source, spec, assign, arguments);
    if (IsIntegerConversion(c) || IsRealConversion(c)) {
        void* destination = assign ? va_arg(*arguments, void*) : nullptr;
        if (assign && destination == nullptr) return Failed(VI_ERROR_USER_BUF);
        const size_t width = spec.hasWidth && !spec.widthFromArgument ? static_cast<size_t>(spec.width) : kUnbounded;
        return ScanNumber(source, spec, width, destination) ? Scanned() : Unmatched();
    }
    if (c == 's' || c == 't' || c == 'T' || c == '[') {
        return ScanTextConversion(source, spec, terminationCharacter, assign, arguments);
    }
    if (c == 'c') return ScanCharacters(source, spec, assign, arguments);
    return Failed(VI_ERROR_INV_FMT);
}

}  // namespace

ViStatus ScanInput(FormattedSource& source, const char* format, char terminationCharacter, va_list* arguments) {
    if (format == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    size_t at = 0;
    while (format[at] != '\0') {
        const char c = format[at];
        if (IsBlank(static_cast<unsigned char>(c))) {
            SkipBlanks(source);
            ++at;
            continue;
        }
        if (c != '%') {
            if (source.Peek() != static_cast<unsigned char>(c)) {
                return source.Failure();
            }
            source.Take();
            ++at;
            continue;
        }
        FormatSpec spec;
        if (!ReadFormatSpec(format, at, spec)) {
            return VI_ERROR_INV_FMT;
        }
        if (spec.conversion == '%') {
            SkipBlanks(source);
            if (source.Peek() != '%') {
                return source.Failure();
            }
            source.Take();
            continue;
        }
        const Scanned scanned = ScanConversion(source, spec, terminationCharacter, arguments);
        if (scanned.status != VI_SUCCESS) {
            return scanned.status;
        }
        // A read that failed behind the conversion (a time-out) ends the
        // scan with its status, whether or not the conversion took bytes.
        if (source.Failure() != VI_SUCCESS || !scanned.matched) {
            return source.Failure();
        }
    }
    return VI_SUCCESS;
}
