#pragma once
// Texts that reach the tool through the ANSI code page, and whether they
// arrived whole.
//
// The suite's narrow readers hand over a stored text in the ANSI code page;
// a character that code page cannot hold arrives as "?" or as a look-alike
// ("a" for Greek alpha). The tool shows such a text as the suite gets it and
// marks it lossy, so that the replacement is not taken for the data. Where
// the tool knows which registry value a narrow reader read, it looks at the
// stored value itself; elsewhere (installation paths, the suite version) it
// can see only a "?", which no path holds, and not a look-alike.

#include <string>

// What a table puts after a lossy text, and the one line (without its line
// end) that explains the mark.
extern const char kLossyMark[];
std::string LossyNote();

// A text for a table cell: UTF-8 with controls escaped, marked when lossy.
std::string TableText(const std::string& utf8, bool lossy);

// Whether an entry that a narrow reader listed, the value `ansiName` of the
// subkey `subkey` of the suite configuration key, arrived whole: `name` when
// the name lost characters (no value answers to it as listed), `text` when
// the value is a text whose characters the ANSI code page cannot all hold.
// Neither when the value is whole, is not a text, or cannot be looked at (the
// key does not open for full access, which the suite's tables need too).
struct EntryLoss {
    bool name = false;
    bool text = false;
};
EntryLoss CheckStoredEntry(const std::wstring& subkey, const std::string& ansiName);

// The value's text only, the name as the user typed it, in UTF-8.
bool StoredTextOfNameIsLossy(const std::wstring& subkey, const std::string& utf8Name);

// True when a narrow text whose stored form the tool does not know (a path,
// the suite version) holds the "?" that the ANSI code page puts for a
// character it cannot hold; a path never holds one itself.
bool HoldsReplacement(const std::string& ansi);
