#pragma once
// The texts that viStatusDesc gives for the statuses the simulator reports.

#include "visa/visa.h"

// The text of `status`; null for a status the simulator does not know.
const char* StatusText(ViStatus status);
