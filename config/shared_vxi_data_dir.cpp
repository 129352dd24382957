// The suite's VXI folder below the machine-wide application data folder,
// held once the shell has supplied that folder.

#include <windows.h>

#include <shlobj.h>

#include "config/bounded_text.h"
#include "config/held_answer.h"
#include "config/suite_paths.h"

namespace {

const char kVxiFolder[] = "\\Zantrel\\Zantrel Tessaline\\VXI";

HeldText<SUITE_PATH_CHARS> g_sharedVxiDataDir;

// Only plain success counts: S_FALSE says the folder does not exist. A
// failure publishes nothing, so the next call asks the shell again.
bool FillSharedVxiDataDir(void*) {
    char folder[MAX_PATH];
    folder[0] = 0;
    if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) {
        return false;
    }
    folder[MAX_PATH - 1] = 0;
    // A shell folder of at most MAX_PATH characters and the suffix always
    // fit in the buffer.
    size_t length = 0;
    g_sharedVxiDataDir.text[0] = 0;
    bounded_text::Append(g_sharedVxiDataDir.text, SUITE_PATH_CHARS, &length, folder);
    bounded_text::Append(g_sharedVxiDataDir.text, SUITE_PATH_CHARS, &length, kVxiFolder);
    return true;
}

}  // namespace

// While the folder is not held, callers get a constant empty text rather than
// the buffer, which a concurrent first call may be filling.
const char* GetSharedVxiDataDir(void) {
    if (!RunOnce(g_sharedVxiDataDir.once, FillSharedVxiDataDir, nullptr)) {
        return "";
    }
    return g_sharedVxiDataDir.text;
}
