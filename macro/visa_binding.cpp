/*
 * Loads the VISA library and publishes its entry points in one process-wide record.
 * BindVisaLibrary runs FillBinding under the once-guard; GetVisaBinding only hands out the record
 * and never starts a load.
 */
#include "macro/visa_binding.h"

#include "common/installed_library.h"
#include "common/one_time_init.h"

namespace {

VisaBinding g_binding = {};
OneTimeInit g_bindOnce = ONE_TIME_INIT_STATIC;

template <typename Function>
bool Resolve(HMODULE library, const char* name, Function& entry) {
    // A missing export stores null in `entry`, replacing whatever it held.
    entry = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return entry != nullptr;
}

// Resolves every entry point of `library` into `binding`; false when a
// required one is missing.
bool ResolveEntryPoints(HMODULE library, VisaBinding& binding) {
    bool complete = Resolve(library, "viPeek8", binding.viPeek8) &&
                    Resolve(library, "viPeek16", binding.viPeek16) &&
                    Resolve(library, "viPeek32", binding.viPeek32) &&
                    Resolve(library, "viPoke8", binding.viPoke8) &&
                    Resolve(library, "viPoke16", binding.viPoke16) &&
                    Resolve(library, "viPoke32", binding.viPoke32) &&
                    Resolve(library, "viGetAttribute", binding.viGetAttribute);
    if (!complete) {
        return false;
    }
    // Both names fill the same field and the second is tried only when the first is absent.
    // Neither result counts towards success, so a library without a native macro still binds, with
    // vendorMacro null.
    if (!Resolve(library, "viZTMacro", binding.vendorMacro)) {
        Resolve(library, "viVLMacro", binding.vendorMacro);
    }
    return true;
}

HMODULE LoadVisaLibrary() {
    HMODULE library = LoadInstalledLibrary("ztvisa32.dll");
    if (library == nullptr) {
        library = LoadInstalledLibrary("visa32.dll");
    }
    return library;
}

bool FillBinding(void*) {
    HMODULE library = LoadVisaLibrary();
    if (library == nullptr) {
        return false;
    }
    // Filled locally and copied to g_binding only when complete, so a failed attempt never leaves
    // pointers into a freed library there.
    VisaBinding binding = {};
    if (!ResolveEntryPoints(library, binding)) {
        // The other file name is deliberately not tried: an incomplete
        // maker's library is a broken installation, not a missing one.
        FreeLibrary(library);
        return false;
    }
    binding.library = library;
    g_binding = binding;
    return true;
}

}  // namespace

bool BindVisaLibrary() {
    return RunOnce(g_bindOnce, FillBinding, nullptr);
}

const VisaBinding& GetVisaBinding() {
    return g_binding;
}
