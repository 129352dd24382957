#pragma once
// The text form of a register macro: one record a line, `#` comments.
//
//   poke8|poke16|poke32 ADDRESS VALUE
//   peek8|peek16|peek32 ADDRESS [-> NAME]
//   modify16 ADDRESS and=MASK or=BITS
//   wait16 ADDRESS mask=MASK value=PATTERN
//   delay COUNTus | COUNTms
//
// Numbers are decimal or hexadecimal with 0x; operation and operand names
// may be written in any case; a read's NAME is a C-style identifier, unique
// in the file.

#include <cstdint>
#include <string>
#include <vector>

struct MacroTextOp {
    uint16_t opcode = 0;
    uint64_t address = 0;
    uint32_t data = 0;
    uint32_t data2 = 0;
    std::string name;  // reads only; empty when the read is not named
    int line = 0;
};

struct MacroTextError {
    int line = 0;    // 0: about the file as a whole
    int column = 0;  // 1-based; 0 with line 0
    std::string message;
    std::string text;  // the line as written, for the caret display
};

struct MacroText {
    std::vector<MacroTextOp> ops;
    std::vector<MacroTextError> errors;  // nothing may run while there are any
    // The file could not be opened or read: `errors` holds why, and says
    // nothing about its text.
    bool unreadable = false;
};

// Limits of what is accepted as a macro file.
constexpr size_t kMacroTextMaxBytes = 16u << 20;
constexpr size_t kMacroTextMaxLineLength = 4096;
constexpr size_t kMacroTextMaxNameLength = 64;
constexpr size_t kMacroTextMaxErrors = 20;

// Parses the whole text of a file.
MacroText ParseMacroText(const std::string& text);

// Reads and parses a file; a file that cannot be read, is too large, is not
// text or holds no operation gives an error with line 0 (and `unreadable`
// when it could not be read at all).
MacroText ParseMacroFile(const std::string& path);

// Characters of a line shown under an error; a longer line is shown as a
// window around the column, its cut ends marked with "...".
constexpr size_t kMacroTextShownLineLength = 72;

// "FILE:LINE:COLUMN: error: MESSAGE", the line (or its window) and a caret
// under the column (tabs kept, so that the caret lines up), each ending in a
// newline.
std::string FormatMacroTextError(const std::string& file, const MacroTextError& error);

// Parses a number as the text form writes it (decimal, or hex with 0x);
// false when it is not one or does not fit 64 bits.
bool ParseMacroNumber(const std::string& text, uint64_t* value);
