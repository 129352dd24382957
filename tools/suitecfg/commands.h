#pragma once
// The commands of suitecfg. Each returns the tool's exit code (exit_codes.h)
// and prints its own output and messages.

#include "tools/suitecfg/command_line.h"

int RunShow(const Request& request);
int RunGet(const Request& request);
int RunSet(const Request& request);
int RunReset(const Request& request);
int RunExport(const Request& request);
int RunImport(const Request& request);
int RunAliases(const Request& request);
int RunAlias(const Request& request);
int RunInterfaces(const Request& request);
int RunRunList(const Request& request);
int RunGpib(const Request& request);
int RunWaitReady(const Request& request);
