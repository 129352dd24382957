// What reading an instrument file costs: the time of the first
// viOpenDefaultRM on visasim (which reads the file) and the process's peak
// memory beside the file's size, for files of 2,000, 20,000 and 200,000
// registers and one just under the 16 MiB limit (targets: 2 s and 8 times
// the file's size for the largest). Each file is read in a child process of
// its own, so that one peak does not hide the next.
//
//   instrument_file_bench            all the files, one line each
//   instrument_file_bench --one FILE a child's work: open FILE, print figures

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "macro/visa_functions.h"
#include "tests/harness/test_paths.h"

namespace {

constexpr size_t kFileLimit = 16u << 20;

// One register a line, each with the keys a real one has.
std::string RegisterLine(size_t i) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "    {\"name\": \"REG%06zu\", \"address\": \"0x%08zX\", \"width\": 32, \"reset\": %zu},\n", i,
                  i * 4, i % 100000);
    return line;
}

std::string FileOfRegisters(size_t count) {
    std::string text = "{\"visasim\": 1, \"instruments\": [\n  {\"resource\": \"VXI0::1::INSTR\", \"space\": \"A32\",\n"
                       "   \"registers\": [\n";
    for (size_t i = 0; i < count; ++i) {
        std::string line = RegisterLine(i);
        if (i + 1 == count) {
            line.erase(line.size() - 2, 1);  // the last one's comma
        }
        text += line;
    }
    text += "]}]}\n";
    return text;
}

// The most registers whose file stays within the limit.
size_t RegistersUnderTheLimit() {
    const size_t frame = FileOfRegisters(0).size();
    return (kFileLimit - frame) / RegisterLine(99999).size();
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
                    written == text.size();
    CloseHandle(file);
    return ok;
}

// The peak of the process's working set: every page it touched, its
// libraries' included. (Wine's count of private bytes leaves out memory that
// a DLL's heap took, so it is not shown.)
size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

double MiB(size_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

// The child: loads the simulator, opens its resource manager (which reads
// the file) and prints "SECONDS PEAK_BEFORE PEAK_AFTER".
int OpenOne(const char* file) {
    const std::string folder = ProgramFolder() + "\\sim\\";
    SetEnvironmentVariableA("MACROEXT_SIM_FILE", file);
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", nullptr);
    HMODULE sim = LoadLibraryA((folder + "visa32.dll").c_str());
    if (sim == nullptr) {
        std::printf("cannot load %svisa32.dll\n", folder.c_str());
        return 1;
    }
    const auto openDefaultRM =
        reinterpret_cast<decltype(&viOpenDefaultRM)>(reinterpret_cast<void*>(GetProcAddress(sim, "viOpenDefaultRM")));
    const size_t before = PeakWorkingSet();
    ViSession manager = 0;
    ViStatus status = VI_SUCCESS;
    const double seconds = Time([&] { status = openDefaultRM(&manager); });
    if (status < 0) {
        std::printf("viOpenDefaultRM returned 0x%08X\n", static_cast<unsigned>(status));
        return 1;
    }
    std::printf("%.3f %zu %zu\n", seconds, before, PeakWorkingSet());
    return 0;
}

// Runs this program with --one FILE and reads the line it prints.
bool RunChild(const std::string& file, std::string& output) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string command = "\"" + ProgramPath() + "\" --one \"" + file + "\"";
    PROCESS_INFORMATION process = {};
    const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                        &process) != 0;
    CloseHandle(writeEnd);
    if (started) {
        char buffer[512];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            output.append(buffer, read);
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return started;
}

void Measure(const char* what, size_t registers, const std::string& folder) {
    const std::string text = FileOfRegisters(registers);
    const std::string path = folder + "\\bench_" + std::to_string(registers) + ".json";
    if (!WriteWholeFile(path, text)) {
        std::printf("sim (file) cannot write %s\n", path.c_str());
        return;
    }
    std::string output;
    double seconds = 0;
    size_t before = 0;
    size_t after = 0;
    if (!RunChild(path, output) || std::sscanf(output.c_str(), "%lf %zu %zu", &seconds, &before, &after) != 3) {
        std::printf("sim (file) %s: the child failed: %s\n", what, output.c_str());
    } else {
        const double size = static_cast<double>(text.size());
        std::printf("sim (file) %s, %zu registers, %.2f MiB: viOpenDefaultRM %.3f s, peak working set %.1f MiB "
                    "(%.1f x the file; the read added %.1f x, %.1f MiB were there before it)\n",
                    what, registers, MiB(text.size()), seconds, MiB(after), static_cast<double>(after) / size,
                    static_cast<double>(after - before) / size, MiB(before));
    }
    DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--one") {
        return OpenOne(argv[2]);
    }
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "instrument_file_bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    Measure("a file", 2000, folder);
    Measure("a file", 20000, folder);
    Measure("a file", 200000, folder);
    Measure("the largest file (target 2 s, 8 x)", RegistersUnderTheLimit(), folder);
    RemoveDirectoryA(folder.c_str());
    return 0;
}
