// suitecfg: the command-line tool for the Tessaline suite's configuration.
// It sees and changes the configuration only through the support layer's
// public operations, as every other client of the suite does.

#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "tools/suitecfg/command_line.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/json_failure.h"
#include "tools/suitecfg/text_encoding.h"

namespace {

// The arguments as typed, in UTF-8: the narrow argv of the C runtime would
// have lost every character outside the ANSI code page already.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(WideToUtf8(wide[i]));
    }
    LocalFree(wide);
    return args;
}

int Dispatch(const Request& request) {
    switch (request.command) {
    case Command::kShow: return RunShow(request);
    case Command::kGet: return RunGet(request);
    case Command::kSet: return RunSet(request);
    case Command::kReset: return RunReset(request);
    case Command::kExport: return RunExport(request);
    case Command::kImport: return RunImport(request);
    case Command::kAliases: return RunAliases(request);
    case Command::kAlias: return RunAlias(request);
    case Command::kInterfaces: return RunInterfaces(request);
    case Command::kRunList: return RunRunList(request);
    case Command::kGpib: return RunGpib(request);
    case Command::kWaitReady: return RunWaitReady(request);
    }
    return kExitUsage;
}

// True when the command line asks for JSON, so that even a command line
// that does not parse answers with a JSON object.
bool AsksForJson(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            return false;
        }
        if (arg == "--json") {
            return true;
        }
    }
    return false;
}

// The first line of a message the command-line parser wrote, without the
// tool's name before it.
std::string FirstMessage(const std::string& errors) {
    std::string line = errors.substr(0, errors.find('\n'));
    const std::string prefix = "suitecfg: ";
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

}  // namespace

int main() {
    bool json = false;
    try {
        const std::vector<std::string> args = Arguments();
        json = AsksForJson(args);
        ParseOutcome outcome = ParseCommandLine(args);
        if (!outcome.run && outcome.exitCode != kExitDone && json) {
            return FailWithJson(nlohmann::ordered_json::object(), outcome.exitCode, FirstMessage(outcome.errors));
        }
        Write(Stream::kOut, outcome.output);
        Write(Stream::kErr, outcome.errors);
        if (!outcome.run) {
            return outcome.exitCode;
        }
        return Dispatch(outcome.request);
    } catch (const std::bad_alloc&) {
        if (json) {
            return FailWithJson(nlohmann::ordered_json::object(), kExitRefused, "memory", "out of memory");
        }
        Complain("out of memory");
    } catch (const std::exception& e) {
        const std::string message = std::string("unexpected failure: ") + e.what();
        if (json) {
            return FailWithJson(nlohmann::ordered_json::object(), kExitRefused, "failure", message);
        }
        Complain(message);
    }
    return kExitRefused;
}
