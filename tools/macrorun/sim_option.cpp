#include "tools/macrorun/sim_option.h"

#include <windows.h>

#include "sim/instrument_file.h"
#include "sim/text_file.h"

namespace {

// Paths go through the wide calls, so that a folder whose name the ANSI code
// page cannot hold (the package unpacked there) still works.
constexpr DWORD kPathChars = 32768;

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(kPathChars, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), kPathChars, &full[0], nullptr);
    if (length == 0 || length >= kPathChars) {
        return path;
    }
    full.resize(length);
    return full;
}

std::wstring ProgramFolder() {
    std::wstring path(kPathChars, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], kPathChars);
    path.resize(length < kPathChars ? length : 0);
    return path.substr(0, path.find_last_of(L"\\/"));
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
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
    SetEnvironmentVariableW(L"MACROEXT_SIM_FILE", FullPath(WideFromAnsi(run.file)).c_str());
    SetEnvironmentVariableW(L"MACROEXT_SIM_TRACE",
                            run.trace.empty() ? nullptr : FullPath(WideFromAnsi(run.trace)).c_str());

    const std::wstring folder = ProgramFolder();
    const std::wstring candidates[] = {folder + L"\\..\\sim\\ztvisa32.dll", folder + L"\\sim\\ztvisa32.dll"};
    for (const std::wstring& candidate : candidates) {
        if (!FileExists(candidate)) {
            continue;
        }
        const std::wstring path = FullPath(candidate);
        // Kept loaded for the life of the process, as a bound VISA library is.
        if (LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) == nullptr) {
            ready.message = "the simulator " + AnsiFromWide(path) + " cannot be loaded (Windows error " +
                            std::to_string(GetLastError()) + ")";
            return ready;
        }
        ready.ok = true;
        return ready;
    }
    ready.message = "the simulator ztvisa32.dll is in neither " + AnsiFromWide(FullPath(folder + L"\\..\\sim")) +
                    " nor " + AnsiFromWide(FullPath(folder + L"\\sim"));
    return ready;
}
