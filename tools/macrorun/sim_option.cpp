#include "tools/macrorun/sim_option.h"

#include <windows.h>

#include "platform/module_bitness.h"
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
        ready.fileRefused = !file.unreadable;
        ready.fileUnreadable = file.unreadable;
        ready.message = file.error;
        return ready;
    }
    if (!file.instruments.empty()) {
        ready.firstResource = file.instruments.front().resource;
    }
    SetEnvironmentVariableW(L"MACROEXT_SIM_FILE", FullPath(WideFromAnsi(run.file)).c_str());
    SetEnvironmentVariableW(L"MACROEXT_SIM_TRACE",
                            run.trace.empty() ? nullptr : FullPath(WideFromAnsi(run.trace)).c_str());

    // The package's layout (..\sim\), the installed SDK's (..\win64\sim\ or
    // ..\win32\sim\, this program's own architecture) and the build tree's
    // (sim\ beside it).
    const std::wstring folder = ProgramFolder();
    const wchar_t* const sdkSim = kModuleIs64Bit ? L"\\..\\win64\\sim" : L"\\..\\win32\\sim";
    const std::wstring simFolders[] = {folder + L"\\..\\sim", folder + sdkSim, folder + L"\\sim"};
    std::string looked;
    for (const std::wstring& simFolder : simFolders) {
        const std::wstring candidate = simFolder + L"\\ztvisa32.dll";
        looked += (looked.empty() ? "" : ", ") + AnsiFromWide(FullPath(simFolder));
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
    ready.message = "the simulator ztvisa32.dll is in none of " + looked;
    return ready;
}
