#include "gpib/gpib32_binding.h"

#include "common/installed_library.h"
#include "config/suite_settings.h"

namespace {

const char kEmptyText[] = "";

// Constant-initialised: the text points to the empty text before any query,
// with no code run at load time.
Gpib32Binding g_binding = {nullptr, nullptr, nullptr, nullptr, kEmptyText};

template <typename Entry>
Entry Resolve(HMODULE library, const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

void Empty() {
    g_binding = Gpib32Binding{nullptr, nullptr, nullptr, nullptr, kEmptyText};
}

}  // namespace

const char* Gpib32LibraryFile(int status) {
    return status == 1 || status == 4 ? "gpib-32.orig.dll" : "gpib-32.dll";
}

void LoadGpib32Library() {
    if (g_binding.library != nullptr) {
        return;
    }
    HMODULE library = LoadInstalledLibrary(Gpib32LibraryFile(GetGpib32Status()));
    if (library == nullptr) {
        return;
    }
    g_binding.library = library;
    // A data item: its address is the start of the text.
    g_binding.text = Resolve<const char*>(library, "CopyrightString");
    g_binding.ibfindA = Resolve<Gpib32FindFunction>(library, "ibfindA");
    g_binding.ibonl = Resolve<Gpib32OnlineFunction>(library, "ibonl");
    g_binding.ibask = Resolve<Gpib32AskFunction>(library, "ibask");
    if (g_binding.ibfindA == nullptr || g_binding.ibonl == nullptr || g_binding.ibask == nullptr) {
        FreeLibrary(library);
        Empty();
    }
}

void UnloadGpib32Library() {
    if (g_binding.library != nullptr) {
        FreeLibrary(g_binding.library);
    }
    Empty();
}

const Gpib32Binding& GetGpib32Binding() {
    return g_binding;
}
