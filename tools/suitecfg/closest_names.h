#pragma once
// Suggestions for a name that was not found: the known names nearest to it.

#include <string>
#include <vector>

// Up to `count` of `known`, nearest first by edit distance with the case of
// ASCII letters ignored; names that start with what was typed come first.
// Names further than `maxDistance` edits away are left out, unless they start
// with what was typed.
std::vector<std::string> ClosestNames(const std::string& typed, const std::vector<std::string>& known,
                                      size_t count = 3, size_t maxDistance = static_cast<size_t>(-1));
