// macrorun: runs a register macro written as text against a VISA resource,
// through macroext.dll as any client does.
//
//   macrorun FILE (--resource NAME | --session N) [--json] [--repeat N]
//   macrorun FILE --sim INSTRUMENTS [--sim-trace OUT] [--resource NAME] ...
//
// Exit codes: 0 the list ran and returned a success status; 1 what the
// machine or the instrument refused (a file that cannot be opened, a VISA
// library or resource that cannot be opened, an error status of the list);
// 2 wrong usage, including a file that does not parse (nothing ran).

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
#include "tools/macrorun/run_times.h"
#include "tools/macrorun/sim_bus_errors.h"
#include "tools/macrorun/sim_option.h"
#include "tools/macrorun/visa_session.h"
#include "tools/macrorun/visa_status.h"
#include "version.h"

namespace {

// These values are the process's exit codes, so scripts depend on them. They are handed up
// unchanged through ReportError, Run and main.
constexpr int kExitSuccess = 0;
constexpr int kExitRefused = 1;  // the machine or the instrument refused or lacks something
constexpr int kExitUsage = 2;    // the command line or the file given is wrong

// VI_ERROR_SYSTEM_ERROR, with which the simulator's viOpenDefaultRM refuses
// an instrument file or a trace file.
constexpr int32_t kSimulatorRefusedItsFiles = static_cast<int32_t>(0xBFFF0000);

// The bounds RunCount enforces. The upper one also keeps every accepted count well inside the 32
// bits of Options::repeat.
constexpr unsigned long kFewestRuns = 1;
constexpr unsigned long kMostRuns = 100000000;

using Json = nlohmann::ordered_json;

struct Options {
    std::string file;
    std::string resource;
    std::string session;
    std::string sim;       // --sim: the instrument file of the simulator
    std::string simTrace;  // --sim-trace
    bool simHasNoInstrument = false;  // --sim without --resource, on a file whose first instrument has no resource
    bool json = false;
    uint32_t repeat = 1;
    // Kept apart from `repeat` because --repeat 1 asks for the times although the count equals the
    // default.
    bool timed = false;  // --repeat was given
};

// A named read of the list and its handle, by width.
struct NamedRead {
    std::string name;
    int line = 0;
    // Says which one of the three handles below is filled. Build leaves it 0 for a record that is
    // not a read.
    int width = 0;  // 8, 16 or 32
    macroext::MacroRead<uint8_t> read8;
    macroext::MacroRead<uint16_t> read16;
    macroext::MacroRead<uint32_t> read32;
};

// Reads the result through the handle that matches the width, widening 8 and 16 bit values with
// zeros. The callers ask only after a run that ended with a status of 0 or above.
uint32_t ValueOf(const macroext::MacroList& list, const NamedRead& read) {
    switch (read.width) {
    case 8: return list.Value(read.read8);
    case 16: return list.Value(read.read16);
    default: return list.Value(read.read32);
    }
}

// Pads to one digit per four bits, so the register's width stays visible: 0x2A of a 16 bit read
// gives "0x002A". The longest result, 10 characters for 32 bits, fits the buffer with its
// terminator.
std::string Hex(uint32_t value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", width / 4, static_cast<unsigned>(value));
    return text;
}

// Adds the parsed records to the list; returns the named reads.
std::vector<NamedRead> Build(const std::vector<MacroTextOp>& ops, macroext::MacroList& list) {
    // Records are added in file order, which is the order they run in. A failed addition is not
    // reported from here: the list keeps the error, and the caller must check list.status() before
    // running.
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
        // A read without a name is still in the list and still accesses the register; only its
        // value is left out of the output.
        if (read.width != 0 && !read.name.empty()) {
            named.push_back(read);
        }
    }
    return named;
}

// A high-resolution clock with an arbitrary zero, so only the difference of two calls means
// anything. The frequency is fixed while Windows runs and is therefore asked for once.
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
        // GetConsoleMode fails for a file or a pipe, which keeps the carriage returns out of
        // redirected output. A single run shows no progress either.
        console_ = runs > 1 && GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    }
    ~Progress() {
        if (shown_) {
            // Blanks the line and returns the cursor to its start, so that what is printed next
            // begins on a clean line. The longest text, "run 100000000 of 100000000", has 26
            // characters and is covered by the 40 spaces.
            std::fprintf(stderr, "\r%40s\r", "");
        }
    }
    void Update(uint32_t done) {
        if (!console_) {
            return;
        }
        const double now = Seconds();
        // A series that ends within half a second shows nothing. After that the line is rewritten
        // at most ten times a second, so that printing does not slow down a series of short runs.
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

// Starts out empty and is filled by one call of RunRepeatedly; the times add up, so a second
// series needs a fresh object.
struct RunResult {
    int32_t status = VI_SUCCESS;
    uint32_t runs = 0;  // runs made; the last is the one that failed, if any
    RunTimes times;     // of each run, in microseconds
};

// Runs the same list again and again and stops at the first negative status. A positive status,
// which VISA uses for success with a remark, does not stop it. With a repeat of 5 and an error in
// run 3, `runs` is 3, three times are recorded, and `status` is the error of run 3.
void RunRepeatedly(macroext::MacroList& list, uint32_t repeat, RunResult* result) {
    Progress progress(repeat);
    for (uint32_t run = 1; run <= repeat; ++run) {
        // Only list.Run() lies between the two clock readings, so the cost of the progress line is
        // in none of the times.
        const double start = Seconds();
        result->status = list.Run();
        result->times.Add((Seconds() - start) * 1e6);
        result->runs = run;
        if (result->status < 0) {
            break;
        }
        progress.Update(run);
    }
}

// "1 record", "9 records".
std::string Counted(uint64_t count, const char* singular, const char* plural) {
    // Just 1 takes the singular; 0 gives the plural, as in "0 records".
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

void PrintJson(const Json& json) {
    // File names and library descriptions may hold bytes that are not UTF-8, for which dump throws
    // by default. The replace handler writes a substitute character instead, so the result is
    // still printed.
    std::printf("%s\n", json.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

// A failure as JSON: `fields` (the file, a status, ...) and last the error
// object, whose message is the sentence printed on standard error.
Json ErrorJson(Json fields, const char* kind, const std::string& message, const Json& problems = nullptr) {
    // `problems` appears only when the caller passes it. Because Json keeps the order of
    // insertion, adding the error object after the given fields puts it last.
    Json error = {{"kind", kind}, {"message", message}};
    if (!problems.is_null()) {
        error["problems"] = problems;
    }
    fields["error"] = error;
    return fields;
}

// Prints the failure on standard error, and as JSON when asked; returns
// `exitCode`.
Json FileFields(const Options& options) {
    // The start of each JSON result, success or failure, which makes "file" its first key.
    return {{"file", options.file}};
}

// The sentence goes to standard error in both modes, while standard output receives nothing but
// the JSON object. Returning the exit code lets a caller report and leave in one statement.
int ReportError(const Options& options, int exitCode, const char* kind, const std::string& message,
                Json fields) {
    std::fprintf(stderr, "macrorun: %s\n", message.c_str());
    if (options.json) {
        PrintJson(ErrorJson(std::move(fields), kind, message));
    }
    return exitCode;
}

// For failures about which there is nothing to add but the file name.
int ReportError(const Options& options, int exitCode, const char* kind, const std::string& message) {
    return ReportError(options, exitCode, kind, message, FileFields(options));
}

int ReportUnreadableFile(const Options& options, const MacroText& text) {
    // Relies on `errors` holding the reason whenever `unreadable` is set, since front() needs an
    // element. The exit code is 1, not the 2 of a parse error, because the text itself was never
    // judged.
    return ReportError(options, kExitRefused, "open", options.file + " " + text.errors.front().message);
}

// Walks the errors once for two outputs: the full form with line and caret for standard error, and
// line, column and message for the JSON "problems". An error about the whole file keeps its line
// and column of 0 in both.
int ReportParseErrors(const Options& options, const MacroText& text) {
    Json problems = Json::array();
    for (const MacroTextError& error : text.errors) {
        std::fputs(FormatMacroTextError(options.file, error).c_str(), stderr);
        problems.push_back({{"line", error.line}, {"column", error.column}, {"message", error.message}});
    }
    // Reaching the limit is taken as the sign that the parser gave up, so the user knows that more
    // errors may follow.
    if (text.errors.size() >= kMacroTextMaxErrors) {
        std::fprintf(stderr, "macrorun: stopped after %zu errors\n", text.errors.size());
    }
    const std::string message = options.file + " does not parse; nothing was run";
    std::fprintf(stderr, "macrorun: %s\n", message.c_str());
    if (options.json) {
        PrintJson(ErrorJson(FileFields(options), "parse", message, problems));
    }
    return kExitUsage;
}

// With no description the label stands alone, without a trailing colon.
std::string WithDescription(int32_t status, const std::string& description) {
    return VisaStatusLabel(status) + (description.empty() ? "" : ": " + description);
}

// The fields that name a status, in the order every JSON result has them.
void AddStatusFields(Json& json, int32_t status, const std::string& description) {
    json["status"] = status;
    json["statusName"] = VisaStatusName(status);
    // The cast shows the bit pattern that VISA headers and manuals use: status -1073807360 becomes
    // "0xBFFF0000".
    json["statusHex"] = Hex(static_cast<uint32_t>(status), 32);
    json["description"] = description;
}

// For calls that fail before a list exists. The status fields go in first, so they stand between
// the file and the error object.
int ReportVisaFailure(const Options& options, const std::string& message, int32_t status,
                      const std::string& description) {
    Json fields = FileFields(options);
    AddStatusFields(fields, status, description);
    return ReportError(options, kExitRefused, "visa", message + ": " + WithDescription(status, description), fields);
}

// The library's text for a status, else ours for the statuses that
// macroext.dll reports itself.
std::string DescriptionOf(const VisaLibrary& visa, uint32_t object, int32_t status) {
    // `object` is the handle the library is asked about, 0 when none is open yet. A run on a given
    // session number gets here even if no library could be loaded, hence the check.
    const std::string description = visa.loaded() ? visa.Describe(object, status) : "";
    return description.empty() ? VisaStatusOwnDescription(status) : description;
}

void PrintText(const Options& options, uint32_t session, size_t records,
               const macroext::MacroList& list, const std::vector<NamedRead>& reads, const RunResult& result,
               const std::string& description) {
    // An empty resource means the session number came from the command line, so there is no name
    // to print.
    if (options.resource.empty()) {
        std::printf("%s: %s on session 0x%X\n", options.file.c_str(), Counted(records, "record", "records").c_str(),
                    static_cast<unsigned>(session));
    } else {
        std::printf("%s: %s on %s (session 0x%X)\n", options.file.c_str(),
                    Counted(records, "record", "records").c_str(), options.resource.c_str(),
                    static_cast<unsigned>(session));
    }
    // A list that stopped early may not have reached all of its reads, so no value is shown after
    // an error.
    if (result.status >= 0) {
        // The longest name sets the width of the first column: with "id" and "status" both are
        // padded to 6 characters. The 10 characters of the second column hold a 32 bit value with
        // its 0x.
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
        // Counts the runs made, not the runs asked for. After an error that includes the failed
        // run, whose time is among those summarized.
        std::printf("time per run over %s: min %.1f us, median %.1f us, max %.1f us\n",
                    Counted(result.runs, "run", "runs").c_str(), result.times.Min(), result.times.Median(),
                    result.times.Max());
    }
}

// The sentence for a list that returned an error status.
std::string StoppedMessage(const Options& options, const RunResult& result) {
    // Used for the JSON error and for standard error alike, so that both carry the same sentence.
    std::string message = "the list stopped with an error: " + VisaStatusLabel(result.status);
    if (options.repeat > 1) {
        message += " (run " + std::to_string(result.runs) + " of " + std::to_string(options.repeat) + ")";
    }
    return message;
}

// The sentence for bus errors that the simulator saw and the list's status
// does not show.
std::string BusErrorMessage(const BusErrorReport& errors) {
    return "the simulator saw " + DescribeBusErrors(errors) +
           " (a VISA library reports no bus error of viPeek/viPoke, so the list's status cannot show it)";
}

void PrintResultJson(const Options& options, uint32_t session, size_t records, const macroext::MacroList& list,
                     const std::vector<NamedRead>& reads, const RunResult& result, const std::string& description,
                     const BusErrorReport& busErrors) {
    Json json = FileFields(options);
    json["resource"] = options.resource.empty() ? Json(nullptr) : Json(options.resource);
    json["session"] = session;
    json["records"] = records;
    AddStatusFields(json, result.status, description);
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
        auto tenths = [](double microseconds) { return std::round(microseconds * 10) / 10; };
        json["timePerRunUs"] = {{"min", tenths(result.times.Min())},
                                {"median", tenths(result.times.Median())},
                                {"max", tenths(result.times.Max())},
                                {"medianPrecision", RunTimes::kMedianPrecision}};
    }
    if (!options.sim.empty()) {
        Json errors = {{"count", busErrors.count}};
        if (busErrors.count > 0) {
            char address[24];
            std::snprintf(address, sizeof address, "0x%llX", static_cast<unsigned long long>(busErrors.address));
            errors["first"] = {{"op", busErrors.op}, {"address", address}, {"reason", busErrors.reason}};
        }
        json["busErrors"] = errors;
    }
    if (result.status < 0) {
        json = ErrorJson(json, "visa", StoppedMessage(options, result));
    } else if (busErrors.count > 0) {
        json = ErrorJson(json, "bus", BusErrorMessage(busErrors));
    }
    PrintJson(json);
}

// The number of --repeat: a text that is no number is told apart from a
// number out of range.
CLI::Validator RunCount() {
    // Checks the text as typed, before it is converted. An empty result accepts it; any other is
    // the message shown to the user.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Only digits pass, so "-1", "+5", "0x10" and "1e3" are all refused here as not being
            // numbers.
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
                return "'" + text + "' is not a number";
            }
            // Leading zeros do not count towards the length: "0000000005" has one significant
            // digit. Nine digits fit the 32 bit unsigned long of Windows, so stoul cannot throw
            // for a long input. A text of zeros alone yields 0 and is refused by the range check.
            const size_t significant = text.find_first_not_of('0');
            const bool fits = significant == std::string::npos || text.size() - significant <= 9;
            const unsigned long count = fits ? std::stoul(text) : 0;
            if (!fits || count < kFewestRuns || count > kMostRuns) {
                return "'" + text + "' is not in range " + std::to_string(kFewestRuns) + " to " +
                       std::to_string(kMostRuns);
            }
            return std::string();
        },
        "N", "RunCount");
}

// The suite pauses in whole milliseconds, rounded down: a delay below one
// millisecond does not pause at all, which is said once, for the first such
// delay of the file.
void NoteWholeMilliseconds(const Options& options, const std::vector<MacroTextOp>& ops) {
    for (const MacroTextOp& op : ops) {
        // The operand is in microseconds. A delay of 0 asks for no pause and needs no note, and
        // 1500 is not mentioned although it is rounded as well, since it still pauses for 1 ms.
        if (op.opcode == MACRO_OP_DELAY && op.data > 0 && op.data < 1000) {
            std::fprintf(stderr,
                         "macrorun: note: %s:%d: delay %uus pauses %u ms: the suite pauses in whole milliseconds, "
                         "rounded down\n",
                         options.file.c_str(), op.line, static_cast<unsigned>(op.data),
                         static_cast<unsigned>(op.data / 1000));
            return;
        }
    }
}

int Run(const Options& options) {
    uint64_t givenSession = 0;
    if (options.resource.empty() && options.sim.empty() &&
        (!ParseMacroNumber(options.session, &givenSession) || givenSession > 0xFFFFFFFF)) {
        return ReportError(options, kExitUsage, "usage",
                           "--session: '" + options.session +
                               "' is not a session number (decimal or 0x hex, 32 bits)");
    }

    const MacroText text = ParseMacroFile(options.file);
    if (text.unreadable) {
        return ReportUnreadableFile(options, text);
    }
    if (!text.errors.empty()) {
        return ReportParseErrors(options, text);
    }
    NoteWholeMilliseconds(options, text.ops);

    VisaLibrary visa;
    VisaObject manager(visa);
    VisaObject opened(visa);
    uint32_t session = static_cast<uint32_t>(givenSession);
    if (!options.resource.empty() || !options.sim.empty()) {
        if (!visa.loaded() || !visa.canOpen()) {
            return ReportError(options, kExitRefused, "visa",
                               visa.loaded() ? visa.fileName() + " cannot open resources (no viOpenDefaultRM, "
                                                                 "viOpen or viClose)"
                                             : "no VISA library (ztvisa32.dll or visa32.dll) could be loaded");
        }
        int32_t status = visa.OpenDefaultRM(manager.Receive());
        if (!options.sim.empty() && status == kSimulatorRefusedItsFiles) {
            // The simulator read the instrument file, or its trace, and refused it.
            const std::string description = visa.Describe(0, status);
            if (IsSimulatorTraceRefusal(description)) {
                return ReportError(options, kExitRefused, "open", description);
            }
            return ReportError(options, kExitUsage, "usage", description);
        }
        if (status < 0) {
            return ReportVisaFailure(options, "cannot open the VISA resource manager", status,
                                     DescriptionOf(visa, 0, status));
        }
        if (options.simHasNoInstrument) {
            return ReportError(options, kExitUsage, "usage", options.sim + " describes no instrument");
        }
        status = visa.Open(manager.get(), options.resource.c_str(), opened.Receive());
        if (status < 0) {
            return ReportVisaFailure(options, "cannot open resource '" + options.resource + "'", status,
                                     DescriptionOf(visa, manager.get(), status));
        }
        session = opened.get();
    }

    macroext::MacroList list(session);
    const std::vector<NamedRead> reads = Build(text.ops, list);
    if (list.status() < 0) {
        return ReportError(options, kExitRefused, "memory",
                           std::string("cannot build the list: ") + macroext::MacroListErrorText(list.error()));
    }

    RunResult result;
    RunRepeatedly(list, options.repeat, &result);
    const std::string description = DescriptionOf(visa, session, result.status);
    // The simulator saw every access; on the software path the list's
    // status cannot show a bus error.
    const BusErrorReport busErrors = options.sim.empty() ? BusErrorReport() : ReadBusErrorReport(visa, session);
    if (options.json) {
        PrintResultJson(options, session, text.ops.size(), list, reads, result, description, busErrors);
    } else {
        PrintText(options, session, text.ops.size(), list, reads, result, description);
    }
    if (result.status < 0) {
        std::fprintf(stderr, "macrorun: %s\n", StoppedMessage(options, result).c_str());
    }
    if (busErrors.count > 0) {
        std::fprintf(stderr, "macrorun: %s\n", BusErrorMessage(busErrors).c_str());
    }
    return result.status < 0 || busErrors.count > 0 ? kExitRefused : kExitSuccess;
}

// --sim: the simulator in place of an instrument, the file's first one unless
// --resource names another. Returns kExitSuccess when it is ready.
int UseSimulator(Options& options) {
    const SimulatorReady ready = PrepareSimulator({options.sim, options.simTrace, options.resource.empty()});
    if (!ready.ok) {
        // As for the macro file: one that cannot be opened is refused by the
        // machine, one that is wrong is wrong usage.
        const char* kind = ready.fileRefused ? "usage" : ready.fileUnreadable ? "open" : "visa";
        return ReportError(options, ready.fileRefused ? kExitUsage : kExitRefused, kind, ready.message);
    }
    // A file that holds no resource may be wrong as well: the simulator's
    // check of it, when the resource manager is opened, comes first.
    if (options.resource.empty()) {
        options.resource = ready.firstResource;
        options.simHasNoInstrument = ready.firstResource.empty();
    }
    return kExitSuccess;
}

// Whether the command line asks for JSON, for errors found before it was
// parsed whole.
bool AsksForJson(int argc, char** argv) {
    // Stops at "--", after which arguments are positional: a FILE that is itself named --json does
    // not switch the output.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            break;
        }
        if (std::string(argv[i]) == "--json") {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"Runs a register macro written as text against a VISA resource, through macroext.dll.",
                 "macrorun"};
    app.set_version_flag("--version", "macrorun " MACROEXT_VERSION_TEXT " (Tessaline instrument I/O suite)",
                         "Print the product version and exit");
    app.add_option("FILE", options.file, "the macro: one record a line (see the user's guide)")->required();
    auto* resource = app.add_option("-r,--resource", options.resource, "VISA resource to open, e.g. VXI0::1::INSTR");
    auto* session = app.add_option("-s,--session", options.session, "a VISA session that is already open");
    resource->excludes(session);
    auto* sim = app.add_option("--sim", options.sim,
                               "run against visasim, the simulated instruments of this file (its first one "
                               "unless --resource names another)");
    sim->excludes(session);
    app.add_option("--sim-trace", options.simTrace, "with --sim: append one JSON line per register access to this file")
        ->needs(sim);
    app.allow_windows_style_options(false);  // a FILE may begin with a slash
    app.add_flag("--json", options.json, "print the result as JSON");
    // The option pointer is kept because its count, read after parsing, tells a given --repeat
    // from the default.
    auto* repeat = app.add_option("-n,--repeat", options.repeat, "run the list N times and report the time per run")
                       ->type_name("N")
                       ->check(RunCount());
    app.footer("Exit codes: 0 the list returned success; 1 refused: the file cannot be opened, the VISA library or "
               "the resource cannot be opened, or the list returned an error status; 2 wrong usage, or a file that "
               "does not parse (nothing was run).\n"
               "The user's guide is share\\doc\\macroext\\GUIDE.md below the folder the package was unpacked or "
               "installed to.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // app.exit is not used for real errors, as it would return the parser library's own codes
        // instead of 2.
        options.json = AsksForJson(argc, argv);
        ReportError(options, kExitUsage, "usage", e.what());
        if (!options.json) {
            std::fprintf(stderr, "Run with --help for more information.\n");
        }
        return kExitUsage;
    }
    // Checked by hand because any one of the three options is enough: --sim can supply the
    // resource later from its file.
    if (options.resource.empty() && options.session.empty() && options.sim.empty()) {
        const int exitCode =
            ReportError(options, kExitUsage, "usage", "give the instrument with --resource NAME or --session N");
        if (!options.json) {
            std::fputs(app.help().c_str(), stderr);
        }
        return exitCode;
    }
    options.timed = repeat->count() > 0;
    try {
        if (!options.sim.empty()) {
            const int exitCode = UseSimulator(options);
            if (exitCode != kExitSuccess) {
                return exitCode;
            }
        }
        return Run(options);
    } catch (const std::exception& e) {
        // Turns an exception from the setup or the run, such as a failed allocation, into the
        // usual report and exit code 1.
        return ReportError(options, kExitRefused, "failure", e.what());
    }
}
