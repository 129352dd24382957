#include "tools/macrorun/sim_option.h"

#include <windows.h>

#include "sim/instrument_file.h"

namespace {

std::string FullPath(const std::string& path) {
    char full[32768];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length == 0 || length >= sizeof full ? path : std::string(full, length);
}

std::string ProgramFolder() {
    char path[32768];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length < sizeof path ? length : 0);
    return folder.substr(0, folder.find_last_of("\\/"));
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

SimulatorReady PrepareSimulator(const SimulatorRun& run) {
    SimulatorReady ready;
    const InstrumentFile file = ReadInstrumentFile(run.file);
    if (!file.ok()) {
        ready.fileRefused = true;
        ready.message = file.error;
        return ready;
    }
    if (!file.instruments.empty()) {
        ready.firstResource = file.instruments.front().resource;
    }
    SetEnvironmentVariableA("MACROEXT_SIM_FILE", FullPath(run.file).c_str());
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", run.trace.empty() ? nullptr : FullPath(run.trace).c_str());

    const std::string folder = ProgramFolder();
    const std::string candidates[] = {folder + "\\..\\sim\\ztvisa32.dll", folder + "\\sim\\ztvisa32.dll"};
    for (const std::string& candidate : candidates) {
        if (!FileExists(candidate)) {
            continue;
        }
        const std::string path = FullPath(candidate);
        // Kept loaded for the life of the process, as a bound VISA library is.
        if (LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) == nullptr) {
            ready.message = "the simulator " + path + " cannot be loaded (Windows error " +
                            std::to_string(GetLastError()) + ")";
            return ready;
        }
        ready.ok = true;
        return ready;
    }
    ready.message = "the simulator ztvisa32.dll is in neither " + FullPath(folder + "\\..\\sim") + " nor " +
                    FullPath(folder + "\\sim");
    return ready;
}
