#pragma once
// Takes the backup of this machine that suitecfg export writes (the layout
// in backup_file.h): every named setting that has a setter, stored or not,
// and both alias tables, every entry as stored. Reading the machine leaves
// it as it was: a getter's own writes are put back.

#include <nlohmann/json.hpp>

#include <cstddef>

struct BackupCounts {
    size_t settings = 0;  // stored settings
    size_t aliases = 0;   // alias entries, both tables
};

// False, with the reason said on standard error, when the backup cannot be
// taken whole (a caller without write rights reads the defaults of some
// settings; a table cannot be read).
bool TakeBackup(nlohmann::ordered_json* backup, BackupCounts* counts);
