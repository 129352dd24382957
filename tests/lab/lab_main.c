/* The lab program: a VISA program of the kind labs write, run against the
 * simulator. Each area checks its operations; the program exits 0 when every
 * check held, 1 otherwise, with each failure printed. */
#include <stdio.h>

#include "lab.h"

struct LabArea {
    const char* name;
    void (*run)(ViSession manager);
};

/* Each area adds its line here. */
static const struct LabArea kAreas[] = {
    {"sessions", LabSessions},
    {"find", LabFind},
    {"locks", LabLocks},
    {"memory", LabMemory},
    {"events", LabEvents},
    {"message", LabMessage},
};

int main(void) {
    ViSession manager = VI_NULL;
    size_t i;
    if (!LAB_STATUS(viOpenDefaultRM(&manager), VI_SUCCESS)) {
        return 1;
    }
    for (i = 0; i < sizeof kAreas / sizeof kAreas[0]; ++i) {
        const int before = LabFailures();
        kAreas[i].run(manager);
        printf("%-10s %s\n", kAreas[i].name, LabFailures() == before ? "ok" : "FAILED");
    }
    LAB_STATUS(viClose(manager), VI_SUCCESS);
    if (LabFailures() != 0) {
        printf("%d checks failed\n", LabFailures());
        return 1;
    }
    return 0;
}
