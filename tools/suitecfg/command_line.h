#pragma once
// The command line of suitecfg: its commands, their arguments and options,
// --help and --version.

#include <cstdint>
#include <string>
#include <vector>

enum class Command {
    kShow,
    kGet,
    kSet,
    kReset,
    kExport,
    kImport,
    kAliases,
    kAlias,
    kInterfaces,
    kRunList,
    kGpib,
    kWaitReady,
};

// Which alias tables a command works on.
struct AliasTables {
    bool devices = true;
    bool visa = true;
};

// What the command line asked for. Texts are UTF-8.
struct Request {
    Command command = Command::kShow;
    bool json = false;           // show, get, aliases, interfaces, gpib
    std::string name;            // get, set, reset, alias
    std::string value;           // set
    std::string file;            // export (empty or -: standard output), import (-: standard input)
    bool dryRun = false;         // import --dry-run
    bool toThisMachine = false;  // import --to-this-machine
    AliasTables tables;          // aliases, alias
    bool deleteAlias = false;    // alias --delete
    bool hasText = false;        // alias NAME TEXT
    std::string text;            // alias NAME TEXT
    std::vector<int32_t> boards; // gpib
    bool hasTimeout = false;     // wait-ready --timeout
    uint32_t timeoutMs = 0;      // wait-ready --timeout
};

struct ParseOutcome {
    // True when the command should run; otherwise `exitCode` says how the
    // tool ends (help and --version: 0; wrong usage: 2) and `output` and
    // `errors` hold what it prints.
    bool run = false;
    int exitCode = 0;
    std::string output;
    std::string errors;
    Request request;
};

// `args` are the arguments after the program name, in UTF-8.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args);

// The names of the commands, in the order --help lists them.
std::vector<std::string> CommandNames();
