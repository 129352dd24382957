// The process-wide security attributes for objects shared by all users.

#include <gtest/gtest.h>

#include <windows.h>
// sddl.h needs the types of windows.h.
#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "platform/object_naming.h"
#include "platform/windows_version.h"
#include "tests/harness/import_patch.h"

namespace {

// Checks the shared SECURITY_ATTRIBUTES record from GetSharedSecurityAttributes: its fields, its
// access list entry by entry, its use on a real named event, and how it is built under contention
// and after a failure. The small owners at the top release SIDs and handles when a test leaves
// early through an ASSERT. DaclOf fetches the access list for the tests, and kExpectedAces is the
// one statement of what that list must hold. The record belongs to the process, so no test frees
// it.
struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};
using LocalSid = std::unique_ptr<void, LocalFreeDeleter>;

// The system allocates the SID with LocalAlloc, hence the LocalFree owner. A string that cannot be
// converted gives an empty owner, which the caller must test before use.
LocalSid SidFromString(const char* text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(text, &sid)) {
        return LocalSid();
    }
    return LocalSid(sid);
}

// unique_ptr skips the deleter for null, which is what CreateEventA and OpenEventA return on
// failure. A function that reports failure with INVALID_HANDLE_VALUE would not fit this owner.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Null stands for a failed query, an absent DACL and a null DACL alike, so callers treat them as
// one failure. The pointer leads into the descriptor and must not be freed.
ACL* DaclOf(const SECURITY_ATTRIBUTES* attributes) {
    BOOL present = FALSE;
    BOOL defaulted = TRUE;
    ACL* dacl = nullptr;
    if (!GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted) || !present) {
        return nullptr;
    }
    return dacl;
}

class SharedSecurityTest : public testing::Test {
protected:
    // The fatal check skips the test body on systems where the record is not expected to exist.
    void SetUp() override { ASSERT_EQ(IsWindowsNtFamily(), 1) << "object security exists only on NT"; }
};

TEST_F(SharedSecurityTest, RecordAndDescriptor) {
    SECURITY_ATTRIBUTES* attributes = GetSharedSecurityAttributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(GetSharedSecurityAttributes(), attributes) << "one record per process";
    EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_EQ(attributes->bInheritHandle, TRUE);
    ASSERT_NE(attributes->lpSecurityDescriptor, nullptr);

    PSECURITY_DESCRIPTOR descriptor = attributes->lpSecurityDescriptor;
    EXPECT_TRUE(IsValidSecurityDescriptor(descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_EQ(revision, static_cast<DWORD>(SECURITY_DESCRIPTOR_REVISION));
    EXPECT_TRUE(control & SE_DACL_PRESENT);
    EXPECT_FALSE(control & SE_DACL_DEFAULTED);
}

// The DACL grants exactly these, in this order; nothing is inherited by
// child objects and nothing is denied.
struct ExpectedAce {
    // Used only to label failures; the comparison goes by the SID.
    const char* trustee;
    const char* sid;
    ACCESS_MASK mask;
};

// Entries are compared by index, so a change of order fails the test just as a change of rights
// does.
const ExpectedAce kExpectedAces[] = {
    {"Everyone", "S-1-1-0", GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE},
    {"LocalSystem", "S-1-5-18", GENERIC_ALL},
    {"BUILTIN\\Administrators", "S-1-5-32-544", GENERIC_ALL},
};

TEST_F(SharedSecurityTest, DaclEntryByEntry) {
    SECURITY_ATTRIBUTES* attributes = GetSharedSecurityAttributes();
    ASSERT_NE(attributes, nullptr);
    ACL* dacl = DaclOf(attributes);
    ASSERT_NE(dacl, nullptr) << "the DACL must be present and not null (a null DACL grants everything)";
    EXPECT_TRUE(IsValidAcl(dacl));

    ACL_SIZE_INFORMATION size = {};
    ASSERT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
    // Fatal, because the loop indexes kExpectedAces up to AceCount and a longer list would run
    // past the array.
    ASSERT_EQ(size.AceCount, static_cast<DWORD>(std::size(kExpectedAces)));

    for (DWORD i = 0; i < size.AceCount; ++i) {
        const ExpectedAce& expected = kExpectedAces[i];
        SCOPED_TRACE(expected.trustee);
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Checked before the cast below, since the entry type decides the layout that follows the
        // header.
        ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(header->AceFlags, 0);
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        // The generic rights are compared as stored in the list; they have not been mapped to the
        // specific rights of an event.
        EXPECT_EQ(allowed->Mask, expected.mask);
        LocalSid sid = SidFromString(expected.sid);
        ASSERT_TRUE(sid);
        // The SID lies inside the entry and SidStart is its first DWORD, so its address serves as
        // the SID pointer. EqualSid takes non-const pointers, which is why the const is cast away.
        EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), sid.get()));
    }
}

TEST_F(SharedSecurityTest, NamedEventCreatedWithThemOpensAgainByName) {
    SECURITY_ATTRIBUTES* attributes = GetSharedSecurityAttributes();
    ASSERT_NE(attributes, nullptr);
    char baseName[64];
    // The process id keeps test programs running at the same time from meeting on one event, as
    // the Global namespace spans sessions.
    std::snprintf(baseName, sizeof baseName, "MacroExtSharedEvent-%lu", GetCurrentProcessId());
    char name[MAX_PATH];
    ASSERT_EQ(BuildObjectName(1, baseName, name, sizeof name), name);
    ASSERT_EQ(std::strncmp(name, "Global\\", 7), 0) << name;

    // Manual reset and initially unset, so the wait at the end can succeed only after the SetEvent
    // call.
    UniqueHandle created(CreateEventA(attributes, TRUE, FALSE, name));
    ASSERT_TRUE(created) << "CreateEventA failed: " << GetLastError();
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(created.get(), &flags));
    EXPECT_TRUE(flags & HANDLE_FLAG_INHERIT) << "handles made with the attributes are inheritable";

    UniqueHandle opened(OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name));
    ASSERT_TRUE(opened) << "OpenEventA failed: " << GetLastError();
    // Both handles name the one object: setting through one is seen by the other.
    ASSERT_TRUE(SetEvent(opened.get()));
    // The zero timeout makes a missing signal fail at once instead of hanging the test.
    EXPECT_EQ(WaitForSingleObject(created.get(), 0), WAIT_OBJECT_0);
}

// Holds the threads at a gate so that their first calls overlap as closely as possible. Each
// thread copies what it sees at that moment, and the copies are compared after the join.
TEST_F(SharedSecurityTest, ManyThreadsAtOnceGetTheOneCompleteRecord) {
    constexpr int kThreads = 16;
    struct Seen {
        SECURITY_ATTRIBUTES* attributes = nullptr;
        DWORD length = 0;
        BOOL inherit = FALSE;
        DWORD aceCount = 0;
    };
    // Sized before the threads start and never resized; each thread writes only its own element,
    // so no lock is needed.
    std::vector<Seen> seen(kThreads);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load()) {
                std::this_thread::yield();
            }
            Seen& mine = seen[t];
            mine.attributes = GetSharedSecurityAttributes();
            // The defaults left in the element then fail the comparisons after the join.
            if (mine.attributes == nullptr) {
                return;
            }
            // Read at once, as a caller would, before any other thread can finish filling it.
            mine.length = mine.attributes->nLength;
            mine.inherit = mine.attributes->bInheritHandle;
            if (mine.attributes->lpSecurityDescriptor != nullptr) {
                if (ACL* dacl = DaclOf(mine.attributes)) {
                    ACL_SIZE_INFORMATION size = {};
                    if (GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) {
                        mine.aceCount = size.AceCount;
                    }
                }
            }
        });
    }
    // The gate opens only when all 16 threads are running; otherwise the early ones could finish
    // before the last had started.
    while (ready.load() < kThreads) {
        std::this_thread::yield();
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }

    // Checking one pointer for null is enough, because the loop requires the others to equal it.
    ASSERT_NE(seen[0].attributes, nullptr);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(testing::Message() << "thread " << t);
        EXPECT_EQ(seen[t].attributes, seen[0].attributes);
        EXPECT_EQ(seen[t].length, sizeof(SECURITY_ATTRIBUTES));
        EXPECT_EQ(seen[t].inherit, TRUE);
        EXPECT_EQ(seen[t].aceCount, static_cast<DWORD>(std::size(kExpectedAces)));
    }
}

// A build that fails part-way hands out nothing, and the next call builds
// the record afresh.
int g_failedAceAdds = 0;

// Stands in for the system function through the import table, so its signature and calling
// convention must match the real one.
BOOL WINAPI FailingAddAccessAllowedAce(PACL, DWORD, DWORD, PSID) {
    ++g_failedAceAdds;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

// The count of 2 requires both calls to reach AddAccessAllowedAce, so the record must not have
// been built earlier in this process.
TEST_F(SharedSecurityTest, FailedBuildGivesNullAndIsRetried) {
    {
        // The inner block limits the lifetime of the patch, so that the call after it reaches the
        // real function.
        ImportPatch failing(GetModuleHandleA(nullptr), "advapi32.dll", "AddAccessAllowedAce",
                            reinterpret_cast<void*>(&FailingAddAccessAllowedAce));
        ASSERT_TRUE(failing.installed()) << "the program does not import AddAccessAllowedAce";
        EXPECT_EQ(GetSharedSecurityAttributes(), nullptr);
        EXPECT_EQ(GetSharedSecurityAttributes(), nullptr);
        // One failed add per call also shows that a build stops at its first failure; trying all
        // three entries in both calls would count 6.
        EXPECT_EQ(g_failedAceAdds, 2) << "each call after a failure tries again";
    }
    SECURITY_ATTRIBUTES* attributes = GetSharedSecurityAttributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_EQ(attributes->bInheritHandle, TRUE);
    ACL* dacl = DaclOf(attributes);
    ASSERT_NE(dacl, nullptr);
    ACL_SIZE_INFORMATION size = {};
    ASSERT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
    EXPECT_EQ(size.AceCount, static_cast<DWORD>(std::size(kExpectedAces))) << "no entries left from the failed try";
}

}  // namespace
