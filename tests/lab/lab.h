/* What every area of the lab program shares: its checks and the trace. */
#ifndef LAB_H
#define LAB_H

#include <visa.h>

/* Counts a failed check and says where and what; answers the condition. */
int LabCheck(int condition, const char* file, int line, const char* what);
#define LAB_CHECK(condition) LabCheck((condition) != 0, __FILE__, __LINE__, #condition)

/* A call's status against the one expected, both printed when they differ. */
int LabCheckStatus(ViStatus status, ViStatus expected, const char* file, int line, const char* call);
#define LAB_STATUS(call, expected) LabCheckStatus((call), (expected), __FILE__, __LINE__, #call)

/* The number of failed checks so far. */
int LabFailures(void);

/* Whether a line of the simulator's trace (MACROEXT_SIM_TRACE) holds every
 * one of the texts given, up to a NULL: LabTraced("\"op\": \"viMemAlloc\"",
 * "not simulated", NULL). */
int LabTraced(const char* first, ...);

/* One function per area, each called by main() with a resource manager
 * session; each leaves no session of its own open. An area adds its
 * function here, its line to the table of lab_main.c, its file
 * (lab_<area>.c) to CMakeLists.txt, and the instruments it needs to
 * lab_instruments.json. */
void LabSessions(ViSession manager);
void LabFind(ViSession manager);
void LabLocks(ViSession manager);
void LabMemory(ViSession manager);
void LabEvents(ViSession manager);
void LabMessage(ViSession manager);

#endif
