/* The settings header as a C client sees it: it compiles as C and its
   operations link with C linkage from the installed support library. */
#include <config/suite_settings.h>

int SettingsLinkFromC(void) {
    int (*read)(const char*, int) = ReadSuiteInt;
    LONG (*setLogging)(VisaLoggingMode) = SetVisaLogging;
    /* Reads only (the version key, opened for reading), so the client
       changes nothing in the registry. */
    const char* version = GetSuiteVersionText();
    return read != 0 && setLogging != 0 && version != 0;
}
