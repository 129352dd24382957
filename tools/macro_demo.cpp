// macro_demo: runs a sample register macro through macroext.dll against
// visasim, the simulated instruments that ship with the product, and shows
// what happened on both sides.
//
//   macro_demo [visa32 | ztvisa32]
//
// "visa32" (the default) loads sim\visa32.dll, a VISA library without a
// native macro function, so macroext.dll runs the list itself; "ztvisa32"
// loads sim\ztvisa32.dll and an instrument whose session supports native
// macros, so the whole list is handed to viZTMacro. The instruments are
// those of sim\instruments.json; what they saw comes from the simulator's
// trace.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "macro/macroext.h"
#include "macro/visa_functions.h"
#include "tests/doubles/visa/macro_record.h"
#include "tests/harness/low_memory.h"
#include "tests/harness/test_paths.h"

namespace {

constexpr uint64_t kIdRegister = 0x00;
constexpr uint64_t kControlRegister = 0x04;
constexpr uint64_t kStatusRegister = 0x06;
constexpr uint64_t kLevelRegister = 0x08;
constexpr uint64_t kSetupRegister = 0x10;

// Read-back variables; a read's destination must lie below 4 GiB.
struct ReadBack {
    uint16_t id;
    uint32_t setup;
    uint8_t level;
};

// The simulator's functions that the demo calls itself.
struct Simulator {
    ViOpenDefaultRMFunction openDefaultRM;
    ViOpenFunction open;
    ViCloseFunction close;
    ViPeek16Function peek16;
};

template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return entry != nullptr;
}

const char* OpcodeName(uint16_t opcode) {
    switch (opcode) {
    case MACRO_OP_DELAY: return "DELAY";
    case MACRO_OP_WAIT16: return "WAIT16";
    case MACRO_OP_POKE8: return "POKE8";
    case MACRO_OP_POKE16: return "POKE16";
    case MACRO_OP_POKE32: return "POKE32";
    case MACRO_OP_MODIFY16: return "MODIFY16";
    case MACRO_OP_PEEK8: return "PEEK8";
    case MACRO_OP_PEEK16: return "PEEK16";
    case MACRO_OP_PEEK32: return "PEEK32";
    default: return "(unknown)";
    }
}

// The named codes are compared first; whatever is left is sorted by sign, since VISA errors are
// negative and warnings positive.
const char* StatusName(int32_t status) {
    if (status == VI_SUCCESS_SYNC) return "VI_SUCCESS_SYNC";
    if (status == VI_ERROR_LIBRARY_NFOUND) return "VI_ERROR_LIBRARY_NFOUND";
    if (status == VI_ERROR_TMO) return "VI_ERROR_TMO";
    if (status == VI_ERROR_INV_OFFSET) return "VI_ERROR_INV_OFFSET";
    if (status == 0) return "VI_SUCCESS";
    return status < 0 ? "error" : "warning";
}

// Drops the upper half of a 64-bit pointer, so the result can be turned back into the address only
// for memory below 4 GiB. That is why the read-back struct lives in a LowMemory block and not on
// the stack.
uint32_t LowAddress(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// Expects at least the header: record 0 carries the session in its data and has no opcode worth
// printing, so the operations are listed from index 1.
void PrintList(const MacroOp* ops, uint32_t count) {
    std::printf("Register macro (%u records):\n", count);
    std::printf("  [0] header           session 0x%X\n", ops[0].data);
    for (uint32_t i = 1; i < count; ++i) {
        std::printf("  [%u] %-8s address 0x%02llX  data 0x%08X  data2 0x%08X\n", i, OpcodeName(ops[i].opcode),
                    static_cast<unsigned long long>(ops[i].address), ops[i].data, ops[i].data2);
    }
}

// The text of `"key": "text"` or `"key": number` in a trace line; empty when absent.
std::string Field(const std::string& line, const char* key) {
    const std::string start = std::string("\"") + key + "\": ";
    size_t at = line.find(start);
    if (at == std::string::npos) {
        return "";
    }
    at += start.size();
    if (line[at] == '"') {
        const size_t end = line.find('"', at + 1);
        return line.substr(at + 1, end - at - 1);
    }
    return line.substr(at, line.find_first_of(",}", at) - at);
}

// One trace line as a row: the access without its time and resource.
std::string Row(const std::string& line) {
    const std::string op = Field(line, "op");
    char row[256];
    if (op == "macro") {
        std::snprintf(row, sizeof row, "  viZTMacro  whole list of %s records", Field(line, "count").c_str());
    } else {
        const std::string error = Field(line, "error");
        std::snprintf(row, sizeof row, "  %-7s  %-5s %-7s %-10s%s%s", op.c_str(), Field(line, "address").c_str(),
                      Field(line, "register").c_str(), Field(line, "value").c_str(), error.empty() ? "" : "  bus error: ",
                      error.c_str());
    }
    std::string text = row;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The trace, with a run of equal accesses (a wait's polls) shown once. The
// simulator writes a run of identical reads as one line with its count; the
// file is read up to its first zero byte, the part the simulator has not
// written yet while it is loaded.
void PrintTrace(const std::string& path) {
    std::printf("\nWhat the instrument saw (the simulator's trace):\n");
    std::ifstream trace(path, std::ios::binary);
    std::string line;
    std::string previous;
    unsigned long times = 0;
    auto flush = [&]() {
        if (times > 1) {
            std::printf("%s  (%lu times)\n", previous.c_str(), times);
        } else if (!previous.empty()) {
            std::printf("%s\n", previous.c_str());
        }
    };
    while (std::getline(trace, line) && line.find('\0') == std::string::npos) {
        const std::string row = Row(line);
        const std::string count = Field(line, "op") == "macro" ? std::string() : Field(line, "count");
        const unsigned long weight = count.empty() ? 1 : std::stoul(count);
        if (row == previous) {
            times += weight;
            continue;
        }
        flush();
        previous = row;
        times = weight;
    }
    flush();
}

std::string TracePath() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "macro_demo-" + std::to_string(GetCurrentProcessId()) + ".jsonl";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string library = argc > 1 ? argv[1] : "visa32";
    if (library != "visa32" && library != "ztvisa32") {
        std::printf("usage: macro_demo [visa32 | ztvisa32]\n");
        return 2;
    }
    const bool native = library == "ztvisa32";
    const char* resource = native ? "VXI0::3::INSTR" : "VXI0::1::INSTR";
    const std::string path = ProgramFolder() + "\\sim\\" + library + ".dll";
    const std::string tracePath = TracePath();
    std::printf("Simulated instrument: %s in %s\n", resource, path.c_str());

    // The simulator reads its sample file beside it and writes its trace here;
    // loaded by full path first, it is the library macroext.dll binds.
    SetEnvironmentVariableA("MACROEXT_SIM_FILE", nullptr);
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", tracePath.c_str());
    DeleteFileA(tracePath.c_str());
    HMODULE sim = LoadLibraryA(path.c_str());
    Simulator visa = {};
    if (sim == nullptr || !Resolve(sim, "viOpenDefaultRM", visa.openDefaultRM) || !Resolve(sim, "viOpen", visa.open) ||
        !Resolve(sim, "viClose", visa.close) || !Resolve(sim, "viPeek16", visa.peek16)) {
        std::printf("cannot load the simulator %s (error %lu)\n", path.c_str(), GetLastError());
        return 1;
    }
    ViSession manager = 0;
    ViSession session = 0;
    if (visa.openDefaultRM(&manager) < 0 || visa.open(manager, resource, 0, 0, &session) < 0) {
        std::printf("cannot open %s on the simulator\n", resource);
        return 1;
    }

    HMODULE macroext = LoadLibraryA("macroext.dll");
    if (macroext == nullptr) {
        std::printf("cannot load macroext.dll (error %lu)\n", GetLastError());
        return 1;
    }
    auto viMacroExt =
        reinterpret_cast<ViMacroExtFunction>(reinterpret_cast<void*>(GetProcAddress(macroext, "viMacroExt")));
    if (viMacroExt == nullptr) {
        std::printf("macroext.dll exports no viMacroExt\n");
        return 1;
    }

    // The list and the read-back variables, below 4 GiB.
    LowMemory lowMemory(4096);
    void* low = lowMemory.get();
    if (low == nullptr) {
        std::printf("no memory below 4 GiB\n");
        return 1;
    }
    auto* readBack = static_cast<ReadBack*>(low);
    auto* ops = reinterpret_cast<MacroOp*>(static_cast<char*>(low) + 256);
    const MacroOp list[] = {
        Op(0, 0, session),                                         // header: the session
        Op(MACRO_OP_PEEK16, kIdRegister, LowAddress(&readBack->id)),
        Op(MACRO_OP_POKE16, kControlRegister, 0x0001),             // reset
        Op(MACRO_OP_DELAY, 0, 1500),                               // 1.5 ms
        Op(MACRO_OP_MODIFY16, kControlRegister, 0x00FF, 0x0100),   // keep the low byte, enable
        Op(MACRO_OP_WAIT16, kStatusRegister, 0x8000, 0x8000),      // wait for ready
        Op(MACRO_OP_POKE32, kSetupRegister, 0x12345678),
        Op(MACRO_OP_PEEK32, kSetupRegister, LowAddress(&readBack->setup)),
        Op(MACRO_OP_PEEK8, kLevelRegister, LowAddress(&readBack->level)),
    };
    const uint32_t count = sizeof list / sizeof list[0];
    std::memcpy(ops, list, sizeof list);

    PrintList(ops, count);
    const int32_t status = viMacroExt(session, ops, count);
    PrintTrace(tracePath);
    DeleteFileA(tracePath.c_str());

    uint16_t control = 0;
    visa.peek16(session, reinterpret_cast<ViAddr>(static_cast<uintptr_t>(kControlRegister)), &control);
    std::printf("\nValues read back:\n");
    std::printf("  id      0x%04X\n", readBack->id);
    std::printf("  setup   0x%08X\n", readBack->setup);
    std::printf("  level   0x%02X\n", readBack->level);
    std::printf("  control register now 0x%04X\n", control);
    std::printf("\nviMacroExt returned 0x%08X (%s)\n", static_cast<unsigned>(status), StatusName(status));
    visa.close(manager);
    return status < 0 ? 2 : 0;
}
