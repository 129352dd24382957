#include "tools/macrorun/macro_text.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "macro/macroext.h"
#include "common/text_decoding.h"

namespace {

struct Token {
    std::string text;
    int column;  // 1-based
};

// What one line says, before it becomes a record.
struct Line {
    int number;
    // A reference, not a copy: the string given to Tokenize must outlive the Line.
    const std::string& text;
    std::vector<Token> tokens;
    int endColumn;  // column just after the last character before a comment
};

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for the negative values
    // that a plain char can hold for bytes from 0x80 up.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Hex(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits a line at blanks, up to a `#`.
Line Tokenize(int number, const std::string& text) {
    Line line{number, text, {}, 1};
    size_t i = 0;
    while (i < text.size() && text[i] != '#') {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        // A # ends a token even without a blank before it, so "0x10#note" yields the token "0x10".
        while (i < text.size() && !IsBlank(text[i]) && text[i] != '#') {
            ++i;
        }
        line.tokens.push_back({text.substr(start, i - start), static_cast<int>(start) + 1});
        // Moved on after each token, so blanks before a comment don't count: in "poke8 0x10  # x"
        // the last token ends at column 10 and endColumn is 11, where a missing operand is
        // reported.
        line.endColumn = static_cast<int>(i) + 1;
    }
    return line;
}

bool IsName(const std::string& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Checks one line and is then done with. The helpers that return false or a null pointer have
// already reported why, so a caller just returns without adding an error of its own. A line with
// tokens thus ends in exactly one record or exactly one error. The class holds references, so the
// line, the result and the map must outlive it.
class LineParser {
public:
    LineParser(const Line& line, MacroText& out, std::map<std::string, int>& names)
        : line_(line), out_(out), names_(names) {}

    void Parse() {
        if (line_.tokens.empty()) {
            return;
        }
        // Operations are matched without regard to case, while messages about an unknown one quote
        // it as it was written.
        const std::string op = Lower(line_.tokens[0].text);
        MacroTextOp record;
        record.line = line_.number;
        bool parsed = false;
        if (op == "poke8" || op == "poke16" || op == "poke32") {
            parsed = Poke(op, record);
        } else if (op == "peek8" || op == "peek16" || op == "peek32") {
            parsed = Peek(op, record);
        } else if (op == "modify16") {
            record.opcode = MACRO_OP_MODIFY16;
            parsed = AddressAndPair(op, "and", "or", record);
        } else if (op == "wait16") {
            record.opcode = MACRO_OP_WAIT16;
            parsed = AddressAndPair(op, "mask", "value", record);
        } else if (op == "delay") {
            parsed = Delay(record);
        } else {
            Error(line_.tokens[0].column,
                  "unknown operation '" + line_.tokens[0].text +
                      "' (poke8/16/32, peek8/16/32, modify16, wait16 or delay)");
        }
        // A refused line may leave the record half filled; it is dropped here and never reaches
        // the list.
        if (parsed) {
            out_.ops.push_back(record);
        }
    }

private:
    void Error(int column, const std::string& message) {
        // The whole line is copied into the error, so that it can still be shown once the parsed
        // text is gone.
        out_.errors.push_back({line_.number, column, message, line_.text});
    }

    // The token at `index`, or an error at the end of the line naming what
    // is missing.
    const Token* Operand(size_t index, const std::string& op, const char* what) {
        if (index < line_.tokens.size()) {
            return &line_.tokens[index];
        }
        Error(line_.endColumn, op + " needs " + what);
        return nullptr;
    }

    // The count includes the operation itself: "poke8 ADDRESS VALUE" is 3. The token at that index
    // is therefore the first one too many, and the error points at it.
    bool NoMoreThan(size_t count, const std::string& op) {
        if (line_.tokens.size() <= count) {
            return true;
        }
        const Token& extra = line_.tokens[count];
        Error(extra.column, "unexpected '" + extra.text + "' after the operands of " + op);
        return false;
    }

    // The maximum is inclusive. The number is stored before its range is checked, so after false
    // the target may hold a value that is too large and must not be used.
    bool Number(int column, const std::string& text, uint64_t max, const std::string& what, uint64_t* value) {
        if (!ParseMacroNumber(text, value)) {
            Error(column, "'" + text + "' is not a number (decimal, or hexadecimal with 0x)");
            return false;
        }
        if (*value > max) {
            // States the limit in the base the user wrote: for poke8, "300" is answered with at
            // most 255 and "0x1FF" with at most 0xFF.
            const bool decimal = text.size() < 2 || (text[1] != 'x' && text[1] != 'X');
            Error(column, text + " is out of range for " + what + " (at most " +
                              (decimal ? std::to_string(max) : Hex(max)) + ")");
            return false;
        }
        return true;
    }

    bool Address(const std::string& op, MacroTextOp& record) {
        const Token* token = Operand(1, op, "an address");
        // With UINT64_MAX as the limit the range check cannot fail; an address of more than 64
        // bits is refused earlier, as not a number.
        return token != nullptr &&
               Number(token->column, token->text, UINT64_MAX, "an address", &record.address);
    }

    // Largest value of the operation's width: "...8", "...16" or "...32".
    static uint64_t WidthMax(const std::string& op) {
        // Relies on "poke" and "peek" both having four letters: "poke16" leaves "16". Whatever is
        // neither "8" nor "16" counts as 32 bits, so the function suits these six operations and
        // no others.
        const std::string width = op.substr(4);
        return width == "8" ? 0xFF : width == "16" ? 0xFFFF : 0xFFFFFFFF;
    }

    bool Poke(const std::string& op, MacroTextOp& record) {
        const uint64_t max = WidthMax(op);
        record.opcode = max == 0xFF ? MACRO_OP_POKE8 : max == 0xFFFF ? MACRO_OP_POKE16 : MACRO_OP_POKE32;
        if (!Address(op, record)) {
            return false;
        }
        const Token* token = Operand(2, op, "a value after the address");
        uint64_t value = 0;
        if (token == nullptr || !Number(token->column, token->text, max, "a value of " + op, &value)) {
            return false;
        }
        // Loses nothing, as the number was checked against a maximum of at most 0xFFFFFFFF.
        record.data = static_cast<uint32_t>(value);
        return NoMoreThan(3, op);
    }

    bool Peek(const std::string& op, MacroTextOp& record) {
        const uint64_t max = WidthMax(op);
        record.opcode = max == 0xFF ? MACRO_OP_PEEK8 : max == 0xFFFF ? MACRO_OP_PEEK16 : MACRO_OP_PEEK32;
        if (!Address(op, record)) {
            return false;
        }
        // Naming the value is optional; without an arrow the name of the record stays empty.
        if (line_.tokens.size() == 2) {
            return true;
        }
        // "-> name", or "->name" written together.
        const Token& arrow = line_.tokens[2];
        if (arrow.text.compare(0, 2, "->") != 0) {
            Error(arrow.column, "unexpected '" + arrow.text + "' after the address of " + op +
                                    " (name the value with -> NAME)");
            return false;
        }
        // Skips the two characters of the arrow, in the column as well: in "peek8 0x10 ->x" the
        // arrow stands at column 12 and the name at 14.
        Token name = {arrow.text.substr(2), arrow.column + 2};
        // The number of tokens the line may have: 3 when the name is attached to the arrow, 4 when
        // it follows as a token of its own.
        size_t used = 3;
        if (name.text.empty()) {
            const Token* given = Operand(3, op, "a name after ->");
            if (given == nullptr) {
                return false;
            }
            name = *given;
            used = 4;
        }
        if (!IsName(name.text) || name.text.size() > kMacroTextMaxNameLength) {
            Error(name.column, "'" + name.text + "' is not a name (letters, digits and _, not starting with a digit, "
                                                 "at most " + std::to_string(kMacroTextMaxNameLength) +
                                   " characters)");
            return false;
        }
        // The map leads from a name to the line that introduced it. Names are compared as written,
        // so "Id" and "id" are two different names.
        auto known = names_.find(name.text);
        if (known != names_.end()) {
            Error(name.column, "the name '" + name.text + "' is already used on line " + std::to_string(known->second));
            return false;
        }
        if (!NoMoreThan(used, op)) {
            return false;
        }
        // Registered after the last check, so that a refused line does not reserve its name and
        // cause a second error further down.
        names_[name.text] = line_.number;
        record.name = name.text;
        return true;
    }

    // "ADDRESS first=N second=N", in either order, each once, 16 bits.
    bool AddressAndPair(const std::string& op, const std::string& first, const std::string& second,
                        MacroTextOp& record) {
        if (!Address(op, record)) {
            return false;
        }
        const std::string expected = first + "= and " + second + "=";
        bool seen[2] = {false, false};
        uint32_t values[2] = {0, 0};
        for (size_t i = 2; i < line_.tokens.size(); ++i) {
            const Token& token = line_.tokens[i];
            const size_t equals = token.text.find('=');
            // Without an equals sign the substring is the whole token, so a bare "and" would match
            // as a key; the test for npos below is what refuses it. For the same reason "and = 1"
            // with blanks is not accepted.
            const std::string key = Lower(token.text.substr(0, equals));
            const int which = key == first ? 0 : key == second ? 1 : -1;
            if (equals == std::string::npos || which < 0) {
                Error(token.column, "unexpected '" + token.text + "': " + op + " takes " + expected);
                return false;
            }
            if (seen[which]) {
                Error(token.column, key + "= is given twice");
                return false;
            }
            uint64_t value = 0;
            const std::string number = token.text.substr(equals + 1);
            // Points at the number and not at the key: in "modify16 0x04 and=0xZZ" the token
            // starts at column 15, its equals sign is at offset 3, and the error is placed at
            // column 19.
            if (!Number(token.column + static_cast<int>(equals) + 1, number, 0xFFFF, key + "= of " + op,
                        &value)) {
                return false;
            }
            seen[which] = true;
            values[which] = static_cast<uint32_t>(value);
        }
        if (!seen[0] || !seen[1]) {
            // Names just the missing half when the other one was given, or both when neither was.
            Error(line_.endColumn, op + " needs " + (seen[0] ? second + "=" : seen[1] ? first + "=" : expected));
            return false;
        }
        // The parameter order decides the field, not the order on the line: "and" or "mask" goes
        // to data, "or" or "value" to data2.
        record.data = values[0];
        record.data2 = values[1];
        return true;
    }

    bool Delay(MacroTextOp& record) {
        record.opcode = MACRO_OP_DELAY;
        const Token* token = Operand(1, "delay", "a time such as 1500us or 2ms");
        if (token == nullptr) {
            return false;
        }
        const std::string lower = Lower(token->text);
        // Asking for more than two characters means that a bare "us" has no count and falls
        // through to the message about units. The unit must touch the count, since "2 ms" arrives
        // as two tokens.
        const bool micro = lower.size() > 2 && lower.compare(lower.size() - 2, 2, "us") == 0;
        const bool milli = lower.size() > 2 && lower.compare(lower.size() - 2, 2, "ms") == 0;
        if (!micro && !milli) {
            Error(token->column, DelayUnitMessage(token->text));
            return false;
        }
        const std::string count = token->text.substr(0, token->text.size() - 2);
        const uint64_t max = micro ? kMaxDelayUs : kMaxDelayMs;
        uint64_t value = 0;
        if (!Number(token->column, count, max, micro ? "a delay in us" : "a delay in ms", &value)) {
            return false;
        }
        // The record holds microseconds in either case, so "2ms" is stored as 2000.
        record.data = static_cast<uint32_t>(micro ? value : value * 1000);
        return NoMoreThan(2, "delay");
    }

    static constexpr uint64_t kMaxDelayUs = 0xFFFFFFFFull;
    // Rounded down to 4294967, so that the largest delay in ms becomes 4294967000 us and still
    // fits in 32 bits.
    static constexpr uint64_t kMaxDelayMs = kMaxDelayUs / 1000;

    // Why a delay without us or ms is refused, with the form to write where
    // one follows from what was written: a bare count, or seconds.
    static std::string DelayUnitMessage(const std::string& text) {
        uint64_t count = 0;
        if (ParseMacroNumber(text, &count)) {
            return "delay needs a unit: '" + text + "us' or '" + text + "ms'";
        }
        // For "2s" the part before the final s parses as 2, and the message proposes 2000ms.
        // "1.5s" does not parse and gets the general message at the end.
        const bool seconds = text.size() > 1 && (text.back() == 's' || text.back() == 'S') &&
                             ParseMacroNumber(text.substr(0, text.size() - 1), &count);
        // Compared before multiplying, so the product cannot overflow: 4294s becomes 4294000ms,
        // while 4295s is reported as too long.
        if (seconds && count <= kMaxDelayMs / 1000) {
            return "delay takes us or ms, not seconds: write " + std::to_string(count * 1000) + "ms";
        }
        if (seconds) {
            return "'" + text + "' is too long for a delay (at most " + std::to_string(kMaxDelayMs) + "ms)";
        }
        return "'" + text + "' is not a time: delay takes a count with us or ms, such as 1500us or 2ms";
    }

    const Line& line_;
    MacroText& out_;
    std::map<std::string, int>& names_;
};

MacroTextError FileError(const std::string& message) {
    return {0, 0, message, ""};
}

// "the system cannot find the file specified (Windows error 2)": the
// system's text for an error, when it has one, and its number.
std::string WindowsErrorText(DWORD error) {
    // IGNORE_INSERTS leaves placeholders such as %1 in the system's text alone; without it
    // FormatMessage would look for arguments that are not passed.
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    // System messages usually end in a full stop and a line break, which would split the text from
    // the number appended in parentheses.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.' ||
                          text[length - 1] == ' ')) {
        text[--length] = '\0';
    }
    const std::string number = "Windows error " + std::to_string(error);
    if (length == 0) {
        return number;
    }
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return std::string(text, length) + " (" + number + ")";
}

}  // namespace

// Accepts the whole string or nothing: a sign, a blank or a trailing letter makes it fail. Leading
// zeros do not mean octal, so "010" is 10. A bare "0x" is too short for hexadecimal and fails as a
// decimal number at the x.
bool ParseMacroNumber(const std::string& text, uint64_t* value) {
    if (text.empty()) {
        return false;
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned base = hex ? 16 : 10;
    uint64_t result = 0;
    for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned digit = 0;
        if (std::isdigit(c)) {
            digit = c - '0';
        } else if (hex && std::isxdigit(c)) {
            digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
        } else {
            return false;
        }
        // Tests for overflow before it can happen. For 18446744073709551615 the last digit is 5
        // and the result so far equals the limit, so it passes; with a final 6 the limit is one
        // lower and the number is refused.
        if (result > (UINT64_MAX - digit) / base) {
            return false;
        }
        result = result * base + digit;
    }
    *value = result;
    return true;
}

MacroText ParseMacroText(const std::string& text) {
    MacroText out;
    std::map<std::string, int> names;
    size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;  // a UTF-8 byte order mark
    }
    int number = 0;
    // A line adds at most one error, so testing the count between lines is enough to keep it from
    // exceeding the maximum.
    while (start < text.size() && out.errors.size() < kMacroTextMaxErrors) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string lineText = text.substr(start, end - start);
        // The split is at LF, so a file with CRLF line ends leaves a CR that would otherwise stick
        // to the last token.
        if (!lineText.empty() && lineText.back() == '\r') {
            lineText.pop_back();
        }
        ++number;
        // For a last line without a line break this lands one past the size of the text, which
        // ends the loop.
        start = end + 1;
        // An overlong line is not parsed. The error keeps one character more than the limit and
        // its column points at that character, the first one over.
        if (lineText.size() > kMacroTextMaxLineLength) {
            out.errors.push_back({number, static_cast<int>(kMacroTextMaxLineLength) + 1,
                                  "line longer than " + std::to_string(kMacroTextMaxLineLength) + " characters",
                                  lineText.substr(0, kMacroTextMaxLineLength + 1)});
            continue;
        }
        // The Line is a temporary that lives until the end of this statement, so the parser
        // referring to it must not be kept beyond it.
        LineParser(Tokenize(number, lineText), out, names).Parse();
    }
    // Added only when nothing else was reported, since a file whose lines were all refused has no
    // records either.
    if (out.errors.empty() && out.ops.empty()) {
        out.errors.push_back(FileError("holds no operations (it is empty or only comments)"));
    }
    return out;
}

MacroText ParseMacroFile(const std::string& path) {
    MacroText out;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        out.errors.push_back(FileError("cannot be opened: " + WindowsErrorText(GetLastError())));
        out.unreadable = true;
        return out;
    }
    std::string text;
    LARGE_INTEGER size = {};
    bool read = GetFileSizeEx(file, &size) != 0;
    if (read && static_cast<unsigned long long>(size.QuadPart) > kMacroTextMaxBytes) {
        CloseHandle(file);
        out.errors.push_back(FileError("is too large for a macro (" + std::to_string(size.QuadPart) +
                                       " bytes, at most " + std::to_string(kMacroTextMaxBytes) + ")"));
        return out;
    }
    if (read) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        read = text.empty() ||
               (ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &got, nullptr) && got == text.size());
    }
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!read) {
        out.errors.push_back(FileError("cannot be read: " + WindowsErrorText(error)));
        out.unreadable = true;
        return out;
    }
    // Windows PowerShell's redirection writes UTF-16 with its mark.
    std::string decoded;
    const TextDecoding decoding = DecodeTextFile(text, &decoded);
    if (!decoding.ok()) {
        out.errors.push_back(FileError(TextFaultText(decoding)));
        return out;
    }
    text.swap(decoded);
    return ParseMacroText(text);
}

namespace {

// The part of a line shown under an error: the whole line when it is short,
// else kMacroTextShownLineLength characters around `index` (where the caret
// goes), never starting inside a UTF-8 sequence.
struct LineWindow {
    size_t start;
    size_t end;
};

// Centres the window on the index, then pulls it back if it would run past the end. With a width
// of 100, a line of 300 bytes and index 290, the start goes from 240 to 200 and the window is 200
// to 300.
LineWindow WindowAround(const std::string& text, size_t index) {
    const size_t width = kMacroTextShownLineLength;
    if (text.size() <= width) {
        return {0, text.size()};
    }
    size_t start = index > width / 2 ? index - width / 2 : 0;
    start = std::min(start, text.size() - width);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. The start moves forward over them but
    // not past the index, so the caret's place stays inside the window; the end moves outward to
    // complete the last character, which can make the window slightly wider.
    while (start > 0 && start < index && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        ++start;
    }
    size_t end = std::min(start + width, text.size());
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return {start, end};
}

}  // namespace

std::string FormatMacroTextError(const std::string& file, const MacroTextError& error) {
    if (error.line == 0) {
        return file + ": error: " + error.message + "\n";
    }
    // Turns the 1-based column into an index; a column of 0 is treated as the start of the line,
    // as subtracting would wrap around.
    const size_t index = error.column > 0 ? static_cast<size_t>(error.column - 1) : 0;
    const LineWindow window = WindowAround(error.text, index);
    const char* const kCut = "...";
    std::string shown = window.start > 0 ? kCut : "";
    // The caret line gets blanks as wide as the leading dots, so that both lines stay aligned when
    // the start was cut.
    std::string caret = window.start > 0 ? std::string(std::strlen(kCut), ' ') : "";
    shown += error.text.substr(window.start, window.end - window.start);
    if (window.end < error.text.size()) {
        shown += kCut;
    }
    for (size_t i = window.start; i < index; ++i) {
        // Tabs are repeated as tabs, so the caret line advances like the text above it. The index
        // may lie past the end, as for a missing operand, and is then reached with blanks.
        caret += i < error.text.size() && error.text[i] == '\t' ? '\t' : ' ';
    }
    return file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": error: " +
           error.message + "\n    " + shown + "\n    " + caret + "^\n";
}
