/* Resource managers, sessions and statuses, as a lab's program meets them:
 * opening an instrument in any case, refusals of an unknown one, closing, a
 * closed session's number that stays invalid, statuses described, and the
 * operations a register-based instrument does not have. */
#include <string.h>

#include "lab.h"

#define LAB_INSTRUMENT "VXI0::16::INSTR"

static void OpensAndCloses(ViSession manager) {
    ViSession session = VI_NULL;
    ViSession again = VI_NULL;
    ViUInt16 id = 0;
    LAB_STATUS(viOpen(manager, "vxi0::16::instr", VI_NULL, VI_NULL, &session), VI_SUCCESS);
    LAB_STATUS(viIn16(session, VI_A16_SPACE, 0x00, &id), VI_SUCCESS);
    LAB_CHECK(id == 0x0F1A);
    LAB_STATUS(viClose(session), VI_SUCCESS);
    /* The closed number stays invalid, and a new session has another. */
    LAB_STATUS(viIn16(session, VI_A16_SPACE, 0x00, &id), VI_ERROR_INV_OBJECT);
    LAB_STATUS(viClose(session), VI_ERROR_INV_OBJECT);
    LAB_STATUS(viOpen(manager, LAB_INSTRUMENT, VI_NULL, VI_NULL, &again), VI_SUCCESS);
    LAB_CHECK(again != session);
    LAB_STATUS(viIn16(session, VI_A16_SPACE, 0x00, &id), VI_ERROR_INV_OBJECT);
    LAB_STATUS(viClose(again), VI_SUCCESS);
    LAB_STATUS(viClose(VI_NULL), VI_WARN_NULL_OBJECT);
}

static void RefusesWhatIsNotThere(ViSession manager) {
    ViSession session = VI_NULL;
    LAB_STATUS(viOpen(manager, "VXI0::99::INSTR", VI_NULL, VI_NULL, &session), VI_ERROR_RSRC_NFOUND);
    LAB_CHECK(session == VI_NULL);
    LAB_STATUS(viOpen(0x7654321, LAB_INSTRUMENT, VI_NULL, VI_NULL, &session), VI_ERROR_INV_OBJECT);
}

/* The older name of viOpenDefaultRM opens a manager of its own, and closing
 * a manager closes the sessions opened from it. */
static void ClosingAManagerClosesItsSessions(void) {
    ViSession manager = VI_NULL;
    ViSession session = VI_NULL;
    ViUInt16 status = 0;
    LAB_STATUS(viGetDefaultRM(&manager), VI_SUCCESS);
    LAB_STATUS(viOpen(manager, LAB_INSTRUMENT, VI_NULL, VI_NULL, &session), VI_SUCCESS);
    LAB_STATUS(viClose(manager), VI_SUCCESS);
    LAB_STATUS(viIn16(session, VI_A16_SPACE, 0x06, &status), VI_ERROR_INV_OBJECT);
}

static void TimeOut(ViSession manager) {
    ViSession session = VI_NULL;
    ViUInt32 timeout = 0;
    LAB_STATUS(viOpen(manager, LAB_INSTRUMENT, VI_NULL, VI_NULL, &session), VI_SUCCESS);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    LAB_CHECK(timeout == 500);
    LAB_STATUS(viSetAttribute(session, VI_ATTR_TMO_VALUE, 1500), VI_SUCCESS);
    LAB_STATUS(viGetAttribute(session, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    LAB_CHECK(timeout == 1500);
    LAB_STATUS(viClose(session), VI_SUCCESS);
}

static void DescribesStatuses(ViSession manager) {
    ViChar text[256];
    LAB_STATUS(viStatusDesc(manager, VI_ERROR_INV_OBJECT, text), VI_SUCCESS);
    LAB_CHECK(strstr(text, "invalid") != NULL);
    LAB_STATUS(viStatusDesc(manager, VI_ERROR_NSUP_OPER, text), VI_SUCCESS);
    LAB_CHECK(text[0] != '\0');
    LAB_STATUS(viStatusDesc(manager, (ViStatus)0xBFFF7777L, text), VI_WARN_UNKNOWN_STATUS);
}

/* A register-based instrument has no message-based operations, and the
 * simulator does not simulate some others: each says so, and the trace
 * tells which. The variable-argument ones are called as the C convention
 * calls them, the others as the standard one does. */
static void RefusesWhatARegisterInstrumentHasNot(ViSession manager) {
    ViSession session = VI_NULL;
    ViUInt32 count = 0;
    ViBusAddress offset = 0;
    ViInt32 value = 0;
    ViByte buffer[16] = "*IDN?\n";
    LAB_STATUS(viOpen(manager, LAB_INSTRUMENT, VI_NULL, VI_NULL, &session), VI_SUCCESS);
    LAB_STATUS(viWrite(session, buffer, 6, &count), VI_ERROR_NSUP_OPER);
    LAB_STATUS(viRead(session, buffer, sizeof buffer, &count), VI_ERROR_NSUP_OPER);
    LAB_STATUS(viPrintf(session, "%s%d\n", "VOLT ", 5), VI_ERROR_NSUP_OPER);
    LAB_STATUS(viQueryf(session, "*IDN?\n", "%ld", &value), VI_ERROR_NSUP_OPER);
    LAB_STATUS(viClear(session), VI_ERROR_NSUP_OPER);
    LAB_STATUS(viMemAlloc(session, 256, &offset), VI_ERROR_NSUP_OPER);
    LAB_STATUS(viGpibSendIFC(session), VI_ERROR_NSUP_OPER);
    LAB_CHECK(LabTraced("\"op\": \"viMemAlloc\"", "\"error\": \"not simulated\"", LAB_INSTRUMENT, NULL));
    LAB_CHECK(LabTraced("\"op\": \"viPrintf\"", "\"error\": \"not message-based\"", NULL));
    LAB_STATUS(viClose(session), VI_SUCCESS);
    /* A closed session is an invalid object before anything else. */
    LAB_STATUS(viMemAlloc(session, 256, &offset), VI_ERROR_INV_OBJECT);
    LAB_STATUS(viPrintf(session, "%d\n", 1), VI_ERROR_INV_OBJECT);
}

void LabSessions(ViSession manager) {
    OpensAndCloses(manager);
    RefusesWhatIsNotThere(manager);
    ClosingAManagerClosesItsSessions();
    TimeOut(manager);
    DescribesStatuses(manager);
    RefusesWhatARegisterInstrumentHasNot(manager);
}
