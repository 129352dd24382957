// What one access to visasim costs, through its exported VISA functions as a
// program calls them (the target is under 100 ns for a peek or a poke), and
// what a 1000-record macro costs on it through macroext.dll's software path,
// with the trace off, as it is unless asked for; what a move of 1 M elements
// costs from the sample digitizer's memory (at most 4 times a memcpy of the
// same bytes) and from its FIFO (at most 20 ns an element). Then what a
// traced access costs (target 0.5 us), on ztvisa32.dll, whose state is its
// own, with its trace in a file of the temporary folder. Last, what
// viFindRsrc costs over a file of 1,000 instruments (target 1 ms), on a copy
// of visa32.dll, whose state (and so whose file) is its own.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "bench/bench_clock.h"
#include "bench/sim_message_bench.h"
#include "bench/sim_event_bench.h"
#include "macro/macroext.h"
#include "macro/visa_functions.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/test_paths.h"

namespace {

constexpr int kCalls = 1000000;
constexpr int kTracedCalls = 200000;  // a line each: 20 MB of trace a round
constexpr uint32_t kRecords = 1000;
constexpr size_t kElements = 1 << 20;  // the digitizer's SAMPLES holds as many 32-bit samples

template <typename Function>
Function Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// VISA passes bus addresses as a pointer type; this program never dereferences the result.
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

// viFindRsrc over 1,000 instruments, in microseconds: every one by a
// pattern, a few by a condition on their attributes, and one by its name.
struct FindCosts {
    bool ok = false;
    double all = 0;
    double condition = 0;
    double one = 0;
};

constexpr int kFindInstruments = 1000;

std::string FileOfInstruments() {
    std::string text = "{\"visasim\": 1, \"instruments\": [\n";
    for (int i = 0; i < kFindInstruments; ++i) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "  {\"resource\": \"VXI%d::%d::INSTR\", \"alias\": \"UNIT%04d\", \"manfId\": \"0x%04X\", "
                      "\"slot\": %d, \"modelName\": \"Model %d\"}%s\n",
                      i / 250, i % 250, i, i % 10 == 0 ? 0x0F1A : 0x0FFB, i % 13, i % 7,
                      i + 1 == kFindInstruments ? "" : ",");
        text += line;
    }
    return text + "]}\n";
}

FindCosts MeasureFind(const std::string& folder) {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string stem = std::string(temp) + "sim_bench-find-" + std::to_string(GetCurrentProcessId());
    const std::string file = stem + ".json";
    const std::string library = stem + ".dll";
    FindCosts costs;
    HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return costs;
    }
    const std::string text = FileOfInstruments();
    DWORD written = 0;
    const bool wrote = WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
    CloseHandle(out);
    HMODULE sim = nullptr;
    if (wrote && CopyFileA((folder + "visa32.dll").c_str(), library.c_str(), FALSE)) {
        SetEnvironmentVariableA("MACROEXT_SIM_FILE", file.c_str());
        sim = LoadLibraryA(library.c_str());
    }
    if (sim != nullptr) {
        const auto openDefaultRM = Resolve<decltype(&viOpenDefaultRM)>(sim, "viOpenDefaultRM");
        const auto findRsrc = Resolve<decltype(&viFindRsrc)>(sim, "viFindRsrc");
        const auto close = Resolve<decltype(&viClose)>(sim, "viClose");
        ViSession manager = 0;
        ViFindList list = 0;
        ViUInt32 count = 0;
        ViChar desc[VI_FIND_BUFLEN];
        // Each find opens a list and closes it, as a program does.
        auto find = [&](const char* expression, ViUInt32 expected) {
            return BestOf(20, [&] {
                       if (findRsrc(manager, expression, &list, &count, desc) >= 0 && count == expected) {
                           close(list);
                       } else {
                           count = 0;
                       }
                   }) *
                   1e6;
        };
        if (openDefaultRM(&manager) >= 0) {
            costs.all = find("?*INSTR", kFindInstruments);
            const bool allFound = count == kFindInstruments;
            costs.condition = find("VXI?*{VI_ATTR_MANF_ID==0x0F1A && VI_ATTR_SLOT!=0}", 92);
            const bool someFound = count == 92;
            costs.one = find("vxi3::249::instr", 1);
            costs.ok = allFound && someFound && count == 1;
        }
        FreeLibrary(sim);
    }
    DeleteFileA(library.c_str());
    DeleteFileA(file.c_str());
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

    // The digitizer of the sample file: its sample memory, and its FIFO at
    // one address, on a session of its own.
    const auto moveIn32 = Resolve<decltype(&viMoveIn32)>(sim, "viMoveIn32");
    const auto setAttribute = Resolve<decltype(&viSetAttribute)>(sim, "viSetAttribute");
    ViSession digitizer = 0;
    ViSession fifo = 0;
    if (open(manager, "VXI0::24::INSTR", 0, 0, &digitizer) < 0 || open(manager, "VXI0::24::INSTR", 0, 0, &fifo) < 0 ||
        setAttribute(fifo, VI_ATTR_SRC_INCREMENT, 0) < 0) {
        std::printf("sim_bench: cannot open VXI0::24::INSTR on the simulator\n");
        return 1;
    }
    std::vector<ViUInt32> samples(kElements);
    std::vector<ViUInt32> copy(kElements);
    ViStatus moveStatus = VI_SUCCESS;
    const double fromMemory = BestOf(10, [&] {
        moveStatus |= moveIn32(digitizer, VI_A32_SPACE, 0x200000, kElements, samples.data());
    });
    const double memcpyTime = BestOf(10, [&] {
        std::memcpy(copy.data(), samples.data(), kElements * sizeof(ViUInt32));
        sink = sink + copy[kElements / 2];
    });
    const double fromFifo = BestOf(10, [&] { moveStatus |= moveIn32(fifo, VI_A32_SPACE, 0x10, kElements, samples.data()); });
    if (moveStatus != VI_SUCCESS) {
        std::printf("sim_bench: a move on VXI0::24::INSTR failed (0x%08lX)\n", static_cast<unsigned long>(moveStatus));
        return 1;
    }

    std::printf("sim (a) one access on visasim (target under 100 ns): viPeek16 %.1f ns, viPoke16 %.1f ns "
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
    std::printf("sim (d) viMoveIn32 of 1 M elements from a memory block: %.3f ms, %.2f times a memcpy of the same "
                "4 MiB (%.3f ms; target at most 4 times)\n",
                fromMemory * 1e3, fromMemory / memcpyTime, memcpyTime * 1e3);
    std::printf("sim (e) viMoveIn32 of 1 M elements from a FIFO register: %.2f ns an element (target at most 20 ns)\n",
                fromFifo * 1e9 / kElements);

    const FindCosts find = MeasureFind(folder);
    if (!find.ok) {
        std::printf("sim (f) viFindRsrc over %d instruments did not find what it should\n", kFindInstruments);
        return 1;
    }
    std::printf("sim (f) viFindRsrc over %d instruments (target 1 ms): all of them %.1f us, by a condition on "
                "attributes %.1f us, one by its name %.1f us\n",
                kFindInstruments, find.all, find.condition, find.one);
    const bool events = PrintEventLatencies(sim, manager);
    return PrintMessageCosts(folder) && events ? 0 : 1;
}
