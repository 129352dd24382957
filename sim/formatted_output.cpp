#include "sim/formatted_output.h"

#include <cstdio>
#include <cstring>

#include "sim/format_spec.h"

namespace {

// The C printf conversion that prints one value as `spec` asks: flags,
// width and precision (already resolved to numbers), the size and the
// conversion character. Built by us from the parsed spec, never copied from
// the caller's format.
std::string CSpec(const FormatSpec& spec, int width, int precision, const char* size, char conversion) {
    std::string c = "%";
    if (spec.leftAlign) c += '-';
    if (spec.plusSign) c += '+';
    if (spec.blankSign) c += ' ';
    if (spec.zeroPad) c += '0';
    if (spec.alternate) c += '#';
    if (spec.hasWidth) c += std::to_string(width);
    if (spec.hasPrecision) c += "." + std::to_string(precision);
    c += size;
    c += conversion;
    return c;
}

template <typename T>
void Append(std::string& out, const std::string& cSpec, T value) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, cSpec.c_str(), value);
    if (n < 0) {
        return;
    }
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    std::string large(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&large[0], large.size(), cSpec.c_str(), value);
    out.append(large.data(), static_cast<size_t>(n));
}

bool IsUnsignedConversion(char c) {
    return c == 'u' || c == 'x' || c == 'X' || c == 'o';
}

// One integer taken from the arguments (a scalar is promoted to int, long
// or long long) and printed.
void AppendInteger(std::string& out, const FormatSpec& spec, int width, int precision, va_list* arguments) {
    const char c = spec.conversion == 'i' ? 'd' : spec.conversion;
    switch (spec.size) {
        case SizeModifier::LongLong:
            if (IsUnsignedConversion(c)) {
                Append(out, CSpec(spec, width, precision, "ll", c), va_arg(*arguments, unsigned long long));
            } else {
                Append(out, CSpec(spec, width, precision, "ll", c), va_arg(*arguments, long long));
            }
            return;
        case SizeModifier::Long:
            if (IsUnsignedConversion(c)) {
                Append(out, CSpec(spec, width, precision, "l", c), va_arg(*arguments, unsigned long));
            } else {
                Append(out, CSpec(spec, width, precision, "l", c), va_arg(*arguments, long));
            }
            return;
        case SizeModifier::Short: {
            const int promoted = va_arg(*arguments, int);
            if (IsUnsignedConversion(c)) {
                Append(out, CSpec(spec, width, precision, "", c),
                       static_cast<unsigned>(static_cast<unsigned short>(promoted)));
            } else {
                Append(out, CSpec(spec, width, precision, "", c), static_cast<int>(static_cast<short>(promoted)));
            }
            return;
        }
        default:
            if (IsUnsignedConversion(c)) {
                Append(out, CSpec(spec, width, precision, "", c), va_arg(*arguments, unsigned));
            } else {
                Append(out, CSpec(spec, width, precision, "", c), va_arg(*arguments, int));
            }
            return;
    }
}

void AppendReal(std::string& out, const FormatSpec& spec, int width, int precision, va_list* arguments) {
    if (spec.size == SizeModifier::LongDouble) {
        // Printed through double: the C runtime's long double differs from
        // the compiler's on some Windows toolchains, double never does.
        const long double value = va_arg(*arguments, long double);
        Append(out, CSpec(spec, width, precision, "", spec.conversion), static_cast<double>(value));
        return;
    }
    Append(out, CSpec(spec, width, precision, "", spec.conversion), va_arg(*arguments, double));
}

// The elements of an array, each held as Stored and printed as Printed
// (a short is printed as the int it promotes to, a long double as a
// double), with the scalar's conversion, separated by commas.
template <typename Stored, typename Printed>
void AppendElements(std::string& out, const FormatSpec& spec, int width, int precision, const void* array,
                    size_t count, const char* size) {
    const Stored* values = static_cast<const Stored*>(array);
    const char c = spec.conversion == 'i' ? 'd' : spec.conversion;
    const std::string cSpec = CSpec(spec, width, precision, size, c);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            out += ',';
        }
        Append(out, cSpec, static_cast<Printed>(values[i]));
    }
}

ViStatus AppendArray(std::string& out, const FormatSpec& spec, int width, int precision, va_list* arguments) {
    size_t count = spec.arrayCount;
    if (spec.arrayCountFromArgument) {
        const int given = va_arg(*arguments, int);
        if (given < 0) {
            return VI_ERROR_INV_FMT;
        }
        count = static_cast<size_t>(given);
    } else if (spec.arrayCountInOut) {
        const ViInt32* given = va_arg(*arguments, ViInt32*);
        if (given == nullptr || *given < 0) {
            return VI_ERROR_INV_FMT;
        }
        count = static_cast<size_t>(*given);
    }
    const void* array = va_arg(*arguments, const void*);
    if (array == nullptr && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    const bool isUnsigned = IsUnsignedConversion(spec.conversion);
    const auto& p = precision;
    const auto& w = width;
    if (IsRealConversion(spec.conversion)) {
        switch (spec.size) {
            case SizeModifier::None: AppendElements<float, double>(out, spec, w, p, array, count, ""); break;
            case SizeModifier::Long: AppendElements<double, double>(out, spec, w, p, array, count, ""); break;
            case SizeModifier::LongDouble:
                AppendElements<long double, double>(out, spec, w, p, array, count, "");
                break;
            default: return VI_ERROR_INV_FMT;
        }
        return VI_SUCCESS;
    }
    switch (spec.size) {
        case SizeModifier::Short:
            if (isUnsigned) {
                AppendElements<unsigned short, unsigned>(out, spec, w, p, array, count, "");
            } else {
                AppendElements<short, int>(out, spec, w, p, array, count, "");
            }
            break;
        case SizeModifier::Long:
            if (isUnsigned) {
                AppendElements<unsigned long, unsigned long>(out, spec, w, p, array, count, "l");
            } else {
                AppendElements<long, long>(out, spec, w, p, array, count, "l");
            }
            break;
        case SizeModifier::LongLong:
            if (isUnsigned) {
                AppendElements<unsigned long long, unsigned long long>(out, spec, w, p, array, count, "ll");
            } else {
                AppendElements<long long, long long>(out, spec, w, p, array, count, "ll");
            }
            break;
        case SizeModifier::None:
            if (isUnsigned) {
                AppendElements<unsigned, unsigned>(out, spec, w, p, array, count, "");
            } else {
                AppendElements<int, int>(out, spec, w, p, array, count, "");
            }
            break;
        default:
            return VI_ERROR_INV_FMT;
    }
    return VI_SUCCESS;
}

// "#<digits of the length><length><bytes>", each word most significant
// byte first.
ViStatus AppendBlock(std::string& out, const FormatSpec& spec, va_list* arguments) {
    size_t count = 0;
    if (spec.countArgument) {
        const ViInt32 given = va_arg(*arguments, ViInt32);
        if (given < 0) {
            return VI_ERROR_INV_FMT;
        }
        count = static_cast<size_t>(given);
    } else if (spec.widthFromArgument) {
        const int given = va_arg(*arguments, int);
        if (given < 0) {
            return VI_ERROR_INV_FMT;
        }
        count = static_cast<size_t>(given);
    } else if (spec.hasWidth) {
        count = static_cast<size_t>(spec.width);
    } else {
        // A block's length must come from somewhere: the width or '#'.
        return VI_ERROR_INV_FMT;
    }
    size_t wordBytes = 1;
    if (spec.size == SizeModifier::Short) {
        wordBytes = 2;
    } else if (spec.size == SizeModifier::Long) {
        wordBytes = 4;
    } else if (spec.size != SizeModifier::None) {
        return VI_ERROR_INV_FMT;
    }
    const unsigned char* data = va_arg(*arguments, const unsigned char*);
    if (data == nullptr && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    const std::string length = std::to_string(count * wordBytes);
    out += '#';
    out += std::to_string(length.size());
    out += length;
    for (size_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        if (wordBytes == 1) {
            word = data[i];
        } else if (wordBytes == 2) {
            uint16_t value;
            std::memcpy(&value, data + i * 2, 2);
            word = value;
        } else {
            uint32_t value;
            std::memcpy(&value, data + i * 4, 4);
            word = value;
        }
        for (size_t b = wordBytes; b-- > 0;) {
            out += static_cast<char>((word >> (8 * b)) & 0xFF);
        }
    }
    return VI_SUCCESS;
}

ViStatus AppendConversion(std::string& out, const FormatSpec& spec, va_list* arguments) {
    int width = spec.width;
    int precision = spec.precision;
    FormatSpec resolved = spec;
    if (spec.conversion != 'b' && spec.widthFromArgument) {
        width = va_arg(*arguments, int);
        if (width < 0) {
            resolved.leftAlign = true;
            width = width == -2147483647 - 1 ? 0 : -width;
        }
    }
    if (spec.precisionFromArgument) {
        precision = va_arg(*arguments, int);
        if (precision < 0) {
            resolved.hasPrecision = false;
        }
    }
    const char c = spec.conversion;
    if (c == 'b') {
        return AppendBlock(out, spec, arguments);
    }
    if (spec.isArray) {
        if (!IsIntegerConversion(c) && !IsRealConversion(c)) {
            return VI_ERROR_INV_FMT;
        }
        return AppendArray(out, resolved, width, precision, arguments);
    }
    if (IsIntegerConversion(c)) {
        AppendInteger(out, resolved, width, precision, arguments);
        return VI_SUCCESS;
    }
    if (IsRealConversion(c)) {
        AppendReal(out, resolved, width, precision, arguments);
        return VI_SUCCESS;
    }
    if (c == 'c') {
        Append(out, CSpec(resolved, width, 0, "", 'c'), va_arg(*arguments, int));
        return VI_SUCCESS;
    }
    if (c == 's') {
        const char* text = va_arg(*arguments, const char*);
        Append(out, CSpec(resolved, width, precision, "", 's'), text == nullptr ? "" : text);
        return VI_SUCCESS;
    }
    if (c == 't' || c == 'T' || c == '[') {
        return VI_ERROR_NSUP_FMT;
    }
    return VI_ERROR_INV_FMT;
}

}  // namespace

ViStatus FormatOutput(const char* format, va_list* arguments, FormattedMessage& message) {
    message = FormattedMessage();
    if (format == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    size_t at = 0;
    while (format[at] != '\0') {
        const char c = format[at];
        if (c != '%') {
            message.bytes += c;
            if (c == '\n') {
                message.endsAt.push_back(message.bytes.size());
            }
            ++at;
            continue;
        }
        FormatSpec spec;
        if (!ReadFormatSpec(format, at, spec)) {
            return VI_ERROR_INV_FMT;
        }
        if (spec.conversion == '%') {
            message.bytes += '%';
            continue;
        }
        const ViStatus status = AppendConversion(message.bytes, spec, arguments);
        if (status != VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}
