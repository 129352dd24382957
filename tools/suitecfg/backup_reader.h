#pragma once
// Reads a backup file's bytes into what a restore needs: the text decoded as
// Windows tools write it, the JSON parsed within its limits, and every entry
// checked against the settings and tables this suitecfg knows. Every problem
// is reported, so that a user mends the file in one go.

#include <string>
#include <vector>

#include "tools/suitecfg/backup_file.h"

// False with every problem found; nothing in `file` is then to be used.
bool ReadBackup(const std::string& bytes, BackupFile* file, std::vector<std::string>* problems);
