// The exported entry point of macroext.dll.

#include "macro/macro_interpreter.h"
#include "macro/visa_binding.h"

extern "C" int32_t MACROEXT_CALL viMacroExt(uint32_t vi, const MacroOp* ops, uint32_t count) {
    (void)vi;
    if (!BindVisaLibrary()) {
        return VI_ERROR_LIBRARY_NFOUND;
    }
    return ExecuteMacroList(ops, count);
}
