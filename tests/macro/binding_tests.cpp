// Which VISA library the extension binds, and what it does when none is
// usable. Each test is a fresh process, so the binding starts empty.

#include <atomic>
#include <thread>

#include "tests/harness/import_patch.h"
#include "tests/harness/test_paths.h"
#include "tests/macro/macro_fixture.h"

namespace {

// Counts the extension's library loads by file name, then loads as asked.
// Every load asks for the installed-library search.
std::atomic<int> g_ztLoads{0};
std::atomic<int> g_visa32Loads{0};
std::atomic<int> g_otherSearches{0};
HMODULE WINAPI CountingLoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags) {
    if (lstrcmpiA(name, "ztvisa32.dll") == 0) {
        ++g_ztLoads;
    } else if (lstrcmpiA(name, "visa32.dll") == 0) {
        ++g_visa32Loads;
    }
    if (flags != LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) {
        ++g_otherSearches;
    }
    return LoadLibraryExA(name, reserved, flags);
}

class BindingTest : public MacroTest {
protected:
    void Load() {
        macroext_ = LoadMacroExt();
        ASSERT_NE(macroext_, nullptr);
        entry_ = MacroExtEntry(macroext_);
        loads_.reset(new ImportPatch(macroext_, "KERNEL32.dll", "LoadLibraryExA",
                                     reinterpret_cast<void*>(&CountingLoadLibraryExA)));
        ASSERT_TRUE(loads_->installed());
    }
    void TearDown() override { EXPECT_EQ(g_otherSearches.load(), 0); }
    // A one-poke list whose effect shows which library ran it.
    int32_t Poke(uint32_t value) {
        auto list = NewList();
        Append(list, MACRO_OP_POKE32, 0x44, value);
        return Run(list);
    }
    std::unique_ptr<ImportPatch> loads_;
};

// A page that faults on any access.
const MacroOp* UnreadableList() {
    static void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    return static_cast<const MacroOp*>(page);
}

TEST_F(BindingTest, WithoutAnyLibraryEveryCallFailsAndTriesAgain) {
    UseVisaDouble("none");  // a folder that holds no VISA library
    Load();
    for (int call = 1; call <= 3; ++call) {
        EXPECT_EQ(entry_(kClientSession, UnreadableList(), 5), VI_ERROR_LIBRARY_NFOUND) << "the list is not read";
        EXPECT_EQ(g_ztLoads.load(), call);
        EXPECT_EQ(g_visa32Loads.load(), call);
    }
}

TEST_F(BindingTest, BindsOnceAndKeepsTheLibrary) {
    UseVisaDouble("zt_nomacro");
    Load();
    for (uint32_t value = 1; value <= 5; ++value) {
        EXPECT_EQ(Poke(value), VI_SUCCESS_SYNC);
    }
    EXPECT_EQ(g_ztLoads.load(), 1);
    EXPECT_EQ(g_visa32Loads.load(), 0);
    EXPECT_EQ(VisaDoubleClient::Attach("ztvisa32.dll").GetRegister(0x44), 5u);
}

TEST_F(BindingTest, RetriesAfterAFailedBind) {
    UseVisaDouble("none");
    Load();
    EXPECT_EQ(Poke(1), VI_ERROR_LIBRARY_NFOUND);
    UseVisaDouble("zt_nomacro");
    EXPECT_EQ(Poke(2), VI_SUCCESS_SYNC);
    EXPECT_EQ(VisaDoubleClient::Attach("ztvisa32.dll").GetRegister(0x44), 2u);
}

// A maker's library that lacks a required function, beside a complete
// visa32.dll: the binding fails and visa32.dll is not tried.
class IncompleteLibraryTest : public BindingTest, public testing::WithParamInterface<const char*> {};

TEST_P(IncompleteLibraryTest, FailsWithoutTryingVisa32) {
    UseVisaDouble(GetParam());
    Load();
    EXPECT_EQ(Poke(1), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(g_visa32Loads.load(), 0);
    EXPECT_EQ(GetModuleHandleA("ztvisa32.dll"), nullptr) << "a failed bind releases the library";
    EXPECT_EQ(GetModuleHandleA("visa32.dll"), nullptr);
    EXPECT_EQ(Poke(2), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(g_ztLoads.load(), 2) << "the failure is not remembered";
}

INSTANTIATE_TEST_SUITE_P(MissingFunction, IncompleteLibraryTest,
                         testing::Values("zt_noattr_and_visa32", "zt_nopoke8_and_visa32"));

TEST_F(BindingTest, MakersLibraryIsPreferredOverVisa32) {
    UseVisaDouble("zt_and_visa32");
    Load();
    EXPECT_EQ(Poke(7), VI_SUCCESS_SYNC);
    EXPECT_EQ(VisaDoubleClient::Attach("ztvisa32.dll").GetRegister(0x44), 7u);
    EXPECT_EQ(GetModuleHandleA("visa32.dll"), nullptr);
}

TEST_F(BindingTest, Visa32AloneIsBound) {
    UseVisaDouble("visa32_only");
    Load();
    EXPECT_EQ(Poke(9), VI_SUCCESS_SYNC);
    EXPECT_EQ(g_ztLoads.load(), 1);
    EXPECT_EQ(g_visa32Loads.load(), 1);
    EXPECT_EQ(VisaDoubleClient::Attach("visa32.dll").GetRegister(0x44), 9u);
}

// A loader from before the installed-library search (Windows 7 without its
// 2011 update) refuses its flags as an invalid parameter: the library is
// then loaded through the standard search. A load that merely finds nothing
// is not retried that way, or the current folder would be searched again.
std::atomic<int> g_standardLoads{0};
HMODULE WINAPI LoaderWithoutTheSearch(LPCSTR, HANDLE, DWORD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}
HMODULE WINAPI CountingLoadLibraryA(LPCSTR name) {
    ++g_standardLoads;
    return LoadLibraryA(name);
}

TEST_F(BindingTest, AnOlderLoaderGetsTheStandardSearchOnlyWhenItRefusesTheFlags) {
    UseVisaDouble("none");
    macroext_ = LoadMacroExt();
    ASSERT_NE(macroext_, nullptr);
    entry_ = MacroExtEntry(macroext_);
    ImportPatch standard(macroext_, "KERNEL32.dll", "LoadLibraryA", reinterpret_cast<void*>(&CountingLoadLibraryA));
    ASSERT_TRUE(standard.installed());
    EXPECT_EQ(Poke(1), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(g_standardLoads.load(), 0) << "nothing found is no reason for the standard search";

    ImportPatch old(macroext_, "KERNEL32.dll", "LoadLibraryExA", reinterpret_cast<void*>(&LoaderWithoutTheSearch));
    ASSERT_TRUE(old.installed());
    UseVisaDouble("zt_nomacro");
    EXPECT_EQ(Poke(3), VI_SUCCESS_SYNC);
    EXPECT_EQ(g_standardLoads.load(), 1);
    EXPECT_EQ(VisaDoubleClient::Attach("ztvisa32.dll").GetRegister(0x44), 3u);
}

// Many threads make the first call at once: exactly one load, and every
// thread's list runs on a complete binding.
TEST_F(BindingTest, ManyThreadsMakeTheFirstCallAtOnce) {
    UseVisaDouble("zt_nomacro");
    Load();
    constexpr int kThreads = 32;
    std::atomic<int> waiting{kThreads};
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto list = NewList();
            Append(list, MACRO_OP_POKE32, 0x1000 + t, 0xA000 + t);
            --waiting;
            while (waiting.load() > 0) {
            }
            if (Run(list) == VI_SUCCESS_SYNC) {
                ++succeeded;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(succeeded.load(), kThreads);
    EXPECT_EQ(g_ztLoads.load(), 1);
    VisaDoubleClient visa = VisaDoubleClient::Attach("ztvisa32.dll");
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(visa.GetRegister(0x1000 + t), 0xA000u + t) << "thread " << t;
    }
}

}  // namespace
