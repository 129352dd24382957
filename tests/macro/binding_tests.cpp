// Which VISA library the extension binds, and what it does when none is
// usable. Each test is a fresh process, so the binding starts empty.

#include <atomic>
#include <cwchar>
#include <string>
#include <thread>

#include "tests/harness/import_patch.h"
#include "tests/harness/test_paths.h"
#include "tests/macro/macro_fixture.h"

namespace {

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);
using LoadLibraryExWFunction = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);

#ifndef LOAD_LIBRARY_SEARCH_USER_DIRS
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400
#endif
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// Every LoadLibrary flag that names where the loader looks, which a loader
// from before them refuses as an invalid parameter.
constexpr DWORD kAnySearchFlag = 0x0000FF00;

const wchar_t* FileNameOf(const wchar_t* path) {
    const wchar_t* separator = std::wcsrchr(path, L'\\');
    return separator != nullptr ? separator + 1 : path;
}

bool IsFullPath(const wchar_t* path) {
    return path[0] != L'\0' && path[1] == L':' && path[2] == L'\\';
}

// Counts the extension's library loads by file name, then loads as asked.
// Every load is one the product chooses: a file of one of its folders by its
// full path, its own helpers found from the library's folder; or a bare name
// looked for only in the folders the program added and the system folder.
std::atomic<int> g_ztLoads{0};
std::atomic<int> g_visa32Loads{0};
std::atomic<int> g_otherSearches{0};
HMODULE WINAPI CountingLoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags) {
    const wchar_t* file = FileNameOf(name);
    if (_wcsicmp(file, L"ztvisa32.dll") == 0) {
        ++g_ztLoads;
    } else if (_wcsicmp(file, L"visa32.dll") == 0) {
        ++g_visa32Loads;
    }
    const bool chosenFile = IsFullPath(name) && flags == LOAD_WITH_ALTERED_SEARCH_PATH;
    const bool addedFolders = file == name && flags == (LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!chosenFile && !addedFolders) {
        ++g_otherSearches;
    }
    return LoadLibraryExW(name, reserved, flags);
}

class BindingTest : public MacroTest {
protected:
    void Load() {
        macroext_ = LoadMacroExt();
        ASSERT_NE(macroext_, nullptr);
        entry_ = MacroExtEntry(macroext_);
        loads_.reset(new ImportPatch(macroext_, "KERNEL32.dll", "LoadLibraryExW",
                                     reinterpret_cast<void*>(&CountingLoadLibraryExW)));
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

// A folder the program added with AddDllDirectory is searched, where the
// loader has that function (as Wine's has).
TEST_F(BindingTest, AFolderTheProgramAddedIsSearched) {
    UseVisaDouble("none");
    const std::string folder = VisaDoubleFolder("zt_nomacro");
    const std::wstring wideFolder(folder.begin(), folder.end());
    using AddFunction = void*(WINAPI*)(PCWSTR);
    using RemoveFunction = BOOL(WINAPI*)(void*);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    auto add = reinterpret_cast<AddFunction>(reinterpret_cast<void*>(GetProcAddress(kernel32, "AddDllDirectory")));
    auto remove =
        reinterpret_cast<RemoveFunction>(reinterpret_cast<void*>(GetProcAddress(kernel32, "RemoveDllDirectory")));
    ASSERT_TRUE(add != nullptr && remove != nullptr);
    void* cookie = add(wideFolder.c_str());
    ASSERT_NE(cookie, nullptr);
    Load();
    EXPECT_EQ(Poke(4), VI_SUCCESS_SYNC);
    EXPECT_EQ(VisaDoubleClient::Attach("ztvisa32.dll").GetRegister(0x44), 4u);
    remove(cookie);
}

// A loader from before the search flags (Windows 7 without its 2011 update)
// has no AddDllDirectory and refuses the flags as an invalid parameter. The
// extension knows it from the missing function, asks such a loader for no
// flag, and still looks only in its own folders: a library in the folder the
// program set is bound, and the standard search (current folder, PATH) is
// never used.
std::atomic<int> g_flagsAsked{0};
std::atomic<int> g_standardLoads{0};
GetProcAddressFunction g_getProcAddress = nullptr;
LoadLibraryExWFunction g_loadLibraryExW = nullptr;

FARPROC WINAPI KernelWithoutAddDllDirectory(HMODULE module, LPCSTR name) {
    if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF && std::string(name) == "AddDllDirectory") {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return g_getProcAddress(module, name);
}
HMODULE WINAPI LoaderWithoutTheFlags(LPCWSTR name, HANDLE reserved, DWORD flags) {
    if ((flags & kAnySearchFlag) != 0) {
        ++g_flagsAsked;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return g_loadLibraryExW(name, reserved, flags);
}
HMODULE WINAPI CountingLoadLibraryA(LPCSTR name) {
    ++g_standardLoads;
    return LoadLibraryA(name);
}
HMODULE WINAPI CountingLoadLibraryW(LPCWSTR name) {
    ++g_standardLoads;
    return LoadLibraryW(name);
}
HMODULE WINAPI CountingLoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags) {
    ++g_standardLoads;
    return LoadLibraryExA(name, reserved, flags);
}

class OlderLoaderTest : public BindingTest {
protected:
    void LoadOnTheOlderLoader() {
        macroext_ = LoadMacroExt();
        ASSERT_NE(macroext_, nullptr);
        entry_ = MacroExtEntry(macroext_);
        getProc_.reset(new ImportPatch(macroext_, "KERNEL32.dll", "GetProcAddress",
                                       reinterpret_cast<void*>(&KernelWithoutAddDllDirectory)));
        ASSERT_TRUE(getProc_->installed());
        g_getProcAddress = reinterpret_cast<GetProcAddressFunction>(getProc_->original());
        loader_.reset(new ImportPatch(macroext_, "KERNEL32.dll", "LoadLibraryExW",
                                      reinterpret_cast<void*>(&LoaderWithoutTheFlags)));
        ASSERT_TRUE(loader_->installed());
        g_loadLibraryExW = reinterpret_cast<LoadLibraryExWFunction>(loader_->original());
        // The standard search, under any of its names the extension might
        // import; one it does not import it cannot call.
        const std::pair<const char*, void*> standard[] = {
            {"LoadLibraryA", reinterpret_cast<void*>(&CountingLoadLibraryA)},
            {"LoadLibraryW", reinterpret_cast<void*>(&CountingLoadLibraryW)},
            {"LoadLibraryExA", reinterpret_cast<void*>(&CountingLoadLibraryExA)},
        };
        for (const auto& entry : standard) {
            standard_.emplace_back(new ImportPatch(macroext_, "KERNEL32.dll", entry.first, entry.second));
        }
    }
    void TearDown() override {
        BindingTest::TearDown();
        EXPECT_EQ(g_flagsAsked.load(), 0) << "a flag the older loader refuses";
        EXPECT_EQ(g_standardLoads.load(), 0) << "the standard search";
    }
    std::unique_ptr<ImportPatch> getProc_;
    std::unique_ptr<ImportPatch> loader_;
    std::vector<std::unique_ptr<ImportPatch>> standard_;
};

TEST_F(OlderLoaderTest, ALibraryInTheFolderTheProgramSetIsBound) {
    UseVisaDouble("zt_nomacro");
    LoadOnTheOlderLoader();
    EXPECT_EQ(Poke(3), VI_SUCCESS_SYNC);
    EXPECT_EQ(VisaDoubleClient::Attach("ztvisa32.dll").GetRegister(0x44), 3u);
}

TEST_F(OlderLoaderTest, NoLibraryInTheChosenFoldersIsNotFound) {
    UseVisaDouble("none");
    LoadOnTheOlderLoader();
    EXPECT_EQ(Poke(1), VI_ERROR_LIBRARY_NFOUND);
    EXPECT_EQ(Poke(2), VI_ERROR_LIBRARY_NFOUND);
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
