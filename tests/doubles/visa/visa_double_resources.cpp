// The VISA double's resource manager: viOpenDefaultRM, viOpen and viClose
// over a table of simulated instruments, and viStatusDesc. Opening an
// instrument puts its registers and its time-out in place, so that a program
// in a process of its own (macrorun) meets a known instrument.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "macro/visa_functions.h"
#include "tests/doubles/visa/visa_double.h"
#include "tests/doubles/visa/visa_double_internal.h"

namespace {

// Error codes have the top bit set and do not fit a signed 32-bit literal, hence the casts from
// unsigned; as int32_t they are negative, while success is zero and the warning is positive.
constexpr int32_t kSuccess = 0;
constexpr int32_t kWarnUnknownStatus = 0x3FFF0085;
constexpr int32_t kErrorInvalidObject = static_cast<int32_t>(0xBFFF000EU);
constexpr int32_t kErrorResourceNotFound = static_cast<int32_t>(0xBFFF0011U);
constexpr int32_t kErrorInvalidResourceName = static_cast<int32_t>(0xBFFF0012U);
constexpr int32_t kErrorAlloc = static_cast<int32_t>(0xBFFF003CU);
constexpr uint32_t kTimeoutAttribute = 0x3FFF001A;

struct RegisterPreset {
    uint64_t address;
    uint32_t value;
    uint32_t readsBeforeChange;  // 0: the value holds from the start
    uint32_t valueAfterChange;
};

// PutInPlace writes all three presets. A row with fewer would be filled up with zeros, and its
// extra entry would set address 0x00 to 0 over the identification value.
struct Instrument {
    const char* name;  // matched without regard to case, as VISA resource names are
    uint32_t timeoutMs;
    RegisterPreset registers[3];
};

const Instrument kInstruments[] = {
    // Identification 0x5A17 at 0x00, control 0x00C3 at 0x04, and a status
    // register at 0x06 that shows ready (bit 15) from its fourth read on.
    {kVisaDoubleReadyInstrument, 2000, {{0x00, 0x5A17, 0, 0}, {0x04, 0x00C3, 0, 0}, {0x06, 0x0000, 3, 0x8042}}},
    // The same registers, never ready, with a short time-out.
    {kVisaDoubleStuckInstrument, 100, {{0x00, 0x5A17, 0, 0}, {0x04, 0x00C3, 0, 0}, {0x06, 0x0000, 0, 0}}},
};

// An all-zero entry is a free slot, so the table starts out empty without any set-up.
struct OpenSession {
    uint32_t session;  // 0: slot free
    uint32_t manager;  // 0 for a resource manager session
};

// Managers and instruments share these slots, so one manager leaves room for 31 instruments.
constexpr uint32_t kSessions = 32;
// Guards the session table and both counters. An SRW lock cannot be taken twice by one thread,
// which is why FindSession and AddSession leave locking to their callers.
SRWLOCK g_sessionLock = SRWLOCK_INIT;
OpenSession g_sessions[kSessions];
// ResetSessions does not turn the counters back, so a handle from before a reset is not handed out
// again by the next open.
uint32_t g_nextManager = 0x100;
uint32_t g_nextInstrument = 0x1001;

class SessionsLocked {
public:
    SessionsLocked() { AcquireSRWLockExclusive(&g_sessionLock); }
    ~SessionsLocked() { ReleaseSRWLockExclusive(&g_sessionLock); }
};

// Caller holds the lock.
OpenSession* FindSession(uint32_t session) {
    for (OpenSession& open : g_sessions) {
        // Free slots hold 0, so without the test for 0 a lookup of handle 0 would return a free
        // slot as if it were open.
        if (session != 0 && open.session == session) {
            return &open;
        }
    }
    return nullptr;
}

// Caller holds the lock. 0 when the table is full.
uint32_t AddSession(uint32_t manager) {
    OpenSession* slot = nullptr;
    for (OpenSession& open : g_sessions) {
        if (open.session == 0) {
            slot = &open;
            break;
        }
    }
    if (slot == nullptr) {
        return 0;
    }
    // The kind of session picks the counter. The first viOpenDefaultRM stores {0x100, 0}; a first
    // viOpen through it stores {0x1001, 0x100}.
    slot->session = manager == 0 ? g_nextManager++ : g_nextInstrument++;
    slot->manager = manager;
    return slot->session;
}

const Instrument* FindInstrument(const char* name) {
    for (const Instrument& instrument : kInstruments) {
        if (_stricmp(instrument.name, name) == 0) {
            return &instrument;
        }
    }
    return nullptr;
}

// The steering calls carry no session, so opening another instrument writes the same register
// addresses and time-out again. Runs without the session lock.
void PutInPlace(const Instrument& instrument) {
    for (const RegisterPreset& preset : instrument.registers) {
        visadbl_SetRegister(preset.address, preset.value);
        // A count of 0 means there is no later value. For the ready instrument only 0x06 gets one:
        // 0x0000 for three reads, then 0x8042.
        if (preset.readsBeforeChange != 0) {
            visadbl_SetRegisterAfterReads(preset.address, preset.readsBeforeChange, preset.valueAfterChange);
        }
    }
    visadbl_SetAttribute(kTimeoutAttribute, 0, instrument.timeoutMs);
}

struct StatusText {
    int32_t status;
    const char* text;
};

const StatusText kStatusTexts[] = {
    {0, "Operation completed successfully."},
    {0x3FFF009B, "Operation completed successfully, and this operation was synchronous."},
    {static_cast<int32_t>(0xBFFF000EU), "The given session or object reference is invalid."},
    {static_cast<int32_t>(0xBFFF0011U), "Insufficient location information or the requested device or resource is "
                                        "not present in the system."},
    {static_cast<int32_t>(0xBFFF0012U), "Invalid resource reference specified. Parsing error."},
    {static_cast<int32_t>(0xBFFF0015U), "Timeout expired before operation completed."},
    {static_cast<int32_t>(0xBFFF001DU), "The specified attribute is not defined or supported by the referenced "
                                        "session, event, or find list."},
    {static_cast<int32_t>(0xBFFF009EU), "A code library required by VISA could not be located or loaded."},
};

}  // namespace

void ResetSessions() {
    SessionsLocked lock;
    // Zeroed slots are free slots, so handles given out earlier are no longer found.
    std::memset(g_sessions, 0, sizeof g_sessions);
}

DOUBLE_EXPORT ViStatus _VI_FUNC viOpenDefaultRM(ViPSession manager) {
    uint32_t opened = 0;
    {
        SessionsLocked lock;
        opened = AddSession(0);
    }
    *manager = opened;
    const int32_t status = opened != 0 ? kSuccess : kErrorAlloc;
    Log(VISADBL_OPEN_DEFAULT_RM, opened, 0, static_cast<uint32_t>(status), 0, 0);
    return status;
}
static_assert(std::is_same_v<decltype(&viOpenDefaultRM), ViOpenDefaultRMFunction>,
              "viOpenDefaultRM as its callers declare it");

DOUBLE_EXPORT ViStatus _VI_FUNC viOpen(ViSession manager, ViConstRsrc name, ViAccessMode accessMode,
                                       ViUInt32 openTimeout, ViPSession session) {
    (void)accessMode;
    (void)openTimeout;
    *session = 0;
    int32_t status = kSuccess;
    const Instrument* instrument = name == nullptr ? nullptr : FindInstrument(name);
    {
        SessionsLocked lock;
        const OpenSession* owner = FindSession(manager);
        if (owner == nullptr || owner->manager != 0) {
            status = kErrorInvalidObject;
        } else if (name == nullptr || name[0] == '\0') {
            status = kErrorInvalidResourceName;
        } else if (instrument == nullptr) {
            status = kErrorResourceNotFound;
        } else {
            *session = AddSession(manager);
            status = *session != 0 ? kSuccess : kErrorAlloc;
        }
    }
    if (status == kSuccess) {
        PutInPlace(*instrument);
    }
    Log(VISADBL_OPEN, *session, manager, static_cast<uint32_t>(status), 0, 0);
    return status;
}
static_assert(std::is_same_v<decltype(&viOpen), ViOpenFunction>, "viOpen as its callers declare it");

// Closing a resource manager closes the sessions opened through it.
DOUBLE_EXPORT ViStatus _VI_FUNC viClose(ViObject object) {
    int32_t status = kErrorInvalidObject;
    {
        SessionsLocked lock;
        OpenSession* open = FindSession(object);
        if (open != nullptr) {
            if (open->manager == 0) {
                for (OpenSession& child : g_sessions) {
                    if (child.manager == object) {
                        child = {0, 0};
                    }
                }
            }
            *open = {0, 0};
            status = kSuccess;
        }
    }
    Log(VISADBL_CLOSE, object, 0, static_cast<uint32_t>(status), 0, 0);
    return status;
}
static_assert(std::is_same_v<decltype(&viClose), ViCloseFunction>, "viClose as its callers declare it");

DOUBLE_EXPORT ViStatus _VI_FUNC viStatusDesc(ViObject object, ViStatus status, ViChar description[]) {
    int32_t result = kWarnUnknownStatus;
    std::snprintf(description, 256, "Unknown status code 0x%08X.", static_cast<unsigned>(status));
    for (const StatusText& known : kStatusTexts) {
        if (known.status == status) {
            std::snprintf(description, 256, "%s", known.text);
            result = kSuccess;
        }
    }
    Log(VISADBL_STATUS_DESC, object, 0, static_cast<uint32_t>(status), 0, 0);
    return result;
}
static_assert(std::is_same_v<decltype(&viStatusDesc), ViStatusDescFunction>, "viStatusDesc as its callers declare it");
