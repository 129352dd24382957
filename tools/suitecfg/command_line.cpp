/*
 * Turns the arguments of suitecfg into a ParseOutcome: either a filled Request to run, or the text
 * to print and the exit code to end with. UnknownCommand looks at the arguments first, so that a
 * mistyped command gets suggestions; only then does Build declare the commands to CLI11 and the
 * parse begin. The options and callbacks that Build sets up write straight into the outcome's
 * Request, which must therefore stay in place until the parse is over. CLI11 reports help, the
 * version and wrong usage by throwing, and ParseCommandLine turns each into text and a code.
 * Nothing is printed and no command is run here.
 */
#include "tools/suitecfg/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "tools/suitecfg/closest_names.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/safe_text.h"
#include "version.h"

namespace {

const char kUsageHint[] = "run 'suitecfg --help', or 'suitecfg COMMAND --help', for the usage";

// Ties the word typed to its Command and to its line in the help. Build looks rows up by
// `command`, CommandNames lists them by `name`.
struct CommandEntry {
    const char* name;
    Command command;
    const char* summary;
};

// CommandNames returns this order, while --help follows the order in which Build adds the
// commands, so a new command goes to the same place in both.
const CommandEntry kCommands[] = {
    {"show", Command::kShow, "Show the suite identity, configuration key, named settings, version and paths"},
    {"get", Command::kGet, "Print the value of one named setting"},
    {"set", Command::kSet, "Store a value for one named setting"},
    {"reset", Command::kReset, "Delete one named setting's stored value, so that the suite reads its default"},
    {"export", Command::kExport,
     "Write a backup as JSON: every setting that can be set, stored or not, and both alias tables"},
    {"import", Command::kImport, "Check a backup as a whole, then restore its settings and alias tables"},
    {"aliases", Command::kAliases, "List the device and VISA alias tables"},
    {"alias", Command::kAlias, "Look up, set or delete one alias"},
    {"interfaces", Command::kInterfaces,
     "List the interface keys with their board numbers, the used board numbers and the first free name"},
    {"run-list", Command::kRunList, "List the run list with each value's type and data shown safely"},
    {"gpib", Command::kGpib, "Show the GPIB-32 library's copyright text and whether boards are present"},
    {"wait-ready", Command::kWaitReady, "Wait until the suite is ready for I/O"},
};

// GPIB board numbers the GPIB-32 probe can name: "GPIB0" up to the largest
// board number it takes.
const int64_t kFirstBoard = 0;
// Request::boards holds int32_t, so a number that passes the check fits its element.
const int64_t kLastBoard = INT32_MAX;
// Zero is refused: a timeout, when given, is at least one millisecond.
const int64_t kShortestTimeout = 1;
const int64_t kLongestTimeout = INT32_MAX;

// A check of a whole decimal number from `low` to `high`, telling a text that
// is no number ("'abc' is not a number") from a number out of range.
CLI::Validator WholeNumber(int64_t low, int64_t high) {
    // Made once and captured by value, since the validator is used long after this call has
    // returned.
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            // A leading sign is stepped over. A lone "-" then has nothing left, just like an empty
            // text, and both are reported as no number.
            const size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
            if (first == text.size() || text.find_first_not_of("0123456789", first) != std::string::npos) {
                return Quoted(text) + " is not a number";
            }
            // More than 18 significant digits is beyond every range checked here.
            const size_t significant = text.find_first_not_of('0', first);
            // Zeros in front do not count, and npos means the text is all zeros. Eighteen digits
            // stay below the int64_t limit of about 9.2e18, so std::stoll below cannot throw for
            // overflow; a longer number skips it and is reported as out of range.
            const bool fits = significant == std::string::npos || text.size() - significant <= 18;
            const int64_t value = fits ? std::stoll(text) : 0;
            if (!fits || value < low || value > high) {
                return Quoted(text) + " is not in range " + range;
            }
            // CLI11 takes an empty text as passed and any other as the error to report.
            return std::string();
        },
        "", "WholeNumber");
}

// Both tables start switched on, and each flag switches the other one off: --devices leaves `visa`
// false and `devices` true.
void AddTableOptions(CLI::App* command, AliasTables* tables) {
    auto* devices = command->add_flag_callback(
        "--devices", [tables] { tables->visa = false; }, "Only the device alias table (\"Devices\")");
    auto* visa = command->add_flag_callback(
        "--visa", [tables] { tables->devices = false; }, "Only the VISA alias table (\"VISADevices\")");
    // The two flags together would switch off both tables and leave the command nothing to work
    // on.
    devices->excludes(visa);
}

void Build(CLI::App& app, Request* request) {
    // Options are "--name" only: a path or a value may begin with a slash
    // ("/tmp/lab.json", "/dev/a"). Set before the commands are added, which
    // take it over.
    app.allow_windows_style_options(false);
    // Exactly one command per call, as Request has room for one.
    app.require_subcommand(1, 1);
    app.get_formatter()->label("Subcommands", "Commands");
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.set_version_flag("--version", "suitecfg " MACROEXT_VERSION_TEXT " (Tessaline instrument I/O suite)",
                         "Print the product version and exit");
    // The exit codes told here are those of exit_codes.h; a change there needs one here too.
    app.footer(
        "Settings are named by their registry value names; case is ignored.\n"
        "Options are long (--name), and -h is --help; a value that begins with - goes after --,\n"
        "as in: alias dmm -- -A.\n"
        "Exit codes: 0 done; 1 the machine refused or lacks something (not found, no write rights,\n"
        "not installed, a registry failure); 2 wrong input that cannot succeed as given (usage, an\n"
        "unknown setting, a value of the wrong form, an invalid alias, a malformed file); 130\n"
        "interrupted (Ctrl+C), after the change under way was made whole or put back.\n"
        "The user's guide is share\\doc\\macroext\\GUIDE.md below the folder the package was\n"
        "unpacked or installed to.");

    // Adds one command from its row in kCommands. The callback runs during the parse, after Build
    // has returned, so it holds copies of `request` and `which` rather than references.
    auto subcommand = [&](Command which) {
        for (const CommandEntry& entry : kCommands) {
            if (entry.command == which) {
                CLI::App* command = app.add_subcommand(entry.name, entry.summary);
                command->callback([request, which] { request->command = which; });
                return command;
            }
        }
        // Callers use the result at once without a null check, so each Command passed in needs its
        // row in kCommands.
        return static_cast<CLI::App*>(nullptr);
    };

    const char* const jsonHelp = "One JSON object for scripts (keys described in the user's guide)";
    CLI::App* show = subcommand(Command::kShow);
    show->add_flag("--json", request->json, jsonHelp);

    CLI::App* get = subcommand(Command::kGet);
    get->add_option("NAME", request->name, "Value name of the setting, e.g. Gpib32Status")->required();
    get->add_flag("--json", request->json, jsonHelp);

    CLI::App* set = subcommand(Command::kSet);
    set->add_option("NAME", request->name, "Value name of the setting, e.g. Gpib32Status")->required();
    set->add_option("VALUE", request->value, "The new value in the setting's form (see 'suitecfg show')")->required();

    CLI::App* reset = subcommand(Command::kReset);
    reset->add_option("NAME", request->name, "Value name of the setting, e.g. Gpib32Status")->required();

    CLI::App* exportCommand = subcommand(Command::kExport);
    // Checks run only on an argument that was given. Leaving out FILE for export keeps
    // Request::file empty, which means standard output, whereas an empty FILE typed out, as from
    // an unset script variable, is refused.
    const auto fileNamed = [](const std::string& name) {
        return name.empty() ? std::string("an empty file name names no file (- is standard input or output)")
                            : std::string();
    };
    exportCommand->add_option("FILE", request->file, "File to write; - or left out: standard output")
        ->check(fileNamed);

    CLI::App* importCommand = subcommand(Command::kImport);
    importCommand->add_option("FILE", request->file, "A file written by 'suitecfg export'; - reads standard input")
        ->required()
        ->check(fileNamed);
    importCommand->add_flag("--dry-run", request->dryRun, "Print what the import would change and write nothing");
    importCommand->add_flag("--to-this-machine", request->toThisMachine,
                            "Import a backup of another configuration key (another suite identity) here");

    CLI::App* aliases = subcommand(Command::kAliases);
    AddTableOptions(aliases, &request->tables);
    aliases->add_flag("--json", request->json, jsonHelp);

    CLI::App* alias = subcommand(Command::kAlias);
    alias->add_option("NAME", request->name, "The alias: a letter, then letters, digits, _ - or ., ending in a "
                                             "letter or digit")
        ->required();
    auto* text = alias->add_option_function<std::string>(
        "TEXT",
        [request](const std::string& value) {
            // Kept apart from the text so that an empty TEXT still counts as given, and differs
            // from a mere look-up.
            request->hasText = true;
            request->text = value;
        },
        "The text the alias stands for; given, it is stored");
    auto* remove = alias->add_flag("--delete", request->deleteAlias, "Delete the alias");
    // Storing and deleting in one call contradict each other; CLI11 refuses the pair as wrong
    // usage.
    remove->excludes(text);
    AddTableOptions(alias, &request->tables);

    subcommand(Command::kInterfaces)->add_flag("--json", request->json, jsonHelp);
    subcommand(Command::kRunList);

    CLI::App* gpib = subcommand(Command::kGpib);
    gpib->add_flag("--json", request->json, jsonHelp);
    // Each number given is checked as text before it is converted. With none given the list stays
    // empty; the default named in the help is not filled in here.
    gpib->add_option("BOARD", request->boards,
                     "Board numbers to test, 0 to " + std::to_string(kLastBoard) + " (default 0 1 2 3)")
        ->check(WholeNumber(kFirstBoard, kLastBoard));

    CLI::App* waitReady = subcommand(Command::kWaitReady);
    waitReady
        ->add_option_function<uint32_t>(
            "--timeout",
            [request](const uint32_t& value) {
                // Without --timeout, `timeoutMs` stays 0, a value the check never lets through;
                // this flag tells the two cases apart.
                request->hasTimeout = true;
                request->timeoutMs = value;
            },
            "Give up after MS milliseconds even if the suite's own wait goes on")
        ->type_name("MS")
        ->check(WholeNumber(kShortestTimeout, kLongestTimeout));
}

// The first argument that is not an option names the command; tells whether
// it names none (or an option before it is unknown), and what was meant.
bool UnknownCommand(const std::vector<std::string>& args, std::string* message) {
    // The first argument that settles the matter ends the loop. Help and version flags are passed
    // over, so "--help foo" is reported as an unknown command instead of showing the help.
    for (const std::string& arg : args) {
        if (arg.empty() || arg[0] != '-') {
            std::vector<std::string> names = CommandNames();
            if (std::find(names.begin(), names.end(), arg) != names.end()) {
                return false;
            }
            // At most two names are offered: "shwo" gets "show", one swap away, and "alia" gets
            // both "alias" and "aliases", which start with it.
            std::string closest;
            for (const std::string& name : ClosestNames(arg, names, 2)) {
                closest += (closest.empty() ? "" : ", ") + name;
            }
            *message = "unknown command " + Quoted(arg) +
                       (closest.empty() ? "" : "; did you mean: " + closest + "?") + " (" + kUsageHint + ")";
            return true;
        }
        // What follows is no longer an option to judge here; CLI11 decides.
        if (arg == "--") {
            return false;
        }
        // These are the options valid before a command; --json and the rest belong after one. A
        // new option of the tool itself must be added here, or it is refused before CLI11 sees it.
        if (arg != "-h" && arg != "--help" && arg != "--version") {
            *message = "unknown option " + Quoted(arg) + " (" + kUsageHint + ")";
            return true;
        }
    }
    // Reached with no arguments at all, or with nothing but help and version flags.
    return false;
}

// CLI11's message, in the tool's words, with any long argument it echoes cut.
std::string UsageMessage(const CLI::ParseError& error) {
    std::string what = error.what();
    // Compared with the library's exact wording; should that differ, its own text is shown
    // instead.
    if (what == "A subcommand is required") {
        what = "a command is required";
    }
    std::string message;
    size_t start = 0;
    // Goes word by word and joins with the same single spaces, so a run of spaces survives as
    // empty words. The last word sets `start` to size + 1, which ends the loop; for "a b" it goes
    // 0, 2, 4.
    while (start <= what.size()) {
        size_t end = what.find(' ', start);
        if (end == std::string::npos) {
            end = what.size();
        }
        std::string word = what.substr(start, end - start);
        message += (start == 0 ? "" : " ") + (word.size() > 60 ? Quoted(word) : EscapeControls(word));
        start = end + 1;
    }
    return message;
}

// The help that CLI11 prints for a call for help, as text.
std::string HelpText(const CLI::App& app, const CLI::Error& call) {
    std::ostringstream out;
    std::ostringstream err;
    // Both streams are passed so that CLI11 writes nothing to the console itself. After a command,
    // as in "alias --help", the text is that command's help. The code it returns is dropped, as
    // the caller sets its own.
    app.exit(call, out, err);
    return out.str();
}

}  // namespace

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const CommandEntry& entry : kCommands) {
        names.push_back(entry.name);
    }
    return names;
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    ParseOutcome outcome;
    std::string message;
    if (UnknownCommand(args, &message)) {
        outcome.exitCode = kExitUsage;
        outcome.errors = "suitecfg: " + message + "\n";
        return outcome;
    }

    CLI::App app("suitecfg: see, change, back up and copy the Tessaline suite's configuration.", "suitecfg");
    Build(app, &outcome.request);

    // CLI11 takes the arguments last to first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // Help and version calls derive from CLI::ParseError too, so their handlers must stand before
    // the general one, or a call for help would end as wrong usage with code 2.
    try {
        app.parse(reversed);
        // Reached only when nothing was thrown. After a failed parse `run` stays false, and the
        // request may be partly filled and must not be used.
        outcome.run = true;
    } catch (const CLI::CallForHelp& e) {
        outcome.output = HelpText(app, e);
        outcome.exitCode = kExitDone;
    } catch (const CLI::CallForAllHelp& e) {
        outcome.output = HelpText(app, e);
        outcome.exitCode = kExitDone;
    } catch (const CLI::CallForVersion& e) {
        outcome.output = std::string(e.what()) + "\n";
        outcome.exitCode = kExitDone;
    } catch (const CLI::ParseError& e) {
        outcome.errors = "suitecfg: " + UsageMessage(e) + " (" + kUsageHint + ")\n";
        outcome.exitCode = kExitUsage;
    }
    return outcome;
}
