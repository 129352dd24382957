// gate_soak: nothing grows while the delegated path's gate keeps and renews
// its inputs under load.
//
//   gate_soak [lists per thread]      (default 1000000; exit code 2 for a
//                                      count that is not 1 to 100000000)
//
// 8 threads run short lists through viMacroExt, mixed over the software and
// the delegated path, while another thread, every 10 ms, changes the stored
// minimum, replaces the driver file and switches the session's
// VENDOR_MACRO_ATTR. The process's handle count, private bytes and number of
// threads are printed before and after (after a warm-up round, so that the
// heap and the loader have settled); the program fails (exit code 1) when one
// of them ends above its allowance, when a call returns a status that neither
// path gives, or when a run of a second or more never took one of the paths.
//
// The driver fixture is placed in the system's own driver folder and the
// minimum in the suite configuration key; both are removed at the end.

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_macroext.h"
#include "macro/macroext.h"
#include "platform/windows_version.h"
#include "tests/doubles/visa/macro_record.h"
#include "tests/doubles/visa/visa_double_client.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/test_paths.h"
#include "tests/macro/driver_file.h"

namespace {

constexpr uint32_t kSession = 0x51;
constexpr uint32_t kVendorMacroAttr = 0x0FFF0016;
constexpr const char* kConfigKey = "SOFTWARE\\Zantrel\\Tessaline\\CurrentVersion";
constexpr int kThreads = 8;
constexpr unsigned long kDefaultLists = 1000000;
constexpr unsigned long kWarmUpLists = 5000;
constexpr DWORD kChangeMilliseconds = 10;
// The native function's status in this run: plain success, which the
// software path (VI_SUCCESS_SYNC) never gives.
constexpr int32_t kNativeStatus = 0;

// How long a run must last for both paths to be required of it: ten times
// the gate keeps a reading.
constexpr double kBothPathsSeconds = 1.0;

// What may be more at the end than at the start.
constexpr DWORD kHandleAllowance = 8;
constexpr SIZE_T kPrivateBytesAllowance = 2 * 1024 * 1024;
constexpr DWORD kThreadAllowance = 0;

struct ProcessFigures {
    DWORD handles;
    SIZE_T privateBytes;
    DWORD threads;
};

DWORD ThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return count;
}

// The system's handle count; where it reports none (Wine does), the handle
// values that name an object, probed up to kProbedHandleValues.
constexpr ULONG_PTR kProbedHandleValues = 65536;

DWORD HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) {
        return count;
    }
    for (ULONG_PTR value = 4; value < kProbedHandleValues; value += 4) {
        DWORD flags = 0;
        count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != FALSE;
    }
    return count;
}

// Private bytes (the commit charge); where PrivateUsage reads 0 (Wine), the
// pagefile usage, which Windows documents as the same charge.
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                              sizeof memory)) {
        return 0;
    }
    return memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
}

ProcessFigures Measure() {
    return ProcessFigures{HandleCount(), PrivateBytes(), ThreadCount()};
}

struct Counts {
    std::atomic<unsigned long long> interpreted{0};
    std::atomic<unsigned long long> delegated{0};
    std::atomic<unsigned long long> strange{0};
    std::atomic<int32_t> firstStrange{0};
};

// One caller: lists of a poke and a peek into memory of its own below 4 GiB.
void RunLists(ViMacroExtFunction viMacroExt, unsigned long lists, Counts* counts) {
    LowMemory low(4096);
    if (low.get() == nullptr) {
        ++counts->strange;
        return;
    }
    auto* ops = low.as<MacroOp>();
    ops[0] = Op(0, 0, kSession);
    ops[1] = Op(MACRO_OP_POKE16, 0x20, 0x1234);
    ops[2] = Op(MACRO_OP_PEEK16, 0x20, low.address() + 1024);
    unsigned long long interpreted = 0;
    unsigned long long delegated = 0;
    for (unsigned long i = 0; i < lists; ++i) {
        const int32_t status = viMacroExt(kSession, ops, 3);
        if (status == VI_SUCCESS_SYNC) {
            ++interpreted;
        } else if (status == kNativeStatus) {
            ++delegated;
        } else if (counts->strange++ == 0) {
            counts->firstStrange = status;
        }
    }
    counts->interpreted += interpreted;
    counts->delegated += delegated;
}

// Every 10 ms: the next minimum (met by both drivers, met by the newer one
// only, none), the other driver, the other attribute value.
class InputChanger {
public:
    InputChanger(HKEY key, InstalledDriver* driver, const VisaDoubleClient* device)
        : key_(key), driver_(driver), device_(device) {}

    void Run() {
        static const char* const kMinimums[] = {"5.1.2600.1106", "5.1.2600.2180", nullptr};
        static const char* const kDrivers[] = {"5.1.2600.1106", "5.1.2600.2180"};
        unsigned step = 0;
        while (!stop_.load()) {
            ++step;
            const char* minimum = kMinimums[step % 3];
            if (minimum != nullptr) {
                RegSetValueExA(key_, "1394VersionCheck", 0, REG_SZ, reinterpret_cast<const BYTE*>(minimum),
                               static_cast<DWORD>(std::strlen(minimum) + 1));
            } else {
                RegDeleteValueA(key_, "1394VersionCheck");
            }
            const FILETIME time = DriverFileTime(step);
            replacementsFailed_ += !driver_->Replace(kDrivers[step % 2], &time);
            device_->SetAttribute(kVendorMacroAttr, 0, (step / 2) % 2);
            ++changes_;
            Sleep(kChangeMilliseconds);
        }
    }
    void Stop() { stop_ = true; }
    unsigned long changes() const { return changes_.load(); }
    unsigned long replacementsFailed() const { return replacementsFailed_.load(); }

private:
    HKEY key_;
    InstalledDriver* driver_;
    const VisaDoubleClient* device_;
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long> changes_{0};
    std::atomic<unsigned long> replacementsFailed_{0};
};

// The callers and the changer for one round; returns the seconds it took.
double RunRound(ViMacroExtFunction viMacroExt, unsigned long lists, InputChanger* changer, Counts* counts) {
    const double start = Now();
    std::thread changing([changer] { changer->Run(); });
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back(RunLists, viMacroExt, lists, counts);
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    changer->Stop();
    changing.join();
    return Now() - start;
}

bool Within(const char* name, unsigned long long before, unsigned long long after, unsigned long long allowance) {
    const bool within = after <= before + allowance;
    std::printf("  %-14s before %12llu  after %12llu  (allowance +%llu)%s\n", name, before, after, allowance,
                within ? "" : "  GREW");
    return within;
}

// A count of lists per thread: digits only, 1 to kMostLists.
bool ParseLists(const char* text, unsigned long* lists) {
    constexpr unsigned long kMostLists = 100000000;
    unsigned long value = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || value > kMostLists) {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(*digit - '0');
    }
    if (value == 0 || value > kMostLists) {
        return false;
    }
    *lists = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long lists = kDefaultLists;
    if (argc > 2 || (argc == 2 && !ParseLists(argv[1], &lists))) {
        std::printf("usage: gate_soak [lists per thread, 1 to 100000000; default %lu]\n", kDefaultLists);
        return 2;
    }
    std::printf("gate_soak: %d-bit process, %d threads x %lu lists, inputs changed every %lu ms\n",
                static_cast<int>(sizeof(void*) * 8), kThreads, lists, static_cast<unsigned long>(kChangeMilliseconds));
    if (GetWindowsVersionCode() != WV_7) {
        std::printf("note: the gate does not apply on this system; only the attribute switches the path\n");
    }
    VisaDoubleClient device;
    const ViMacroExtFunction viMacroExt = LoadBoundMacroExt("zt_both", kSession, &device);
    if (viMacroExt == nullptr) {
        return 1;
    }
    device.SetMacroStatus(kNativeStatus);

    InstalledDriver driver("5.1.2600.2180");
    HKEY key = nullptr;
    if (!driver.installed() ||
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kConfigKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        std::printf("cannot place the driver at %s or create HKLM\\%s (run with write rights)\n",
                    driver.path().c_str(), kConfigKey);
        return 1;
    }

    Counts warmUpCounts;
    InputChanger warmUpChanger(key, &driver, &device);
    RunRound(viMacroExt, kWarmUpLists, &warmUpChanger, &warmUpCounts);

    const ProcessFigures before = Measure();
    Counts counts;
    InputChanger changer(key, &driver, &device);
    const double seconds = RunRound(viMacroExt, lists, &changer, &counts);
    const ProcessFigures after = Measure();

    const unsigned long long total = counts.interpreted + counts.delegated + counts.strange;
    std::printf("  %llu lists in %.1f s (%.0f ns per list and thread): %llu interpreted, %llu delegated,"
                " %llu with another status\n",
                total, seconds, seconds * 1e9 * kThreads / (total ? total : 1), counts.interpreted.load(),
                counts.delegated.load(), counts.strange.load());
    std::printf("  %lu input changes, %lu driver replacements failed\n", changer.changes(),
                changer.replacementsFailed());
    bool ok = Within("handles", before.handles, after.handles, kHandleAllowance);
    ok = Within("private bytes", before.privateBytes, after.privateBytes, kPrivateBytesAllowance) && ok;
    ok = Within("threads", before.threads, after.threads, kThreadAllowance) && ok;
    if (counts.strange != 0) {
        std::printf("FAIL: %llu calls returned a status neither path gives (first: 0x%08lX)\n",
                    counts.strange.load(), static_cast<unsigned long>(counts.firstStrange.load()));
        ok = false;
    }
    // A run shorter than a few of the gate's kept readings may meet only one
    // answer of the gate; only a longer one must have taken both paths.
    const bool longEnough = seconds >= kBothPathsSeconds;
    if (counts.interpreted == 0 || counts.delegated == 0) {
        std::printf("%s: the lists did not take both paths\n", longEnough ? "FAIL" : "note (a short run)");
        ok = ok && !longEnough;
    }
    if (before.handles == 0 || before.privateBytes == 0 || before.threads == 0) {
        std::printf("FAIL: the process's figures cannot be read\n");
        ok = false;
    }
    std::printf("gate_soak: %s\n", ok ? "nothing grew" : "FAILED");
    RegDeleteValueA(key, "1394VersionCheck");
    RegCloseKey(key);
    return ok ? 0 : 1;
}
