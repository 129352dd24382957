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

}  // namespace

int main() {
    try {
        ParseOutcome outcome = ParseCommandLine(Arguments());
        Write(Stream::kOut, outcome.output);
        Write(Stream::kErr, outcome.errors);
        if (!outcome.run) {
            return outcome.exitCode;
        }
        return Dispatch(outcome.request);
    } catch (const std::bad_alloc&) {
        Complain("out of memory");
    } catch (const std::exception& e) {
        Complain(std::string("unexpected failure: ") + e.what());
    }
    return kExitRefused;
}
