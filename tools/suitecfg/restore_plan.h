#pragma once
// What a restore of a backup does, step by step, decided before anything is
// written: each setting and alias entry compared with what is stored now,
// the writes that make the machine what the file holds, and the line each
// step prints (changed, unchanged, deleted, kept).

#include <string>
#include <vector>

#include "tools/suitecfg/backup_file.h"
#include "tools/suitecfg/change_plan.h"

struct RestorePlan {
    std::vector<PlannedWrite> writes;
    std::vector<std::string> lines;
    size_t changed = 0;
    size_t unchanged = 0;
    size_t deleted = 0;
};

// Reads the machine as this caller may (a caller without write rights, for
// a dry run, reads what every user reads) and plans; false with `problem`
// when something could not be read.
bool PlanRestore(const BackupFile& file, bool callerMayWrite, RestorePlan* plan, std::string* problem);

// Every key the restore may write into, to be checked before it reads the
// machine (a getter's read may store).
std::vector<PlannedWrite> RestoreTargets(const BackupFile& file);

// "importing settings", "importing aliases" or both, for a refusal.
std::string WhatIsRestored(const BackupFile& file);
