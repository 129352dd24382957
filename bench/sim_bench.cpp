// What one access to visasim costs, through its exported VISA functions as a
// program calls them (the target is under 200 ns for a peek or a poke), and
// what a 1000-record macro costs on it through macroext.dll's software path,
// with the trace off, as it is unless asked for. Then what a traced access
// costs (target 0.5 us), on ztvisa32.dll, whose state is its own, with its
// trace in a file of the temporary folder.

#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "macro/macroext.h"
#include "macro/visa_functions.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/test_paths.h"

namespace {

constexpr int kCalls = 1000000;
constexpr int kTracedCalls = 200000;  // a line each: 20 MB of trace a round
constexpr uint32_t kRecords = 1000;

template <typename Function>
Function Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

ViAddr At(uintptr_t address) {
    return reinterpret_cast<ViAddr>(address);
}

template <typename Body>
double NanosecondsPerCall(Body&& body, int calls = kCalls) {
    return BestOf(5, [&] {
               for (int i = 0; i < calls; ++i) {
                   body(i);
               }
           }) *
           1e9 / calls;
}

// A traced poke with a new value each time (a line each), and a traced
// peek of a register that does not change (a wait's polls, counted on one
// line), in nanoseconds.
struct TracedCosts {
    bool ok = false;
    double poke = 0;
    double poll = 0;
};

TracedCosts MeasureTraced(const std::string& folder) {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string tracePath = std::string(temp) + "sim_bench-" + std::to_string(GetCurrentProcessId()) + ".jsonl";
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", tracePath.c_str());
    TracedCosts costs;
    HMODULE sim = LoadLibraryA((folder + "ztvisa32.dll").c_str());
    if (sim == nullptr) {
        return costs;
    }
    const auto openDefaultRM = Resolve<decltype(&viOpenDefaultRM)>(sim, "viOpenDefaultRM");
    const auto open = Resolve<decltype(&viOpen)>(sim, "viOpen");
    const auto peek16 = Resolve<decltype(&viPeek16)>(sim, "viPeek16");
    const auto poke16 = Resolve<decltype(&viPoke16)>(sim, "viPoke16");
    ViSession manager = 0;
    ViSession session = 0;
    if (openDefaultRM(&manager) >= 0 && open(manager, "VXI0::1::INSTR", 0, 0, &session) >= 0) {
        volatile uint32_t sink = 0;
        // CTRL's low byte starts no rule.
        costs.poke = NanosecondsPerCall(
            [&](int i) { poke16(session, At(0x04), static_cast<uint16_t>(i & 0x3F)); }, kTracedCalls);
        costs.poll = NanosecondsPerCall(
            [&](int) {
                uint16_t value = 0;
                peek16(session, At(0x00), &value);
                sink = sink + value;
            },
            kTracedCalls);
        costs.ok = true;
    }
    FreeLibrary(sim);
    DeleteFileA(tracePath.c_str());
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", nullptr);
    return costs;
}

}  // namespace

int main() {
    const std::string folder = ProgramFolder() + "\\sim\\";
    SetEnvironmentVariableA("MACROEXT_SIM_FILE", (folder + "instruments.json").c_str());
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", nullptr);
    HMODULE sim = LoadLibraryA((folder + "visa32.dll").c_str());
    HMODULE macroext = LoadLibraryA(MacroExtDllPath().c_str());
    if (sim == nullptr || macroext == nullptr) {
        std::printf("sim_bench: cannot load %svisa32.dll or macroext.dll\n", folder.c_str());
        return 1;
    }
    const auto openDefaultRM = Resolve<decltype(&viOpenDefaultRM)>(sim, "viOpenDefaultRM");
    const auto open = Resolve<decltype(&viOpen)>(sim, "viOpen");
    const auto peek16 = Resolve<decltype(&viPeek16)>(sim, "viPeek16");
    const auto poke16 = Resolve<decltype(&viPoke16)>(sim, "viPoke16");
    const auto peek32 = Resolve<decltype(&viPeek32)>(sim, "viPeek32");
    const auto in16 = Resolve<decltype(&viIn16)>(sim, "viIn16");
    const auto viMacroExt = Resolve<ViMacroExtFunction>(macroext, "viMacroExt");
    ViSession manager = 0;
    ViSession session = 0;
    if (openDefaultRM(&manager) < 0 || open(manager, "VXI0::1::INSTR", 0, 0, &session) < 0) {
        std::printf("sim_bench: cannot open VXI0::1::INSTR on the simulator\n");
        return 1;
    }

    volatile uint32_t sink = 0;
    const double peek = NanosecondsPerCall([&](int) {
        uint16_t value = 0;
        peek16(session, At(0x06), &value);
        sink = sink + value;
    });
    // CTRL has two rules: every write tests them.
    const double poke = NanosecondsPerCall([&](int i) { poke16(session, At(0x04), static_cast<uint16_t>(i & 0xC0)); });
    const double peekWide = NanosecondsPerCall([&](int) {
        ViUInt32 value = 0;
        peek32(session, At(0x10), &value);
        sink = sink + value;
    });
    const double in = NanosecondsPerCall([&](int) {
        uint16_t value = 0;
        in16(session, VI_A16_SPACE, 0x06, &value);
        sink = sink + value;
    });
    const double busError = NanosecondsPerCall([&](int) {
        uint16_t value = 0;
        peek16(session, At(0x40), &value);
        sink = sink + value;
    });

    // A list of 1000 records, peeks and pokes in turn, run by macroext.dll.
    LowMemory low((kRecords + 1) * sizeof(MacroOp) + 4096);
    auto* value = low.as<uint16_t>();
    auto* ops = reinterpret_cast<MacroOp*>(static_cast<char*>(low.get()) + 4096);
    ops[0] = MacroOp{};
    ops[0].data = session;
    for (uint32_t i = 1; i <= kRecords; ++i) {
        ops[i] = MacroOp{};
        ops[i].opcode = i % 2 == 0 ? MACRO_OP_PEEK16 : MACRO_OP_POKE16;
        ops[i].address = i % 2 == 0 ? 0x06 : 0x04;
        ops[i].data = i % 2 == 0 ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)) : 0x00C3;
    }
    viMacroExt(session, ops, kRecords + 1);  // binds VISA
    const double list = BestOf(20, [&] { viMacroExt(session, ops, kRecords + 1); });

    std::printf("sim (a) one access on visasim (target under 200 ns): viPeek16 %.1f ns, viPoke16 %.1f ns "
                "(two rules tested), viPeek32 %.1f ns, viIn16 %.1f ns, a bus error %.1f ns\n",
                peek, poke, peekWide, in, busError);
    std::printf("sim (b) a %u-record macro on visasim through viMacroExt (software path): %.1f us\n", kRecords,
                list * 1e6);

    const TracedCosts traced = MeasureTraced(folder);
    if (!traced.ok) {
        std::printf("sim (c) cannot open VXI0::1::INSTR on %sztvisa32.dll with a trace\n", folder.c_str());
        return 1;
    }
    std::printf("sim (c) a traced access (target under 0.5 us): viPoke16 with a line each %.1f ns, "
                "viPeek16 of an unchanging register (counted on one line) %.1f ns\n",
                traced.poke, traced.poll);
    return 0;
}
