#pragma once
// One line of the trace, built field by field in a buffer of its own without
// formatting calls or allocation:
//
//   TraceLine line(tenthsUs);
//   line.Json("resource", quotedResource).Text("op", "poke16").Hex("address", 6).Hex("value", 1);
//   trace.Write(line);
//
// gives {"us": 12.5, "resource": "VXI0::8::INSTR", "op": "poke16", "address": "0x6", "value": "0x1"}.
// Keys and the texts given to Text() are the program's own words, written
// as they are; names from a file are handed over already quoted as JSON.
// A line that does not fit is marked, and the trace does not write it cut.

#include <cstddef>
#include <cstdint>
#include <cstring>

class TraceLine {
public:
    static constexpr size_t kMaxBytes = 2048;

    // Starts the line with its time, in tenths of a microsecond.
    explicit TraceLine(uint64_t tenthsUs) {
        Append("{\"us\": ");
        Tenths(tenthsUs);
    }

    // "key": "text"
    TraceLine& Text(const char* key, const char* text) {
        Key(key);
        Append("\"");
        Append(text);
        Append("\"");
        return *this;
    }
    // "key": json, for a value already written as JSON (a quoted name, true).
    TraceLine& Json(const char* key, const char* json) {
        Key(key);
        Append(json);
        return *this;
    }
    // "key": "0x1F"
    TraceLine& Hex(const char* key, uint64_t value) {
        Key(key);
        Append("\"0x");
        HexDigits(value);
        Append("\"");
        return *this;
    }
    // "key": 31
    TraceLine& Number(const char* key, uint64_t value) {
        Key(key);
        Decimal(value);
        return *this;
    }
    // "key": 12.5, a time in tenths of a microsecond written in microseconds.
    TraceLine& Time(const char* key, uint64_t tenthsUs) {
        Key(key);
        Tenths(tenthsUs);
        return *this;
    }

    // False when the line did not fit in kMaxBytes.
    bool fits() const { return fits_; }
    // The whole line, closed and ended with a newline.
    const char* data() {
        Close();
        return text_;
    }
    size_t size() {
        Close();
        return size_;
    }

private:
    void Key(const char* key) {
        Append(", \"");
        Append(key);
        Append("\": ");
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void Append(const char* text, size_t length) {
        // Room is kept for the closing "}\n".
        if (closed_ || length > kMaxBytes - 2 - size_) {
            fits_ = false;
            return;
        }
        std::memcpy(text_ + size_, text, length);
        size_ += length;
    }
    // The digits are made with constant divisors, and in 32 bits once the
    // value fits, which a 32-bit processor divides without a library call.
    void Decimal(uint64_t value) {
        char digits[24];
        size_t at = sizeof digits;
        while (value > 0xFFFFFFFFu) {
            digits[--at] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        uint32_t small = static_cast<uint32_t>(value);
        do {
            digits[--at] = static_cast<char>('0' + small % 10);
            small /= 10;
        } while (small != 0);
        Append(digits + at, sizeof digits - at);
    }
    void HexDigits(uint64_t value) {
        char digits[16];
        size_t at = sizeof digits;
        do {
            digits[--at] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        Append(digits + at, sizeof digits - at);
    }
    void Tenths(uint64_t tenthsUs) {
        uint64_t whole = 0;
        unsigned tenth = 0;
        if (tenthsUs <= 0xFFFFFFFFu) {
            whole = static_cast<uint32_t>(tenthsUs) / 10u;
            tenth = static_cast<uint32_t>(tenthsUs) % 10u;
        } else {
            whole = tenthsUs / 10;
            tenth = static_cast<unsigned>(tenthsUs % 10);
        }
        Decimal(whole);
        const char fraction[2] = {'.', static_cast<char>('0' + tenth)};
        Append(fraction, 2);
    }
    void Close() {
        if (!closed_) {
            std::memcpy(text_ + size_, "}\n", 2);
            size_ += 2;
            closed_ = true;
        }
    }

    char text_[kMaxBytes];
    size_t size_ = 0;
    bool fits_ = true;
    bool closed_ = false;
};
