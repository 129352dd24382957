#pragma once
// What a message-based instrument costs on visasim: a viQueryf round trip of
// a 20-byte query and a 20-byte reply (target 5 us), and a viRead of a 1 MB
// binary block against a memcpy of it (target at most 3 times).

#include <string>

// Prints the two rows; false when the instrument cannot be opened or a
// reply is not what it should be. `folder` holds the simulator's DLL.
bool PrintMessageCosts(const std::string& folder);
