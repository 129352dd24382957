#include "bench/sim_message_bench.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_clock.h"
#include "visa/visa.h"

namespace {

template <typename Function>
Function Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

constexpr int kQueries = 20000;
constexpr size_t kBlockBytes = 1u << 20;

// A meter whose 20-byte query ("MEAS:VOLT:DC? 10,0.1", with its newline 21
// bytes) gets a 20-byte reply, and a block of 1 MiB of 8-bit values.
std::string MeterFile() {
    std::string text =
        "{\"visasim\": 1, \"instruments\": [{\"resource\": \"GPIB0::9::INSTR\",\n"
        " \"dialogues\": [{\"q\": \"MEAS:VOLT:DC? 10,0.1\", \"r\": \"+1.234567890123E+00\"}],\n"
        " \"blocks\": [{\"q\": \"CURV?\", \"width\": 8, \"data\": [";
    text.reserve(text.size() + kBlockBytes * 4);
    for (size_t i = 0; i < kBlockBytes; ++i) {
        text += std::to_string(i % 251);
        text += i + 1 < kBlockBytes ? "," : "";
    }
    text += "]}]}]}\n";
    return text;
}

bool WriteText(const std::string& path, const std::string& text) {
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool wrote = WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
    CloseHandle(out);
    return wrote && written == text.size();
}

struct MessageCosts {
    bool ok = false;
    double queryUs = 0;
    double blockMs = 0;
    double memcpyMs = 0;
};

MessageCosts Measure(HMODULE sim) {
    MessageCosts costs;
    const auto openDefaultRM = Resolve<decltype(&viOpenDefaultRM)>(sim, "viOpenDefaultRM");
    const auto open = Resolve<decltype(&viOpen)>(sim, "viOpen");
    const auto close = Resolve<decltype(&viClose)>(sim, "viClose");
    const auto queryf = Resolve<decltype(&viQueryf)>(sim, "viQueryf");
    const auto write = Resolve<decltype(&viWrite)>(sim, "viWrite");
    const auto read = Resolve<decltype(&viRead)>(sim, "viRead");
    ViSession manager = 0;
    ViSession meter = 0;
    if (openDefaultRM(&manager) < VI_SUCCESS || open(manager, "GPIB0::9::INSTR", 0, 0, &meter) < VI_SUCCESS) {
        return costs;
    }
    char reply[64] = "";
    ViStatus status = VI_SUCCESS;
    costs.queryUs = BestOf(5, [&] {
                        for (int i = 0; i < kQueries; ++i) {
                            status |= queryf(meter, "MEAS:VOLT:DC? 10,0.1\n", "%63t", reply);
                        }
                    }) *
                    1e6 / kQueries;
    const bool replied = status == VI_SUCCESS && std::strcmp(reply, "+1.234567890123E+00\n") == 0;

    // The block's bytes as a read takes them: "#71048576", the data, "\n".
    const size_t wire = 9 + kBlockBytes + 1;
    std::vector<unsigned char> into(wire + 16);
    std::vector<unsigned char> copy(wire);
    ViUInt32 count = 0;
    ViStatus readStatus = VI_SUCCESS;
    // Only the read is timed: the query is sent first, outside the time.
    double best = 1e30;
    for (int round = 0; round < 10; ++round) {
        ViUInt32 sent = 0;
        write(meter, reinterpret_cast<ViConstBuf>("CURV?\n"), 6, &sent);
        const double start = Now();
        readStatus = read(meter, into.data(), static_cast<ViUInt32>(into.size()), &count);
        const double took = Now() - start;
        best = took < best ? took : best;
    }
    costs.blockMs = best * 1e3;
    volatile unsigned char sink = 0;
    costs.memcpyMs = BestOf(10, [&] {
                         std::memcpy(copy.data(), into.data(), wire);
                         sink = sink + copy[wire / 2];
                     }) *
                     1e3;
    costs.ok = replied && readStatus == VI_SUCCESS && count == wire && into[9] == 0 && into[10] == 1;
    close(meter);
    close(manager);
    return costs;
}

}  // namespace

bool PrintMessageCosts(const std::string& folder) {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string stem = std::string(temp) + "sim_bench-message-" + std::to_string(GetCurrentProcessId());
    const std::string file = stem + ".json";
    const std::string library = stem + ".dll";
    MessageCosts costs;
    if (WriteText(file, MeterFile()) && CopyFileA((folder + "visa32.dll").c_str(), library.c_str(), FALSE)) {
        SetEnvironmentVariableA("MACROEXT_SIM_FILE", file.c_str());
        HMODULE sim = LoadLibraryA(library.c_str());
        if (sim != nullptr) {
            costs = Measure(sim);
            FreeLibrary(sim);
        }
    }
    DeleteFileA(library.c_str());
    DeleteFileA(file.c_str());
    if (!costs.ok) {
        std::printf("sim (i) the message-based meter of sim_bench did not answer as it should\n");
        return false;
    }
    std::printf("sim (i) a viQueryf round trip of a 20-byte query and reply (target 5 us): %.2f us\n", costs.queryUs);
    std::printf("sim (j) viRead of a 1 MiB binary block: %.3f ms, %.2f times a memcpy of it (%.3f ms; target at "
                "most 3 times)\n",
                costs.blockMs, costs.blockMs / costs.memcpyMs, costs.memcpyMs);
    return true;
}
