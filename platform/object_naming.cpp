#include "platform/object_naming.h"

#include "platform/windows_version.h"

// Systems before Windows 2000 have a single object namespace; a backslash
// in a name there would be an error, so no prefix is used.
extern "C" const char* GetGlobalObjectPrefix(void) {
    return IsWindows2000OrLater() ? "Global\\" : "";
}

extern "C" const char* GetLocalObjectPrefix(void) {
    return IsWindows2000OrLater() ? "Local\\" : "";
}

extern "C" char* BuildObjectName(int global, const char* name, char* dst, int capacity) {
    if (name == nullptr || dst == nullptr || capacity < 1) {
        return nullptr;
    }
    const char* prefix = global != 0 ? GetGlobalObjectPrefix() : GetLocalObjectPrefix();
    const int limit = capacity - 1;
    int written = 0;
    for (const char* p = prefix; *p != '\0' && written < limit; ++p) {
        dst[written++] = *p;
    }
    for (const char* p = name; *p != '\0' && written < limit; ++p) {
        dst[written++] = *p;
    }
    dst[written] = '\0';
    return dst;
}
