/* The client header compiles as C, and its record has the same layout there. */
#include "macro/macroext.h"

size_t MacroOpLayoutFromC(size_t* addressOffset, size_t* dataOffset, size_t* data2Offset) {
    *addressOffset = offsetof(MacroOp, address);
    *dataOffset = offsetof(MacroOp, data);
    *data2Offset = offsetof(MacroOp, data2);
    return sizeof(MacroOp);
}
