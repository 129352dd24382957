/*
 * Loads a simulator DLL from the sim folder, binds its VISA functions by name and handles the text
 * files that tests feed to it and read back from it. UseInstrumentText passes the paths on through
 * environment variables of this process, and the fixtures call it before LoadSimLibrary because
 * each load reads the instrument file anew. The SimLibrary returned does not free its module; the
 * caller does that with FreeLibrary.
 */
#include "tests/sim/sim_library.h"

#include <fstream>
#include <sstream>

#include "tests/harness/test_paths.h"

namespace {

// Function is deduced from the field being filled. A name the module does not export leaves the
// field null, as with viZTMacro in visa32.dll.
template <typename Function>
void Resolve(HMODULE module, const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::string SimFolder() {
    return ProgramFolder() + "\\sim";
}

SimLibrary LoadSimLibrary(const char* file) {
    SimLibrary sim;
    sim.module = LoadLibraryA((SimFolder() + "\\" + file).c_str());
    if (sim.module == nullptr) {
        return sim;
    }
    Resolve(sim.module, "viOpenDefaultRM", sim.openDefaultRM);
    Resolve(sim.module, "viOpen", sim.open);
    Resolve(sim.module, "viClose", sim.close);
    Resolve(sim.module, "viStatusDesc", sim.statusDesc);
    Resolve(sim.module, "viGetAttribute", sim.getAttribute);
    Resolve(sim.module, "viSetAttribute", sim.setAttribute);
    Resolve(sim.module, "viPeek8", sim.peek8);
    Resolve(sim.module, "viPeek16", sim.peek16);
    Resolve(sim.module, "viPeek32", sim.peek32);
    Resolve(sim.module, "viPoke8", sim.poke8);
    Resolve(sim.module, "viPoke16", sim.poke16);
    Resolve(sim.module, "viPoke32", sim.poke32);
    Resolve(sim.module, "viIn8", sim.in8);
    Resolve(sim.module, "viIn16", sim.in16);
    Resolve(sim.module, "viOut16", sim.out16);
    Resolve(sim.module, "viMapAddress", sim.mapAddress);
    Resolve(sim.module, "viUnmapAddress", sim.unmapAddress);
    Resolve(sim.module, "viZTMacro", sim.ztMacro);
    return sim;
}

// The process id keeps test processes that run side by side apart, while the same name gives the
// same path again within one process, so a fixture can delete what UseInstrumentText wrote.
std::string TestFilePath(const char* name) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "visasim-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

void WriteTextFile(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ReadTraceText(const std::string& path) {
    const std::string text = ReadTextFile(path);
    // Without a zero byte find() gives npos, and the whole text is returned.
    return text.substr(0, text.find('\0'));
}

void UseInstrumentText(const std::string& instruments, const std::string& tracePath) {
    const std::string path = TestFilePath("instruments.json");
    WriteTextFile(path, instruments);
    SetEnvironmentVariableA("MACROEXT_SIM_FILE", path.c_str());
    // Passing nullptr removes the variable, so a trace path set earlier does not linger.
    SetEnvironmentVariableA("MACROEXT_SIM_TRACE", tracePath.empty() ? nullptr : tracePath.c_str());
}
