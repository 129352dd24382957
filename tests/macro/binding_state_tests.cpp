// The binding's fields, seen from inside: which entry points were resolved.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/kernel_handle.h"
#include "macro/visa_binding.h"
#include "tests/harness/test_paths.h"

namespace {

// One expected outcome of binding from a single folder. When binds is false the test returns
// before it reads the last two fields, so those rows leave them null. The folder also becomes the
// test's name suffix, so it must be unique and hold only letters, digits and underscores.
struct BindCase {
    const char* folder;
    bool binds;
    const char* boundFile;    // file the binding must belong to
    const char* vendorMacro;  // name the vendor macro must be bound to, or null
};

class BindStateTest : public testing::TestWithParam<BindCase> {};

// Points the program's DLL folder at one variant, binds, then compares each stored pointer with
// the export of the same name in the module that should have been chosen. The binding is shared by
// the whole process and stays once made, so a case needs a process in which nothing is bound yet.
TEST_P(BindStateTest, ResolvesTheExpectedEntryPoints) {
    const BindCase& c = GetParam();
    ASSERT_TRUE(SetDllDirectoryA(VisaDoubleFolder(c.folder).c_str()));
    ASSERT_EQ(BindVisaLibrary(), c.binds);
    const VisaBinding& binding = GetVisaBinding();
    if (!c.binds) {
        // A failed bind must leave no library handle behind.
        EXPECT_EQ(binding.library, nullptr);
        return;
    }
    // GetModuleHandleA finds only modules already loaded, so a null here means the bind did not
    // load the expected file.
    HMODULE expected = GetModuleHandleA(c.boundFile);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(binding.library, expected);
    auto entry = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(expected, name)); };
    EXPECT_EQ(reinterpret_cast<void*>(binding.viPeek8), entry("viPeek8"));
    EXPECT_EQ(reinterpret_cast<void*>(binding.viPeek16), entry("viPeek16"));
    EXPECT_EQ(reinterpret_cast<void*>(binding.viPeek32), entry("viPeek32"));
    EXPECT_EQ(reinterpret_cast<void*>(binding.viPoke8), entry("viPoke8"));
    EXPECT_EQ(reinterpret_cast<void*>(binding.viPoke16), entry("viPoke16"));
    EXPECT_EQ(reinterpret_cast<void*>(binding.viPoke32), entry("viPoke32"));
    EXPECT_EQ(reinterpret_cast<void*>(binding.viGetAttribute), entry("viGetAttribute"));
    if (c.vendorMacro == nullptr) {
        EXPECT_EQ(binding.vendorMacro, nullptr);
    } else {
        EXPECT_EQ(reinterpret_cast<void*>(binding.vendorMacro), entry(c.vendorMacro));
    }
    EXPECT_TRUE(BindVisaLibrary()) << "stays bound";
}

// The zt_noattr_and_visa32 row expects failure, not a fall back to visa32.dll. In the zt_both row
// viZTMacro must win over viVLMacro.
INSTANTIATE_TEST_SUITE_P(
    Variants, BindStateTest,
    testing::Values(BindCase{"zt_both", true, "ztvisa32.dll", "viZTMacro"},
                    BindCase{"zt_ztmacro", true, "ztvisa32.dll", "viZTMacro"},
                    BindCase{"zt_vlmacro", true, "ztvisa32.dll", "viVLMacro"},
                    BindCase{"zt_nomacro", true, "ztvisa32.dll", nullptr},
                    BindCase{"visa32_only", true, "visa32.dll", nullptr},
                    BindCase{"visa32_vlmacro", true, "visa32.dll", "viVLMacro"},
                    BindCase{"zt_and_visa32", true, "ztvisa32.dll", nullptr},
                    BindCase{"zt_noattr_and_visa32", false, nullptr, nullptr},
                    BindCase{"none", false, nullptr, nullptr}),
    [](const testing::TestParamInfo<BindCase>& info) { return std::string(info.param.folder); });

// Uses zt_both because the check below also needs a vendor macro, which some variants leave null.
TEST(BindState, ThreadsNeverSeeAPartlyFilledBinding) {
    ASSERT_TRUE(SetDllDirectoryA(VisaDoubleFolder("zt_both").c_str()));
    constexpr int kThreads = 32;
    // A start gate: each thread counts itself down and spins until the count is 0, so the first
    // calls to BindVisaLibrary overlap as closely as possible.
    std::atomic<int> waiting{kThreads};
    std::atomic<int> complete{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            --waiting;
            while (waiting.load() > 0) {
            }
            // A thread whose bind fails leaves without counting, so the final comparison with
            // kThreads fails.
            if (!BindVisaLibrary()) {
                return;
            }
            const VisaBinding& b = GetVisaBinding();
            if (b.library && b.viPeek8 && b.viPeek16 && b.viPeek32 && b.viPoke8 && b.viPoke16 && b.viPoke32 &&
                b.viGetAttribute && b.vendorMacro) {
                ++complete;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(complete.load(), kThreads);
}

// Calls through every entry point many times, on a thread with a small
// stack. On x86 the VISA functions are __stdcall; a caller that disagreed
// with the library about who removes the arguments would move the stack by
// their size at every call and overflow that stack long before the end.
struct EntryPointRun {
    const VisaBinding* visa;
    int rounds;
    // Rounds with at least one wrong result; a round adds 1 at most, however many of its checks
    // fail.
    uint32_t mismatches;
};

DWORD WINAPI CallEveryEntryPoint(void* context) {
    constexpr ViSession kSession = 0x51;
    EntryPointRun& run = *static_cast<EntryPointRun*>(context);
    const VisaBinding& visa = *run.visa;
    MacroOp header = {};
    header.data = kSession;
    for (int i = 0; i < run.rounds; ++i) {
        // The upper half changes with the round and the lower half stays 0x1234: round 5 gives
        // 0x51234, and round 32768 starts again at 0x1234. The 8-bit and 16-bit pokes therefore
        // write 0x34 and 0x1234 every time.
        const uint32_t value = 0x10000u * static_cast<uint32_t>(i & 0x7FFF) + 0x1234u;
        // Cleared every round, since a peek that stored nothing would otherwise pass on the value
        // left from the round before.
        uint8_t byte = 0;
        uint16_t half = 0;
        ViUInt32 word = 0;
        uint32_t attribute = 0;
        visa.viPoke8(kSession, reinterpret_cast<ViAddr>(0x10), static_cast<uint8_t>(value));
        visa.viPeek8(kSession, reinterpret_cast<ViAddr>(0x10), &byte);
        visa.viPoke16(kSession, reinterpret_cast<ViAddr>(0x20), static_cast<uint16_t>(value));
        visa.viPeek16(kSession, reinterpret_cast<ViAddr>(0x20), &half);
        visa.viPoke32(kSession, reinterpret_cast<ViAddr>(0x30), value);
        visa.viPeek32(kSession, reinterpret_cast<ViAddr>(0x30), &word);
        const ViStatus status = visa.viGetAttribute(kSession, VI_ATTR_TMO_VALUE, &attribute);
        const ViStatus macro = visa.vendorMacro(kSession, &header, 1);
        run.mismatches += byte != static_cast<uint8_t>(value) || half != static_cast<uint16_t>(value) ||
                          word != value || status != 0 || attribute != 2000 || macro != 0;
    }
    return 0;
}

TEST(BindState, EveryEntryPointIsCalledWithTheLibrarysConvention) {
    ASSERT_TRUE(SetDllDirectoryA(VisaDoubleFolder("zt_both").c_str()));
    ASSERT_TRUE(BindVisaLibrary());
    HMODULE library = GetModuleHandleA("ztvisa32.dll");
    ASSERT_NE(library, nullptr);
    // Done before the loop, which makes eight calls a round, 800000 in all, into this library.
    reinterpret_cast<void (*)(int)>(reinterpret_cast<void*>(GetProcAddress(library, "visadbl_SetLogging")))(0);

    // 100000 rounds would move the stack by megabytes; it has 256 KiB.
    EntryPointRun run = {&GetVisaBinding(), 100000, 0};
    // With STACK_SIZE_PARAM_IS_A_RESERVATION the 256 KiB is the whole reserved stack. Without the
    // flag it would only be the initial commit, and the larger default reserve could hide a drift.
    KernelHandle thread(
        CreateThread(nullptr, 256 * 1024, CallEveryEntryPoint, &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    ASSERT_TRUE(thread.IsOpen());
    // The thread works on run, which lives in this function's frame, so it must have ended before
    // mismatches is read or the frame goes away.
    ASSERT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(run.mismatches, 0u);
}

}  // namespace
