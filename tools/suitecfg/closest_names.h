#pragma once
// Suggestions for a name that was not found: the known names near enough to
// it to be what was meant.

#include <string>
#include <vector>

// Up to `count` of `known` that are a likely slip for what was typed, nearest
// first; case is ignored as the registry ignores it. A name is near when it is at
// most two edits away (a swap of two neighbouring letters is one edit) and no
// more than a third of the typed length, rounded up; or when it starts with
// what was typed and that is at least three characters long. Names that
// start with what was typed come first. Input that is empty, or shares too
// little with every name, gets none.
std::vector<std::string> ClosestNames(const std::string& typed, const std::vector<std::string>& known,
                                      size_t count = 3);
