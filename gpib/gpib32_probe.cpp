#include "gpib/gpib32_probe.h"

#include <cstdio>

#include "common/last_error_keeper.h"
#include "config/bounded_text.h"
#include "gpib/gpib32_binding.h"

namespace {

// ibask option whose answer tells whether the board is there, and the
// answer that says it is not.
constexpr int kBoardPresenceOption = 0x80A1;
constexpr int kBoardAbsent = 4095;

// One query at a time: from its load to its unload a query owns the
// process-wide binding, so that no other query's unload frees the library
// under it.
SRWLOCK g_queryLock = SRWLOCK_INIT;

class QueryLock {
public:
    QueryLock() { AcquireSRWLockExclusive(&g_queryLock); }
    ~QueryLock() { ReleaseSRWLockExclusive(&g_queryLock); }
    QueryLock(const QueryLock&) = delete;
    QueryLock& operator=(const QueryLock&) = delete;
};

// The copy of the library's copyright text, kept after the library is gone;
// rewritten by each copyright query.
char g_copyright[GPIB32_COPYRIGHT_CHARS];

int AskBoardPresent(const Gpib32Binding& binding, int board) {
    // "GPIB" and at most 11 characters of a 32-bit number.
    char unit[32];
    std::snprintf(unit, sizeof unit, "GPIB%d", board);
    const int descriptor = binding.ibfindA(unit);
    if (descriptor == -1) {
        return 0;
    }
    // A failing ibask that writes nothing leaves 0: the board counts as there.
    int value = 0;
    binding.ibask(descriptor, kBoardPresenceOption, &value);
    binding.ibonl(descriptor, 0);
    return value == kBoardAbsent ? 0 : 1;
}

const char* CopyrightAnswer(const Gpib32Binding& binding) {
    if (binding.library == nullptr) {
        return GPIB32_NOT_INSTALLED_TEXT;
    }
    if (binding.text == nullptr) {
        return "";
    }
    bounded_text::Copy(g_copyright, sizeof g_copyright, binding.text);
    return g_copyright;
}

}  // namespace

extern "C" int IsGpib32BoardPresent(int board) {
    LastErrorKeeper keeper;
    QueryLock lock;
    LoadGpib32Library();
    const Gpib32Binding& binding = GetGpib32Binding();
    const int result = binding.library != nullptr ? AskBoardPresent(binding, board) : 0;
    UnloadGpib32Library();
    return result;
}

extern "C" const char* GetGpib32CopyrightText(void) {
    LastErrorKeeper keeper;
    QueryLock lock;
    LoadGpib32Library();
    const char* answer = CopyrightAnswer(GetGpib32Binding());
    UnloadGpib32Library();
    return answer;
}
