/* Finding instruments, parsing names, opening by alias and reading what the
 * instruments are, as a lab's program does before it touches a register. */
#include <string.h>

#include "lab.h"

/* The bytes an attribute wrote: those no longer holding the guard. */
static size_t Touched(const unsigned char* bytes, size_t size) {
    /* The result is one past the last changed byte, not a count of changed bytes: if only byte 1
       differs it is 2, and an untouched buffer gives 0. */
    size_t last = 0;
    size_t i;
    for (i = 0; i < size; ++i) {
        if (bytes[i] != 0xA5) {
            last = i + 1;
        }
    }
    return last;
}

static void FindsByPatternAndAttributes(ViSession manager) {
    ViFindList list = VI_NULL;
    ViUInt32 count = 0;
    ViChar desc[VI_FIND_BUFLEN];
    ViUInt32 i;
    int sawDmm = 0;
    /* A successful find also hands back the first match in desc, so the loop below compares before
       it fetches. */
    LAB_STATUS(viFindRsrc(manager, "?*INSTR", &list, &count, desc), VI_SUCCESS);
    LAB_CHECK(count >= 3);
    for (i = 0; i < count; ++i) {
        sawDmm = sawDmm || strcmp(desc, "VXI0::8::INSTR") == 0;
        /* count names need only count - 1 fetches. With three matches, i = 0 and i = 1 fetch the
           next name and i = 2 only compares. */
        if (i + 1 < count) {
            LAB_STATUS(viFindNext(list, desc), VI_SUCCESS);
        }
    }
    LAB_CHECK(sawDmm);
    /* One fetch beyond the last must fail, which shows that count was exact. */
    LAB_STATUS(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
    LAB_STATUS(viClose(list), VI_SUCCESS);
    LAB_STATUS(viFindNext(list, desc), VI_ERROR_INV_OBJECT);

    /* The braces filter the names the pattern matched by their attributes, and both terms must
       hold. Slot 2, read further down, is what lets the multimeter pass the second term. */
    LAB_STATUS(viFindRsrc(manager, "VXI?*{VI_ATTR_MANF_ID==0x0F1A && VI_ATTR_SLOT!=0}", &list, &count, desc),
               VI_SUCCESS);
    LAB_CHECK(count == 1);
    LAB_CHECK(strcmp(desc, "VXI0::8::INSTR") == 0);
    LAB_STATUS(viClose(list), VI_SUCCESS);

    LAB_STATUS(viFindRsrc(manager, "ASRL?*INSTR", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
    /* count still held 1 from the find before, so the 0 must have been written by the failing
       call. */
    LAB_CHECK(count == 0);
    /* The unclosed parenthesis makes the expression itself bad, which is told apart from a good
       one that matches nothing. */
    LAB_STATUS(viFindRsrc(manager, "(VXI?*", &list, &count, desc), VI_ERROR_INV_EXPR);
}

static void ParsesNamesAndAliases(ViSession manager) {
    ViUInt16 type = 0;
    /* 99 is no expected answer, so the 0 checked below can only come from the call. */
    ViUInt16 number = 99;
    ViChar resourceClass[256];
    ViChar expanded[256];
    ViChar alias[256];
    LAB_STATUS(viParseRsrcEx(manager, "lab_dmm", &type, &number, resourceClass, expanded, alias), VI_SUCCESS);
    LAB_CHECK(type == VI_INTF_VXI && number == 0);
    LAB_CHECK(strcmp(resourceClass, "INSTR") == 0);
    LAB_CHECK(strcmp(expanded, "VXI0::8::INSTR") == 0);
    /* The alias was asked for in lower case and comes back in upper case, so the lookup ignores
       case and returns its own spelling. */
    LAB_CHECK(strcmp(alias, "LAB_DMM") == 0);
    LAB_STATUS(viParseRsrc(manager, "gpib-vxi0::24", &type, &number), VI_SUCCESS);
    LAB_CHECK(type == VI_INTF_GPIB_VXI);
    LAB_STATUS(viParseRsrc(manager, "NO_SUCH_ALIAS", &type, &number), VI_ERROR_RSRC_NFOUND);
}

static void OpensByAliasAndReadsTheAttributes(ViSession manager) {
    ViSession session = VI_NULL;
    unsigned char bytes[300];
    ViChar text[256];
    ViUInt16 manfId = 0;
    ViInt16 slot = -1;
    ViInt16 logicalAddress = -1;
    LAB_STATUS(viOpen(manager, "LAB_DMM", VI_NULL, VI_NULL, &session), VI_SUCCESS);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_MANF_ID, &manfId), VI_SUCCESS);
    LAB_CHECK(manfId == 0x0F1A);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_SLOT, &slot), VI_SUCCESS);
    LAB_CHECK(slot == 2);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_VXI_LA, &logicalAddress), VI_SUCCESS);
    LAB_CHECK(logicalAddress == 8);
    /* A 16-bit attribute fills two bytes of the buffer, no more. */
    memset(bytes, 0xA5, sizeof bytes);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_MODEL_CODE, bytes), VI_SUCCESS);
    LAB_CHECK(Touched(bytes, sizeof bytes) <= 2);
    /* The model code is 0x0108, stored low byte first on this host. Neither byte equals the guard,
       so Touched can see both. */
    LAB_CHECK(bytes[0] == 0x08 && bytes[1] == 0x01);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_MODEL_NAME, text), VI_SUCCESS);
    LAB_CHECK(strcmp(text, "DM-8 multimeter") == 0);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_MANF_NAME, text), VI_SUCCESS);
    LAB_CHECK(strcmp(text, "Tessaline Instruments") == 0);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_RSRC_NAME, text), VI_SUCCESS);
    LAB_CHECK(strcmp(text, "VXI0::8::INSTR") == 0);
    LAB_STATUS(viSetAttribute(session, VI_ATTR_MANF_ID, 1), VI_ERROR_ATTR_READONLY);
    /* The attribute exists here but does not take this value, a different refusal from the
       read-only one above and the unsupported one below. */
    LAB_STATUS(viSetAttribute(session, VI_ATTR_SRC_INCREMENT, 5), VI_ERROR_NSUP_ATTR_STATE);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_TERMCHAR, bytes), VI_ERROR_NSUP_ATTR);
    LAB_STATUS(viGetAttribute(manager, VI_ATTR_RSRC_MANF_NAME, text), VI_SUCCESS);
    LAB_CHECK(text[0] != '\0');
    LAB_STATUS(viClose(session), VI_SUCCESS);
}

void LabFind(ViSession manager) {
    FindsByPatternAndAttributes(manager);
    ParsesNamesAndAliases(manager);
    OpensByAliasAndReadsTheAttributes(manager);
}
