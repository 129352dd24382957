// Commands whose support-layer operations are not in this build yet.

#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"

namespace {

// Reports the command as unavailable and returns the refusal code, which each handler below passes
// on as its own result. The request is not looked at, so its options make no difference.
int Pending(const char* command) {
    Complain(std::string(command) + ": not available in this build yet");
    return kExitRefused;
}

}  // namespace

int RunAliases(const Request&) { return Pending("aliases"); }
int RunAlias(const Request&) { return Pending("alias"); }
int RunInterfaces(const Request&) { return Pending("interfaces"); }
int RunRunList(const Request&) { return Pending("run-list"); }
int RunGpib(const Request&) { return Pending("gpib"); }
int RunWaitReady(const Request&) { return Pending("wait-ready"); }
