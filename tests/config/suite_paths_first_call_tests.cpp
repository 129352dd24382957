// The shared VXI folder, held only once the shell has supplied the
// application data folder, and first calls of the lookups made by many
// threads at once. The shell and the registry are slowed down or made to fail
// by patching the test program's own imports.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/suite_paths.h"
#include "tests/harness/import_patch.h"
#include "tests/harness/registry_fixture.h"

namespace {

const char kVxiFolder[] = "\\Zantrel\\Zantrel Tessaline\\VXI";

// --- A shell that fails on request -------------------------------------------------------

using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

struct ShellCall {
    HWND window;
    int folder;
    HANDLE token;
    DWORD flags;
};

// What the next calls answer; once the list is used up, the real shell does.
struct FakeShell {
    std::vector<HRESULT> failures;
    size_t next = 0;
    std::vector<ShellCall> calls;
    GetFolderPath original = nullptr;
    DWORD delayMilliseconds = 0;
};

FakeShell g_shell;

HRESULT WINAPI FakeGetFolderPath(HWND window, int folder, HANDLE token, DWORD flags, LPSTR path) {
    g_shell.calls.push_back({window, folder, token, flags});
    if (g_shell.next < g_shell.failures.size()) {
        // A failing shell leaves something in the buffer all the same.
        strcpy(path, "C:\\Left Behind");
        return g_shell.failures[g_shell.next++];
    }
    Sleep(g_shell.delayMilliseconds);
    return g_shell.original(window, folder, token, flags, path);
}

class SharedVxiDataDirTest : public testing::Test {
protected:
    void SetUp() override {
        char folder[MAX_PATH];
        ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
        expected_ = std::string(folder) + kVxiFolder;
        patch_ = std::make_unique<ImportPatch>(GetModuleHandleW(nullptr), "shell32.dll", "SHGetFolderPathA",
                                               reinterpret_cast<void*>(&FakeGetFolderPath));
        ASSERT_TRUE(patch_->installed());
        g_shell.original = reinterpret_cast<GetFolderPath>(patch_->original());
    }

    std::string expected_;
    std::unique_ptr<ImportPatch> patch_;
};

TEST_F(SharedVxiDataDirTest, AsksTheShellForTheCommonApplicationDataFolderOnce) {
    const char* answer = GetSharedVxiDataDir();
    EXPECT_EQ(std::string(answer), expected_);
    EXPECT_EQ(GetSharedVxiDataDir(), answer);
    EXPECT_EQ(GetSharedVxiDataDir(), answer);

    ASSERT_EQ(g_shell.calls.size(), 1u);
    EXPECT_EQ(g_shell.calls[0].window, nullptr);
    EXPECT_EQ(g_shell.calls[0].folder, 0x23);
    EXPECT_EQ(g_shell.calls[0].token, nullptr);
    EXPECT_EQ(g_shell.calls[0].flags, 0u);
}

TEST_F(SharedVxiDataDirTest, AFailureIsNotHeldAndTheNextCallAsksAgain) {
    // S_FALSE says that the folder does not exist: no success either.
    g_shell.failures = {E_FAIL, S_FALSE, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};

    EXPECT_STREQ(GetSharedVxiDataDir(), "");
    EXPECT_STREQ(GetSharedVxiDataDir(), "");
    EXPECT_STREQ(GetSharedVxiDataDir(), "");
    EXPECT_EQ(std::string(GetSharedVxiDataDir()), expected_);
    EXPECT_EQ(std::string(GetSharedVxiDataDir()), expected_);
    EXPECT_EQ(g_shell.calls.size(), 4u);
}

// --- Many first calls at once ------------------------------------------------------------

// Runs `call` on many threads released at the same moment; every thread
// copies the text as soon as it has the pointer, so that an answer published
// before it is complete shows up as a short or empty copy.
struct RaceResult {
    std::vector<const char*> pointers;
    std::vector<std::string> texts;
};

RaceResult RaceFirstCalls(const char* (*call)(void)) {
    const int kThreads = 24;
    RaceResult result;
    result.pointers.resize(kThreads);
    result.texts.resize(kThreads);
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            WaitForSingleObject(start, INFINITE);
            result.pointers[i] = call();
            result.texts[i] = result.pointers[i];
        });
    }
    SetEvent(start);
    for (std::thread& thread : threads) {
        thread.join();
    }
    CloseHandle(start);
    return result;
}

void ExpectOneCompleteAnswer(const RaceResult& result, const std::string& expected) {
    for (size_t i = 0; i < result.pointers.size(); ++i) {
        EXPECT_EQ(result.pointers[i], result.pointers[0]) << "thread " << i;
        EXPECT_EQ(result.texts[i], expected) << "thread " << i;
    }
}

using QueryValue = LONG(WINAPI*)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
QueryValue g_originalQuery = nullptr;
std::atomic<int> g_queries{0};

// Delivers the data in two halves with a pause between them, as a slow
// registry might fill the buffer.
LONG WINAPI SlowQuery(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    ++g_queries;
    if (data == nullptr || size == nullptr) {
        return g_originalQuery(key, name, reserved, type, data, size);
    }
    std::vector<BYTE> whole(*size);
    DWORD bytes = *size;
    LONG status = g_originalQuery(key, name, reserved, type, whole.data(), &bytes);
    if (status == ERROR_SUCCESS) {
        const DWORD half = bytes / 2;
        memcpy(data, whole.data(), half);
        data[half] = 0;
        Sleep(30);
        memcpy(data, whole.data(), bytes);
    }
    *size = bytes;
    return status;
}

class FirstCallRaceTest : public CleanRegistryTest {};

TEST_F(FirstCallRaceTest, EveryThreadGetsTheOneCompleteRegistryAnswer) {
    const std::string stored = "C:\\" + std::string(600, 'v');
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, "SOFTWARE\\VXIPNP_Alliance\\VXIPNP\\CurrentVersion",
                                   "VXIPNPPATH", stored));
    ImportPatch patch(GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExA",
                      reinterpret_cast<void*>(&SlowQuery));
    ASSERT_TRUE(patch.installed());
    g_originalQuery = reinterpret_cast<QueryValue>(patch.original());

    ExpectOneCompleteAnswer(RaceFirstCalls(GetVxipnpPath), stored);
    EXPECT_EQ(g_queries.load(), 1);
}

TEST_F(FirstCallRaceTest, EveryThreadGetsTheOneCompleteFallbackAnswer) {
    const std::string stored = "C:\\" + std::string(600, 'f');
    ASSERT_TRUE(testreg::SetString(RegistryView::k64, "SOFTWARE\\VXIPNP_Alliance\\VXIPNP\\CurrentVersion",
                                   "FrameworkPath", stored));
    ImportPatch patch(GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExA",
                      reinterpret_cast<void*>(&SlowQuery));
    ASSERT_TRUE(patch.installed());
    g_originalQuery = reinterpret_cast<QueryValue>(patch.original());

    ExpectOneCompleteAnswer(RaceFirstCalls(GetLongFrameworkPath), stored);
    // "LongFrameworkPath" once, then "FrameworkPath" once.
    EXPECT_EQ(g_queries.load(), 2);
}

TEST_F(SharedVxiDataDirTest, EveryThreadGetsTheOneCompleteFolder) {
    g_shell.delayMilliseconds = 30;
    ExpectOneCompleteAnswer(RaceFirstCalls(GetSharedVxiDataDir), expected_);
    EXPECT_EQ(g_shell.calls.size(), 1u);
}

}  // namespace
