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

bool CanBeOpened(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool IsSimulatorTraceRefusal(const std::string& description) {
    return description.rfind("MACROEXT_SIM_TRACE: ", 0) == 0;
}

SimulatorReady PrepareSimulator(const SimulatorRun& run) {
    SimulatorReady ready;
    const std::wstring path = WideFromAnsi(run.file);
    if (run.wantFirstResource || !CanBeOpened(path)) {
        std::string text;
        std::string error;
        if (!ReadTextFileAsUtf8(path, text, error)) {
            // "cannot be opened: ..." and "cannot be read: ..."; a file over the
            // limit or of broken UTF-16 was read and is refused for what it holds.
            ready.fileUnreadable = error.rfind("cannot be ", 0) == 0;
            ready.fileRefused = !ready.fileUnreadable;
            ready.message = run.file + ": " + error;
            return ready;
        }
        ready.firstResource = FirstResourceInText(text);
    }
    // As given: the simulator names the file in its refusals as the user did.
    SetEnvironmentVariableW(L"MACROEXT_SIM_FILE", path.c_str());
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
