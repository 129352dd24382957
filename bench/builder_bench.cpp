// builder_bench: what the C++ list builder of macroext.hpp costs.
//
//   (f) a 1000-record list built with MacroList and run, against the same
//       list filled by hand in memory below 4 GiB (ratio of the run times;
//       target 1.02 or less: the builder adds nothing to a run);
//   (g) building the list again after Clear(): time per record, and the
//       allocations that the rebuilding makes (target: none).
//
// The VISA library is the simulated instrument with its call log off; the
// list runs in software.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "bench/bench_macroext.h"
#include "macro/macroext.hpp"
#include "tests/doubles/visa/macro_record.h"
#include "tests/doubles/visa/visa_double_client.h"
#include "tests/harness/allocation_watch.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/test_paths.h"

namespace {

constexpr uint32_t kSession = 0x51;
constexpr int kRecords = 1000;

// The list: pokes and reads of one register, every read into its own slot.
void Build(macroext::MacroList& list) {
    for (int i = 1; i <= kRecords; ++i) {
        if (i % 2) {
            list.Poke16(0x20, static_cast<uint16_t>(i));
        } else {
            list.Peek16(0x20);
        }
    }
}

}  // namespace

int main() {
    VisaDoubleClient device;
    const ViMacroExtFunction viMacroExt = LoadBoundMacroExt("zt_nomacro", kSession, &device);
    if (viMacroExt == nullptr) {
        return 1;
    }

    macroext::MacroList built(kSession, viMacroExt);
    Build(built);

    // The same records by hand: the list and one 4-byte slot per read, below 4 GiB.
    LowMemory lowMemory(1 << 20);
    auto* low = lowMemory.as<unsigned char>();
    if (low == nullptr || built.status() != VI_SUCCESS) {
        std::printf("no memory below 4 GiB\n");
        return 1;
    }
    auto* ops = reinterpret_cast<MacroOp*>(low + 65536);
    ops[0] = Op(0, 0, kSession);
    for (int i = 1, slot = 0; i <= kRecords; ++i) {
        ops[i] = (i % 2) ? Op(MACRO_OP_POKE16, 0x20, static_cast<uint32_t>(i))
                         : Op(MACRO_OP_PEEK16, 0x20, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(low + 4 * slot++)));
    }

    // (f) Rounds of the two alternate, so that both meet the same conditions.
    double bestBuilt = 1e30;
    double bestHand = 1e30;
    for (int round = 0; round < 300; ++round) {
        bestBuilt = std::min(bestBuilt, Time([&] { built.Run(); }));
        bestHand = std::min(bestHand, Time([&] { viMacroExt(kSession, ops, kRecords + 1); }));
    }
    std::printf("(f) 1000-record list: built with MacroList %.1f us, filled by hand %.1f us, ratio %.3f"
                " (target <= 1.02)\n",
                bestBuilt * 1e6, bestHand * 1e6, bestBuilt / bestHand);

    // (g) Building again in the memory the list keeps.
    const int rebuilds = 2000;
    double bestBuild = 0;
    long allocations = 0;
    std::string watched;
    {
        AllocationWatch watch(GetModuleHandleA(nullptr));  // the builder is inlined into this program
        bestBuild = BestOf(rebuilds, [&] {
            built.Clear();
            Build(built);
        });
        allocations = watch.count();
        watched = watch.watched();  // after the count: the text is allocated here
    }
    std::printf("(g) Clear() and 1000 records added: %.1f ns per record; allocations in %d rebuilds: %ld"
                " (target 0; watched: %s)\n",
                bestBuild * 1e9 / kRecords, rebuilds, allocations, watched.empty() ? "none imported" : watched.c_str());
    return built.Run() == VI_SUCCESS_SYNC ? 0 : 1;
}
