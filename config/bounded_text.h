#pragma once
// Bounded text handling for the fixed buffers of the configuration store,
// for narrow (char) and UTF-16 (wchar_t) texts alike. Every function keeps
// within the capacity it is given and leaves the destination terminated.

#include <windows.h>

#include <cstddef>

namespace bounded_text {

// Length of `text`, looking at no more than `capacity` characters; returns
// `capacity` when there is no terminator among them.
template <typename Char>
size_t Length(const Char* text, size_t capacity) {
    size_t length = 0;
    while (length < capacity && text[length] != 0) {
        ++length;
    }
    return length;
}

// Copies `source` into `destination` (capacity at least 1), cutting it when
// it does not fit. Returns false when it was cut.
template <typename Char>
bool Copy(Char* destination, size_t capacity, const Char* source) {
    size_t i = 0;
    for (; i + 1 < capacity && source[i] != 0; ++i) {
        destination[i] = source[i];
    }
    destination[i] = 0;
    return source[i] == 0;
}

// Appends `source` to the terminated text of `length` characters in
// `destination`, cutting it at the end of the buffer. Returns false when it
// was cut.
template <typename Char>
bool Append(Char* destination, size_t capacity, size_t* length, const Char* source) {
    size_t i = *length;
    const Char* next = source;
    for (; i + 1 < capacity && *next != 0; ++i, ++next) {
        destination[i] = *next;
    }
    destination[i] = 0;
    *length = i;
    return *next == 0;
}

// ASCII letters compared without regard to case; every other character,
// among them the non-ASCII letters of any code page, must match exactly.
template <typename Char>
bool EqualIgnoringAsciiCase(const Char* a, const Char* b) {
    for (;; ++a, ++b) {
        Char x = *a;
        Char y = *b;
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<Char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<Char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
        if (x == 0) {
            return true;
        }
    }
}

// Makes the `bytes` that a registry read put into `buffer` (capacity in
// characters) a terminated text. The registry hands back what was stored, of
// whatever type: the text ends at the first zero character, a trailing odd
// byte of a wide read is not a character, and a value without a terminator
// gets one. Returns false, leaving the first capacity-1 characters, when the
// value fills the whole buffer without a terminator: the text was longer than
// the buffer can hold.
template <typename Char>
bool TerminateRead(Char* buffer, size_t capacity, DWORD bytes) {
    size_t characters = bytes / sizeof(Char);
    if (characters > capacity) {
        characters = capacity;
    }
    if (Length(buffer, characters) < characters) {
        return true;
    }
    if (characters < capacity) {
        buffer[characters] = 0;
        return true;
    }
    buffer[capacity - 1] = 0;
    return false;
}

}  // namespace bounded_text
