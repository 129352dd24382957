// A GPIB-32 library double, built into several DLLs that differ in which of
// the library's names they export (see CMakeLists.txt). Its copyright text
// names the variant and the file, so that a test can tell which file was
// loaded.

#include <windows.h>

#include <atomic>
#include <cstring>
#include <type_traits>

#include "gpib/gpib32_binding.h"
#include "tests/doubles/gpib/gpib32_double.h"

#define DOUBLE_EXPORT extern "C" __declspec(dllexport)

#ifndef GPIBDBL_IMPORTS_DEP
#define GPIBDBL_IMPORTS_DEP 0
#endif
#if GPIBDBL_IMPORTS_DEP
#include "tests/doubles/dep/dep_double.h"
#endif

namespace {

struct FindAnswer {
    bool used;
    char name[64];
    int32_t descriptor;
};

constexpr uint32_t kFindAnswers = 16;

SRWLOCK g_lock = SRWLOCK_INIT;
FindAnswer g_findAnswers[kFindAnswers];
int32_t g_findDefault = kGpib32DoubleDefaultDescriptor;
bool g_askWrites = true;
int32_t g_askValue = 0;
int32_t g_askStatus = 0;
Gpib32DoubleCall g_log[kGpib32DoubleLogCapacity];
std::atomic<uint32_t> g_logCount{0};

class Locked {
public:
    Locked() { AcquireSRWLockExclusive(&g_lock); }
    ~Locked() { ReleaseSRWLockExclusive(&g_lock); }
};

void CopyName(char* destination, size_t capacity, const char* source) {
    size_t i = 0;
    for (; source != nullptr && i + 1 < capacity && source[i] != '\0'; ++i) {
        destination[i] = source[i];
    }
    destination[i] = '\0';
}

void Log(const Gpib32DoubleCall& call) {
    const uint32_t index = g_logCount.fetch_add(1);
    if (index < kGpib32DoubleLogCapacity) {
        g_log[index] = call;
        g_log[index].thread = GetCurrentThreadId();
    }
}

// The slow variant takes its time in every call, as a real bus does, so that
// a query overlapping another one would find the library gone under it.
void TakeTime() {
#if GPIBDBL_SLOW
    SleepEx(1, FALSE);
#endif
}

Gpib32DoubleCall NewCall(uint32_t op, int32_t descriptor, int32_t option) {
    TakeTime();
    Gpib32DoubleCall call = {};
    call.op = op;
    call.descriptor = descriptor;
    call.option = option;
    return call;
}

int32_t FindAnswerFor(const char* name) {
    Locked lock;
    for (const FindAnswer& answer : g_findAnswers) {
        if (answer.used && name != nullptr && std::strcmp(answer.name, name) == 0) {
            return answer.descriptor;
        }
    }
    return g_findDefault;
}

}  // namespace

#if GPIBDBL_HAS_COPYRIGHT
// A data item, not a function: the library's text itself.
extern "C" {
__declspec(dllexport) char CopyrightString[kGpib32DoubleCopyrightBytes] = "Copyright (C) GPIB-32 double " GPIBDBL_VARIANT;
}
#endif

// The library's functions, declared as the probe declares them (__stdcall on
// x86). The steering exports (gpibdbl_*) are the double's own and keep the
// default C convention.
#if GPIBDBL_HAS_IBFIND
DOUBLE_EXPORT int STDCALL_ON_X86 ibfindA(const char* name) {
    Gpib32DoubleCall call = NewCall(GPIBDBL_IBFIND, FindAnswerFor(name), 0);
    CopyName(call.name, sizeof call.name, name);
    Log(call);
    return call.descriptor;
}
static_assert(std::is_same_v<decltype(&ibfindA), Gpib32FindFunction>, "ibfindA as the probe calls it");
#endif

#if GPIBDBL_HAS_IBONL
DOUBLE_EXPORT int STDCALL_ON_X86 ibonl(int descriptor, int value) {
    Log(NewCall(GPIBDBL_IBONL, descriptor, value));
    return 0;
}
static_assert(std::is_same_v<decltype(&ibonl), Gpib32OnlineFunction>, "ibonl as the probe calls it");
#endif

#if GPIBDBL_HAS_IBASK
DOUBLE_EXPORT int STDCALL_ON_X86 ibask(int descriptor, int option, int* result) {
    Gpib32DoubleCall call = NewCall(GPIBDBL_IBASK, descriptor, option);
    Locked lock;
    if (g_askWrites && result != nullptr) {
        *result = g_askValue;
        call.value = g_askValue;
        call.wrote = 1;
    }
    Log(call);
    return g_askStatus;
}
static_assert(std::is_same_v<decltype(&ibask), Gpib32AskFunction>, "ibask as the probe calls it");
#endif

DOUBLE_EXPORT const char* gpibdbl_Variant() {
    return GPIBDBL_VARIANT;
}

DOUBLE_EXPORT void gpibdbl_Reset() {
    Locked lock;
    std::memset(g_findAnswers, 0, sizeof g_findAnswers);
    g_findDefault = kGpib32DoubleDefaultDescriptor;
    g_askWrites = true;
    g_askValue = 0;
    g_askStatus = 0;
    g_logCount.store(0);
}

// The descriptor ibfindA gives for `name`, or for every name without an
// answer of its own when `name` is null.
DOUBLE_EXPORT void gpibdbl_SetFindAnswer(const char* name, int32_t descriptor) {
    Locked lock;
    if (name == nullptr) {
        g_findDefault = descriptor;
        return;
    }
    for (FindAnswer& answer : g_findAnswers) {
        if (!answer.used || std::strcmp(answer.name, name) == 0) {
            answer.used = true;
            CopyName(answer.name, sizeof answer.name, name);
            answer.descriptor = descriptor;
            return;
        }
    }
}

// What ibask writes into its result (nothing when `writes` is 0) and the
// status it returns.
DOUBLE_EXPORT void gpibdbl_SetAskAnswer(int32_t writes, int32_t value, int32_t status) {
    Locked lock;
    g_askWrites = writes != 0;
    g_askValue = value;
    g_askStatus = status;
}

// Replaces the text of CopyrightString (a variant without it ignores this).
// `length` bytes are copied, and a terminator after them when there is room,
// so that a test can also leave the data unterminated up to its end.
DOUBLE_EXPORT void gpibdbl_SetCopyright(const char* text, uint32_t length) {
#if GPIBDBL_HAS_COPYRIGHT
    if (length > kGpib32DoubleCopyrightBytes) {
        length = kGpib32DoubleCopyrightBytes;
    }
    std::memcpy(CopyrightString, text, length);
    if (length < kGpib32DoubleCopyrightBytes) {
        CopyrightString[length] = '\0';
    }
#else
    (void)text;
    (void)length;
#endif
}

DOUBLE_EXPORT uint32_t gpibdbl_CallCount() {
    const uint32_t count = g_logCount.load();
    return count < kGpib32DoubleLogCapacity ? count : kGpib32DoubleLogCapacity;
}

DOUBLE_EXPORT int gpibdbl_GetCall(uint32_t index, Gpib32DoubleCall* call) {
    if (index >= gpibdbl_CallCount() || call == nullptr) {
        return 0;
    }
    *call = g_log[index];
    return 1;
}

#if GPIBDBL_IMPORTS_DEP
// A library whose vendor installed a helper library of its own (dep.dll)
// elsewhere: it loads only where the loader finds that helper.
DOUBLE_EXPORT int gpibdbl_DepAnswer(void) {
    return depdbl_Answer();
}
#endif
