// macrorun: runs a register macro written as text against a VISA resource,
// through macroext.dll as any client does.
//
//   macrorun FILE (--resource NAME | --session N) [--json] [--repeat N]
//
// Exit codes: 0 the list ran and returned a success status; 1 a VISA error
// (the list returned an error status, or the resource or VISA library could
// not be opened); 2 wrong usage, or a file that does not parse (nothing ran).

#include <windows.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "macro/macroext.hpp"
#include "tools/macrorun/macro_text.h"
#include "tools/macrorun/visa_session.h"
#include "tools/macrorun/visa_status.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitVisaError = 1;
constexpr int kExitUsage = 2;

using Json = nlohmann::ordered_json;

struct Options {
    std::string file;
    std::string resource;
    std::string session;
    bool json = false;
    uint32_t repeat = 1;
    bool timed = false;  // --repeat was given
};

// A named read of the list and its handle, by width.
struct NamedRead {
    std::string name;
    int line = 0;
    int width = 0;  // 8, 16 or 32
    macroext::MacroRead<uint8_t> read8;
    macroext::MacroRead<uint16_t> read16;
    macroext::MacroRead<uint32_t> read32;
};

uint32_t ValueOf(const macroext::MacroList& list, const NamedRead& read) {
    switch (read.width) {
    case 8: return list.Value(read.read8);
    case 16: return list.Value(read.read16);
    default: return list.Value(read.read32);
    }
}

std::string Hex(uint32_t value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", width / 4, static_cast<unsigned>(value));
    return text;
}

// Adds the parsed records to the list; returns the named reads.
std::vector<NamedRead> Build(const std::vector<MacroTextOp>& ops, macroext::MacroList& list) {
    std::vector<NamedRead> named;
    for (const MacroTextOp& op : ops) {
        NamedRead read;
        read.name = op.name;
        read.line = op.line;
        switch (op.opcode) {
        case MACRO_OP_POKE8: list.Poke8(op.address, static_cast<uint8_t>(op.data)); break;
        case MACRO_OP_POKE16: list.Poke16(op.address, static_cast<uint16_t>(op.data)); break;
        case MACRO_OP_POKE32: list.Poke32(op.address, op.data); break;
        case MACRO_OP_PEEK8: read.width = 8; read.read8 = list.Peek8(op.address); break;
        case MACRO_OP_PEEK16: read.width = 16; read.read16 = list.Peek16(op.address); break;
        case MACRO_OP_PEEK32: read.width = 32; read.read32 = list.Peek32(op.address); break;
        case MACRO_OP_MODIFY16:
            list.Modify16(op.address, static_cast<uint16_t>(op.data), static_cast<uint16_t>(op.data2));
            break;
        case MACRO_OP_WAIT16:
            list.Wait16(op.address, static_cast<uint16_t>(op.data), static_cast<uint16_t>(op.data2));
            break;
        case MACRO_OP_DELAY: list.Delay(op.data); break;
        default: break;
        }
        if (read.width != 0 && !read.name.empty()) {
            named.push_back(read);
        }
    }
    return named;
}

double Seconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

// "run 123 of 1000" on the console's error stream while a long series runs;
// nothing when standard error is not a console.
class Progress {
public:
    explicit Progress(uint32_t runs) : runs_(runs), start_(Seconds()) {
        DWORD mode = 0;
        console_ = runs > 1 && GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    }
    ~Progress() {
        if (shown_) {
            std::fprintf(stderr, "\r%40s\r", "");
        }
    }
    void Update(uint32_t done) {
        if (!console_) {
            return;
        }
        const double now = Seconds();
        if (now - start_ < 0.5 || now - lastShown_ < 0.1) {
            return;
        }
        std::fprintf(stderr, "\rrun %u of %u", done, runs_);
        std::fflush(stderr);
        lastShown_ = now;
        shown_ = true;
    }

private:
    uint32_t runs_;
    double start_;
    double lastShown_ = 0;
    bool console_ = false;
    bool shown_ = false;
};

struct RunResult {
    int32_t status = VI_SUCCESS;
    uint32_t runs = 0;                // runs made; the last is the one that failed, if any
    std::vector<double> microseconds;  // time of each run
};

RunResult RunRepeatedly(macroext::MacroList& list, uint32_t repeat) {
    RunResult result;
    result.microseconds.reserve(repeat);
    Progress progress(repeat);
    for (uint32_t run = 1; run <= repeat; ++run) {
        const double start = Seconds();
        result.status = list.Run();
        result.microseconds.push_back((Seconds() - start) * 1e6);
        result.runs = run;
        if (result.status < 0) {
            break;
        }
        progress.Update(run);
    }
    return result;
}

struct Timing {
    double min = 0, median = 0, max = 0;
};

Timing TimingOf(std::vector<double> microseconds) {
    Timing timing;
    if (microseconds.empty()) {
        return timing;
    }
    std::sort(microseconds.begin(), microseconds.end());
    const size_t n = microseconds.size();
    timing.min = microseconds.front();
    timing.max = microseconds.back();
    timing.median = n % 2 ? microseconds[n / 2] : (microseconds[n / 2 - 1] + microseconds[n / 2]) / 2;
    return timing;
}

void PrintJson(const Json& json) {
    std::printf("%s\n", json.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

int ReportParseErrors(const Options& options, const MacroText& text) {
    Json errors = Json::array();
    for (const MacroTextError& error : text.errors) {
        std::fputs(FormatMacroTextError(options.file, error).c_str(), stderr);
        errors.push_back({{"line", error.line}, {"column", error.column}, {"message", error.message}});
    }
    if (text.errors.size() >= kMacroTextMaxErrors) {
        std::fprintf(stderr, "macrorun: stopped after %zu errors\n", text.errors.size());
    }
    std::fprintf(stderr, "macrorun: %s does not parse; nothing was run\n", options.file.c_str());
    if (options.json) {
        PrintJson({{"file", options.file}, {"error", "parse"}, {"errors", errors}});
    }
    return kExitUsage;
}

int ReportFailure(const Options& options, const std::string& message, int32_t status, const std::string& description) {
    std::fprintf(stderr, "macrorun: %s\n", message.c_str());
    if (options.json) {
        Json json = {{"file", options.file}, {"error", message}};
        if (status != VI_SUCCESS) {
            json["status"] = status;
            json["status_name"] = VisaStatusName(status);
            json["description"] = description;
        }
        PrintJson(json);
    }
    return kExitVisaError;
}

std::string WithDescription(int32_t status, const std::string& description) {
    return VisaStatusLabel(status) + (description.empty() ? "" : ": " + description);
}

void PrintText(const Options& options, uint32_t session, size_t records,
               const macroext::MacroList& list, const std::vector<NamedRead>& reads, const RunResult& result,
               const std::string& description) {
    if (options.resource.empty()) {
        std::printf("%s: %zu records on session 0x%X\n", options.file.c_str(), records, static_cast<unsigned>(session));
    } else {
        std::printf("%s: %zu records on %s (session 0x%X)\n", options.file.c_str(), records,
                    options.resource.c_str(), static_cast<unsigned>(session));
    }
    if (result.status >= 0) {
        size_t nameWidth = 0;
        for (const NamedRead& read : reads) {
            nameWidth = std::max(nameWidth, read.name.size());
        }
        for (const NamedRead& read : reads) {
            const uint32_t value = ValueOf(list, read);
            std::printf("  %-*s  %-10s  %u\n", static_cast<int>(nameWidth), read.name.c_str(),
                        Hex(value, read.width).c_str(), static_cast<unsigned>(value));
        }
    } else if (!reads.empty()) {
        std::printf("  (no values: the list stopped with an error)\n");
    }
    std::printf("status: %s", WithDescription(result.status, description).c_str());
    if (result.status < 0 && options.repeat > 1) {
        std::printf(" (run %u of %u)", result.runs, options.repeat);
    }
    std::printf("\n");
    if (options.timed) {
        const Timing timing = TimingOf(result.microseconds);
        std::printf("time per run over %u runs: min %.1f us, median %.1f us, max %.1f us\n", result.runs,
                    timing.min, timing.median, timing.max);
    }
}

void PrintResultJson(const Options& options, uint32_t session, size_t records, const macroext::MacroList& list,
                     const std::vector<NamedRead>& reads, const RunResult& result, const std::string& description) {
    Json json = {{"file", options.file}};
    json["resource"] = options.resource.empty() ? Json(nullptr) : Json(options.resource);
    json["session"] = session;
    json["records"] = records;
    json["status"] = result.status;
    json["status_name"] = VisaStatusName(result.status);
    json["status_hex"] = Hex(static_cast<uint32_t>(result.status), 32);
    json["description"] = description;
    json["succeeded"] = result.status >= 0;
    if (result.status >= 0) {
        Json values = Json::object();
        for (const NamedRead& read : reads) {
            const uint32_t value = ValueOf(list, read);
            values[read.name] = {
                {"value", value}, {"hex", Hex(value, read.width)}, {"width", read.width}, {"line", read.line}};
        }
        json["reads"] = values;
    }
    json["runs"] = result.runs;
    if (options.timed) {
        const Timing timing = TimingOf(result.microseconds);
        auto tenths = [](double microseconds) { return std::round(microseconds * 10) / 10; };
        json["time_per_run_us"] = {
            {"min", tenths(timing.min)}, {"median", tenths(timing.median)}, {"max", tenths(timing.max)}};
    }
    PrintJson(json);
}

int Run(const Options& options) {
    uint64_t givenSession = 0;
    if (options.resource.empty() &&
        (!ParseMacroNumber(options.session, &givenSession) || givenSession > 0xFFFFFFFF)) {
        std::fprintf(stderr, "macrorun: --session: '%s' is not a session number (decimal or 0x hex, 32 bits)\n",
                     options.session.c_str());
        return kExitUsage;
    }

    const MacroText text = ParseMacroFile(options.file);
    if (!text.errors.empty()) {
        return ReportParseErrors(options, text);
    }

    VisaLibrary visa;
    VisaObject manager(visa);
    VisaObject opened(visa);
    uint32_t session = static_cast<uint32_t>(givenSession);
    if (!options.resource.empty()) {
        if (!visa.loaded() || !visa.canOpen()) {
            return ReportFailure(options,
                                 visa.loaded() ? visa.fileName() + " cannot open resources (no viOpenDefaultRM, "
                                                                   "viOpen or viClose)"
                                               : "no VISA library (ztvisa32.dll or visa32.dll) could be loaded",
                                 VI_SUCCESS, "");
        }
        int32_t status = visa.OpenDefaultRM(manager.Receive());
        if (status < 0) {
            const std::string description = visa.Describe(0, status);
            return ReportFailure(options, "cannot open the VISA resource manager: " +
                                              WithDescription(status, description),
                                 status, description);
        }
        status = visa.Open(manager.get(), options.resource.c_str(), opened.Receive());
        if (status < 0) {
            const std::string description = visa.Describe(manager.get(), status);
            return ReportFailure(options, "cannot open resource '" + options.resource +
                                              "': " + WithDescription(status, description),
                                 status, description);
        }
        session = opened.get();
    }

    macroext::MacroList list(session);
    const std::vector<NamedRead> reads = Build(text.ops, list);
    if (list.status() < 0) {
        return ReportFailure(options, std::string("cannot build the list: ") +
                                          macroext::MacroListErrorText(list.error()),
                             list.status(), "");
    }

    const RunResult result = RunRepeatedly(list, options.repeat);
    const std::string description = visa.loaded() ? visa.Describe(session, result.status) : "";
    if (options.json) {
        PrintResultJson(options, session, text.ops.size(), list, reads, result, description);
    } else {
        PrintText(options, session, text.ops.size(), list, reads, result, description);
    }
    return result.status < 0 ? kExitVisaError : kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"Runs a register macro written as text against a VISA resource, through macroext.dll.",
                 "macrorun"};
    app.add_option("FILE", options.file, "the macro: one record a line (see the README)")->required();
    auto* resource = app.add_option("-r,--resource", options.resource, "VISA resource to open, e.g. VXI0::1::INSTR");
    auto* session = app.add_option("-s,--session", options.session, "a VISA session that is already open");
    resource->excludes(session);
    app.allow_windows_style_options(false);  // a FILE may begin with a slash
    app.add_flag("--json", options.json, "print the result as JSON");
    auto* repeat = app.add_option("-n,--repeat", options.repeat, "run the list N times and report the time per run")
                       ->check(CLI::Range(1u, 100000000u));
    app.footer("Exit codes: 0 the list returned success; 1 a VISA error (the list returned an error status, or the "
               "resource could not be opened); 2 wrong usage or a file that does not parse.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? kExitSuccess : kExitUsage;  // --help is no error
    }
    if (options.resource.empty() && options.session.empty()) {
        std::fprintf(stderr, "macrorun: give the instrument with --resource NAME or --session N\n%s",
                     app.help().c_str());
        return kExitUsage;
    }
    options.timed = repeat->count() > 0;
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "macrorun: %s\n", e.what());
        return kExitVisaError;
    }
}
