/*
 * macroext.h - client interface of macroext.dll, the register macro extension
 * for VISA sessions.
 *
 * A register macro is a contiguous array of 24-byte MacroOp records. Record 0
 * is the header: its `data` holds the VISA session on which every peek and
 * poke of the list is performed; the header itself is never executed.
 *
 *     #include <windows.h>
 *     #include <macroext.h>
 *     #include <macroext_low_memory.h>    (MacroExtAllocLow, MacroExtFreeLow)
 *
 *     uint16_t* value = (uint16_t*)MacroExtAllocLow(sizeof *value);
 *     MacroOp ops[3] = {0};
 *     int32_t status;
 *     if (value == NULL) {
 *         return VI_ERROR_ALLOC;
 *     }
 *     ops[0].data = session;
 *     ops[1].opcode = MACRO_OP_POKE16; ops[1].address = reg; ops[1].data = 0x0001;
 *     ops[2].opcode = MACRO_OP_PEEK16; ops[2].address = reg; ops[2].data = (uint32_t)(uintptr_t)value;
 *     status = viMacroExt(session, ops, 3);
 *     ... use *value ...
 *     MacroExtFreeLow(value);
 *
 * A read opcode stores its value at the 32-bit address held in `data`, so
 * the destination must lie in the lowest 4 GiB of the process. In a 64-bit
 * process a program's own variables (statics, the stack, the heap) usually
 * lie above: take destinations from MacroExtAllocLow (macroext_low_memory.h).
 *
 * The record is the same 24 bytes in a 32-bit (x86) and a 64-bit (x64)
 * process, at the same offsets: `address` is a 64-bit field at offset 8 in
 * both, and the static_asserts below hold for both. A 32-bit process's VISA
 * library takes 32-bit addresses: there a list that holds a register access
 * whose address does not fit in 32 bits is refused whole, nothing accessed,
 * with VI_ERROR_INV_OFFSET.
 *
 * On x86 viMacroExt is __stdcall (MACROEXT_CALL), like the VISA functions;
 * the DLL exports it as plain "viMacroExt" and the import library resolves
 * the decorated name _viMacroExt@12 to it.
 */
#ifndef MACROEXT_H
#define MACROEXT_H

/* This header includes no Windows header, so that the client decides how
 * <windows.h> is included (NOMINMAX, WIN32_LEAN_AND_MEAN, its version
 * macros), or whether at all. MacroExtAllocLow and MacroExtFreeLow are in
 * macroext_low_memory.h, which includes <windows.h>. (MACROEXT_NO_WINDOWS_H,
 * which clients built without the Windows headers defined, is no longer
 * needed and changes nothing.) */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Operation codes of MacroOp.opcode. Any other value is passed over. */
#define MACRO_OP_DELAY    0x01 /* sleep data / 1000 milliseconds (data in microseconds) */
#define MACRO_OP_WAIT16   0x10 /* read 16 bits until (value & data) == data2 (low 16 bits) */
#define MACRO_OP_POKE8    0x20 /* write the low 8 bits of data */
#define MACRO_OP_POKE16   0x21 /* write the low 16 bits of data */
#define MACRO_OP_POKE32   0x22 /* write data */
#define MACRO_OP_MODIFY16 0x30 /* read v, write ((v & data) | data2), low 16 bits */
#define MACRO_OP_PEEK8    0x40 /* read 8 bits into the byte at address data */
#define MACRO_OP_PEEK16   0x41 /* read 16 bits into the variable at address data */
#define MACRO_OP_PEEK32   0x42 /* read 32 bits into the variable at address data */

/* VISA statuses that viMacroExt returns itself, spelled exactly as the
 * simulator's visa.h spells them, so that a program may include the two in
 * either order. */
#ifndef _VI_ERROR
#define _VI_ERROR (-2147483647L - 1)
#endif
#ifndef VI_SUCCESS_SYNC
#define VI_SUCCESS_SYNC                  (0x3FFF009BL)
#endif
#ifndef VI_ERROR_LIBRARY_NFOUND
#define VI_ERROR_LIBRARY_NFOUND          (_VI_ERROR + 0x3FFF009EL)
#endif
#ifndef VI_ERROR_TMO
#define VI_ERROR_TMO                     (_VI_ERROR + 0x3FFF0015L)
#endif
#ifndef VI_ERROR_ALLOC
#define VI_ERROR_ALLOC                   (_VI_ERROR + 0x3FFF003CL) /* for a client that finds no memory for its reads */
#endif
#ifndef VI_ERROR_INV_OFFSET
#define VI_ERROR_INV_OFFSET              (_VI_ERROR + 0x3FFF0051L) /* x86: an address that does not fit in 32 bits */
#endif

typedef struct MacroOp {
    uint16_t opcode;     /* MACRO_OP_* */
    uint8_t reserved[6]; /* alignment gap, not read */
    uint64_t address;    /* register address as the VISA peek and poke functions take it */
    uint32_t data;       /* first operand; in record 0 the session */
    uint32_t data2;      /* second operand */
} MacroOp;

#ifdef __cplusplus
static_assert(sizeof(MacroOp) == 24, "MacroOp has a stride of 24 bytes");
static_assert(offsetof(MacroOp, opcode) == 0, "MacroOp.opcode is at offset 0");
static_assert(offsetof(MacroOp, address) == 8, "MacroOp.address is at offset 8");
static_assert(offsetof(MacroOp, data) == 16, "MacroOp.data is at offset 16");
static_assert(offsetof(MacroOp, data2) == 20, "MacroOp.data2 is at offset 20");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(MacroOp) == 24, "MacroOp has a stride of 24 bytes");
_Static_assert(offsetof(MacroOp, opcode) == 0, "MacroOp.opcode is at offset 0");
_Static_assert(offsetof(MacroOp, address) == 8, "MacroOp.address is at offset 8");
_Static_assert(offsetof(MacroOp, data) == 16, "MacroOp.data is at offset 16");
_Static_assert(offsetof(MacroOp, data2) == 20, "MacroOp.data2 is at offset 20");
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define MACROEXT_CALL __stdcall
#else
#define MACROEXT_CALL
#endif

/*
 * Runs the register macro `ops[0..count-1]` on a VISA session.
 *
 * vi     the client's VISA session (ViSession); asked whether it supports the
 *        VISA library's native macro function, and handed to that function.
 * ops    the list; record 0 is the header. Not read when count is 0 or 1 and
 *        the list runs in software.
 * count  number of records, the header included.
 *
 * Returns the native macro function's status when the list was handed to it;
 * VI_SUCCESS_SYNC when the list was executed in software; VI_ERROR_TMO when a
 * MACRO_OP_WAIT16 did not see its pattern within the session's time-out (the
 * records after it were not executed); VI_ERROR_LIBRARY_NFOUND when no usable
 * VISA library could be loaded (ztvisa32.dll, else visa32.dll, looked for
 * beside the program, in the system folder and in folders the program added
 * with AddDllDirectory or SetDllDirectory, never in the current folder or on
 * PATH; one the process has loaded already is used); VI_ERROR_INV_OFFSET
 * (x86 only) when a list executed in software holds a register access whose
 * address does not fit in 32 bits (nothing was accessed).
 */
typedef int32_t (MACROEXT_CALL *ViMacroExtFunction)(uint32_t vi, const MacroOp* ops, uint32_t count);

#ifndef MACROEXT_NO_PROTOTYPES
int32_t MACROEXT_CALL viMacroExt(uint32_t vi, const MacroOp* ops, uint32_t count);
#endif

#ifdef __cplusplus
}
#endif

#endif /* MACROEXT_H */
