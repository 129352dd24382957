#pragma once
// The instrument file: a JSON text {"visasim": 1, "instruments": [...]} that
// describes register-based instruments. A file is taken whole or refused with
// the file, the line and column, and what is wrong.

#include <string>
#include <vector>

#include "sim/instrument_definition.h"

// The only format number this reader knows.
constexpr int kInstrumentFileFormat = 1;

struct InstrumentFile {
    std::vector<InstrumentDefinition> instruments;
    std::string error;  // "FILE:LINE:COLUMN: what is wrong"; empty when the file was taken
    // The file could not be opened or read: the machine refused it, which
    // is not what is wrong with a file that was read and refused.
    bool unreadable = false;
    bool ok() const { return error.empty(); }
};

// Reads `text` (UTF-8); `fileName` is what refusals name.
InstrumentFile ParseInstrumentText(const std::string& text, const std::string& fileName);

// Reads the file at `path` (UTF-8, with or without a mark, or UTF-16 with
// one); refusals name it as `shownName`, or as the path in the ANSI code page.
InstrumentFile ReadInstrumentFile(const std::wstring& path, const std::string& shownName);
InstrumentFile ReadInstrumentFile(const std::string& path);

// The resource of the file's first instrument as `text` gives it, read no
// further than that and checked for nothing else (the simulator checks the
// whole file when it reads it); empty when the text holds none or does not
// get that far as JSON.
std::string FirstResourceInText(const std::string& text);
