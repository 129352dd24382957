/*
 * Counts failed checks in one shared counter and prints each as it happens, and searches the
 * simulator's trace file for a line that holds given texts.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lab.h"

static int g_failures = 0;

int LabCheck(int condition, const char* file, int line, const char* what) {
    if (!condition) {
        ++g_failures;
        printf("%s:%d: check failed: %s\n", file, line, what);
    }
    return condition;
}

int LabCheckStatus(ViStatus status, ViStatus expected, const char* file, int line, const char* call) {
    if (status != expected) {
        ViChar text[256];
        ++g_failures;
        /* A status that VISA cannot describe is still reported, with empty parentheses. */
        if (viStatusDesc(VI_NULL, status, text) < VI_SUCCESS) {
            text[0] = '\0';
        }
        printf("%s:%d: %s gave 0x%08lX (%s), not 0x%08lX\n", file, line, call, (unsigned long)status, text,
               (unsigned long)expected);
        return 0;
    }
    return 1;
}

int LabFailures(void) {
    return g_failures;
}

/* Whether `line` holds every text of the list. */
static int LineHolds(const char* line, const char* first, va_list texts) {
    const char* text = first;
    while (text != NULL) {
        if (strstr(line, text) == NULL) {
            return 0;
        }
        text = va_arg(texts, const char*);
    }
    return 1;
}

int LabTraced(const char* first, ...) {
    const char* path = getenv("MACROEXT_SIM_TRACE");
    char line[4096];
    int found = 0;
    FILE* file;
    /* An unset variable or a file that cannot be opened counts as not traced. */
    if (path == NULL || (file = fopen(path, "r")) == NULL) {
        return 0;
    }
    /* A line longer than 4095 characters is read in pieces, and the texts must then all lie in one
       piece. */
    while (!found && fgets(line, sizeof line, file) != NULL) {
        va_list texts;
        /* LineHolds uses up the list, so it is started afresh for each line. */
        va_start(texts, first);
        found = LineHolds(line, first, texts);
        va_end(texts);
    }
    fclose(file);
    return found;
}
