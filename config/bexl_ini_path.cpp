// The path of the suite's legacy ini file in its base directory.

#include "config/bounded_text.h"
#include "config/held_answer.h"
#include "config/suite_paths.h"

namespace {

const char kIniFile[] = "\\BEXL.INI";

HeldText<SUITE_INI_PATH_CHARS> g_bexlIniPath;

// A base directory too long for the buffer gives the empty text: a cut path
// would name another file.
bool FillBexlIniPath(void*) {
    char* text = g_bexlIniPath.text;
    size_t length = 0;
    text[0] = 0;
    if (!bounded_text::Append(text, SUITE_INI_PATH_CHARS, &length, GetSuiteBaseDir()) ||
        !bounded_text::Append(text, SUITE_INI_PATH_CHARS, &length, kIniFile)) {
        text[0] = 0;
    }
    return true;
}

}  // namespace

const char* GetBexlIniPath(void) {
    RunOnce(g_bexlIniPath.once, FillBexlIniPath, nullptr);
    return g_bexlIniPath.text;
}
