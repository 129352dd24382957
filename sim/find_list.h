#pragma once
// A find list's names: the ones viFindRsrc found, and the next one that
// viFindNext hands out, under a lock of their own.

#include <windows.h>

#include <string>
#include <vector>

struct FoundNames {
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<std::string> names;  // under `lock`
    size_t next = 0;                 // under `lock`
};
