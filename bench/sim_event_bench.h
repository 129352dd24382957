#pragma once
// How late an event reaches a program: the sample digitizer's arm raises an
// interrupt 1 ms after the write, and the time from then to the return of
// the viWaitOnEvent waiting for it, and to the call of a handler, is
// measured many times (target: a median within 200 us).

#include <windows.h>

#include "visa/visa.h"

// Prints the two rows; false when the digitizer cannot be opened or an event
// never comes.
bool PrintEventLatencies(HMODULE sim, ViSession manager);
