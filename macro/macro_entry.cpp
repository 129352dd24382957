// The exported entry point of macroext.dll.

#include "macro/macro_interpreter.h"
#include "macro/vendor_delegation.h"
#include "macro/visa_binding.h"

// Binds the VISA library first, since both the vendor's function and the software run call through
// that binding.
extern "C" int32_t MACROEXT_CALL viMacroExt(uint32_t vi, const MacroOp* ops, uint32_t count) {
    if (!BindVisaLibrary()) {
        return VI_ERROR_LIBRARY_NFOUND;
    }
    if (ShouldDelegateMacro(vi)) {
        return GetVisaBinding().vendorMacro(vi, ops, count);
    }
    // The session used here is `ops[0].data`, not `vi`.
    return ExecuteMacroList(ops, count);
}
