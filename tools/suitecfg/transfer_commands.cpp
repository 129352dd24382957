// suitecfg export [FILE] and suitecfg import FILE: a backup of the machine's
// configuration (backup_file.h), to restore a machine exactly or to copy one
// workstation's configuration to the next. An import writes nothing unless
// it can write everything, and a table named in the file is restored as the
// file holds it: entries not in the file are deleted, each one named in the
// output. Ctrl+C and a closing console wait until the change is whole or
// put back.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "config/suite_registry.h"
#include "tools/suitecfg/backup_reader.h"
#include "tools/suitecfg/backup_writer.h"
#include "tools/suitecfg/commands.h"
#include "tools/suitecfg/console_interrupts.h"
#include "tools/suitecfg/console_output.h"
#include "tools/suitecfg/exit_codes.h"
#include "tools/suitecfg/file_io.h"
#include "tools/suitecfg/registry_names.h"
#include "tools/suitecfg/restore_plan.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"
#include "tools/suitecfg/write_access.h"

using Json = nlohmann::ordered_json;

namespace {

// A backup holds texts up to the registry's own limit; this keeps a file
// that is no backup from being read into memory without end.
const size_t kImportLimit = 16u << 20;

// The file read and checked: every problem is reported, and the exit code
// says whether the file or the machine is at fault.
int ReadImport(const Request& request, const std::string& source, BackupFile* file) {
    std::string bytes;
    std::string problem;
    const FileRead read = ReadWholeFile(request.file, kImportLimit, &bytes, &problem);
    if (read != FileRead::kRead) {
        Complain("import: nothing written: cannot read " + source + ": " + problem);
        return read == FileRead::kTooLarge ? kExitUsage : kExitRefused;
    }
    std::vector<std::string> problems;
    if (ReadBackup(bytes, file, &problems)) {
        return kExitDone;
    }
    for (const std::string& each : problems) {
        Complain("import: " + each);
    }
    Complain("import: nothing written: " + Counted(problems.size(), "problem", "problems") + " in " + source);
    return kExitUsage;
}

// A backup of another configuration key (another suite identity) is taken
// only when asked for.
bool FromThisMachine(const BackupFile& file, const Request& request, const std::string& source) {
    const std::wstring here = GetSuiteConfigKeyPathW();
    if (request.toThisMachine || SameRegistryName(Utf8ToWide(file.configKeyPath), here)) {
        return true;
    }
    Complain("import: nothing written: " + source + " is a backup of HKLM\\" + EscapeControls(file.configKeyPath) +
             ", and this machine's configuration key is HKLM\\" + EscapeControls(WideToUtf8(here)) +
             "; give --to-this-machine to import it here");
    return false;
}

void PrintPlan(const RestorePlan& plan, const std::string& heading) {
    for (const std::string& line : plan.lines) {
        WriteLine(Stream::kOut, line);
    }
    WriteLine(Stream::kOut, heading + std::to_string(plan.changed) + " changed, " + std::to_string(plan.unchanged) +
                                " unchanged" +
                                (plan.deleted == 0 ? "" : ", " + std::to_string(plan.deleted) + " deleted"));
}

// What a dry run shows: the plan, read as this caller may read the machine.
// A caller without write rights sees it too, with a note that the import
// itself needs them.
int DryRun(const BackupFile& file, const std::string& source, const std::string& rightsNote) {
    RestorePlan plan;
    std::string problem;
    if (!PlanRestore(file, CallerWriteAccess() == WriteProblem::kNone, &plan, &problem)) {
        Complain("import: " + problem);
        return kExitRefused;
    }
    PrintPlan(plan, "dry run of " + source + ", nothing written: would be ");
    if (!rightsNote.empty()) {
        Complain("import: note: " + rightsNote);
    }
    return kExitDone;
}

}  // namespace

int RunExport(const Request& request) {
    // The reads put back what a getter stores, and the file is replaced in
    // one step: neither is cut off half way.
    InterruptHold hold;
    Json backup;
    BackupCounts counts;
    if (!TakeBackup(&backup, &counts)) {
        return kExitRefused;
    }
    if (hold.Interrupted()) {
        Complain("export: interrupted: nothing written");
        return kExitInterrupted;
    }
    const std::string text = backup.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
    if (request.file.empty() || request.file == kStandardStream) {
        Write(Stream::kOut, text);
        return hold.Interrupted() ? kExitInterrupted : kExitDone;
    }
    std::string problem;
    if (!WriteWholeFile(request.file, text, &problem)) {
        Complain("export: cannot write " + Quoted(request.file) + ": " + problem);
        return kExitRefused;
    }
    WriteLine(Stream::kOut, "exported " + Counted(counts.settings, "setting", "settings") + " and " +
                                Counted(counts.aliases, "alias", "aliases") + " to " + request.file);
    if (hold.Interrupted()) {
        Complain("export: interrupted once the backup was written whole");
        return kExitInterrupted;
    }
    return kExitDone;
}

int RunImport(const Request& request) {
    const std::string source = request.file == kStandardStream ? "standard input" : Quoted(request.file);
    BackupFile file;
    const int readResult = ReadImport(request, source, &file);
    if (readResult != kExitDone) {
        return readResult;
    }
    if (!FromThisMachine(file, request, source)) {
        return kExitUsage;
    }
    // The keys are checked before the machine is read: a getter may store.
    WriteProblem kind = WriteProblem::kNone;
    std::string problem = PreflightProblem(RestoreTargets(file), WhatIsRestored(file), &kind);
    const bool readOnlyDryRun = request.dryRun && kind == WriteProblem::kNoWriteRights;
    if (!problem.empty() && !readOnlyDryRun) {
        Complain("import: nothing written: " + problem);
        return kExitRefused;
    }
    InterruptHold hold;
    if (request.dryRun) {
        const int result = DryRun(file, source, problem);
        return hold.Interrupted() ? kExitInterrupted : result;
    }
    RestorePlan plan;
    if (!PlanRestore(file, true, &plan, &problem)) {
        Complain("import: nothing written: " + problem);
        return kExitRefused;
    }
    const PlanOutcome outcome = CarryOut(plan.writes, [&hold] { return hold.Interrupted(); });
    if (outcome.interrupted) {
        Complain("import: " + outcome.problem);
        return kExitInterrupted;
    }
    if (!outcome.done) {
        Complain("import: stopped: " + outcome.problem);
        return kExitRefused;
    }
    PrintPlan(plan, "imported " + source + ": ");
    if (hold.Interrupted()) {
        Complain("import: interrupted once every change had been made: the import is whole");
        return kExitInterrupted;
    }
    return kExitDone;
}
