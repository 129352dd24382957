#pragma once
// Conversions between the encodings the tool meets: UTF-8 inside the tool (the
// command line, the JSON, the output), UTF-16 from Windows (the command line
// as typed, file names, the console), and the ANSI code page of the support
// layer's narrow texts.

#include <string>

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// The support layer's narrow text (ANSI code page) as UTF-8.
std::string AnsiToUtf8(const std::string& text);

// The support layer's narrow text (ANSI code page) as UTF-16.
std::wstring AnsiToWide(const std::string& text);

// UTF-16 text in the ANSI code page as the system's narrow registry calls
// give it (a character the code page lacks becomes its look-alike or "?").
std::string WideToAnsi(const std::wstring& text);

// True when every character of the text has its own form in the ANSI code
// page: read through that code page, the text arrives whole (no "?" in place
// of a character, no look-alike such as "a" for Greek alpha).
bool FitsAnsiCodePage(const std::wstring& text);

// UTF-8 text in the ANSI code page; false when some character of it has no
// exact form there (the text is then not converted).
bool Utf8ToAnsi(const std::string& text, std::string* ansi);

// True when the text is valid UTF-8.
bool IsValidUtf8(const std::string& text);

