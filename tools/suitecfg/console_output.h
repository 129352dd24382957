#pragma once
// Writes the tool's UTF-8 output to standard output or standard error. A
// console gets the text through the console's own UTF-16 calls, so that every
// character shows as it is; a pipe or a file gets the UTF-8 bytes unchanged.

#include <string>

enum class Stream { kOut, kErr };

void Write(Stream stream, const std::string& utf8);
void WriteLine(Stream stream, const std::string& utf8);

// A one-line message on standard error, "suitecfg: <message>".
void Complain(const std::string& message);

// True when the stream is a console, where a person is watching.
bool IsTerminal(Stream stream);
