/* Message-based instruments in the same file as register-based ones: a GPIB
 * multimeter and a LAN scope, talked to as a lab's program talks to them
 * (queries, properties, the error queue, streamed readings, a late reply,
 * the termination character, binary blocks, the status byte, a service
 * request, comma arrays), and the VXI module beside them. */
#include <string.h>
#include <windows.h>

#include "lab.h"

/* This is the GPIB multimeter, not the alias "LAB_DMM" in quotes that the find and lock checks
   open, which stands for VXI0::8::INSTR. */
#define LAB_DMM "GPIB0::22::INSTR"
#define LAB_SCOPE "TCPIP0::192.168.1.40::inst0::INSTR"
#define LAB_VXI "VXI0::16::INSTR"

/* A failed open is checked here but not reported to the caller, which goes on with whatever the
   handle holds. The caller closes the session. */
static ViSession Open(ViSession manager, const char* name) {
    ViSession session = VI_NULL;
    LAB_STATUS(viOpen(manager, name, VI_NULL, VI_NULL, &session), VI_SUCCESS);
    return session;
}

static void Queries(ViSession dmm) {
    char reply[256] = "";
    ViUInt32 count = 0;
    /* %t reads to the end of the message, so the newline stays in the reply and in the expected
       text. */
    LAB_STATUS(viQueryf(dmm, "*IDN?\n", "%t", reply), VI_SUCCESS);
    LAB_CHECK(strcmp(reply, "VISASIM,DMM-7,0001,1.0\n") == 0);
    /* The same through viWrite and viRead, in any case and with blanks. */
    LAB_STATUS(viWrite(dmm, (ViConstBuf) "  *idn? \n", 9, &count), VI_SUCCESS);
    /* Two blanks, five characters of command, a blank and the newline make 9. */
    LAB_CHECK(count == 9);
    /* viRead adds no terminator. Clearing the buffer and reading at most one byte less than its
       size keeps the reply a valid string for strcmp. */
    memset(reply, 0, sizeof reply);
    LAB_STATUS(viRead(dmm, (ViPBuf)reply, sizeof reply - 1, &count), VI_SUCCESS);
    LAB_CHECK(count == 23 && strcmp(reply, "VISASIM,DMM-7,0001,1.0\n") == 0);
}

static void PropertiesWithLimitsAndReset(ViSession dmm) {
    double volts = 0;
    char range[32] = "";
    LAB_STATUS(viPrintf(dmm, "VOLT %g\n", 3.25), VI_SUCCESS);
    LAB_STATUS(viQueryf(dmm, "VOLT?\n", "%lf", &volts), VI_SUCCESS);
    /* 3.25 has an exact binary form, so comparing with == is sound after the trip through text. */
    LAB_CHECK(volts == 3.25);
    /* Out of range: refused, the value kept, the range error queued. */
    LAB_STATUS(viPrintf(dmm, "VOLT 12\n"), VI_SUCCESS);
    /* The write of 12 succeeded because its status covers the transfer alone. Only a query shows
       that the instrument refused the value. */
    LAB_STATUS(viQueryf(dmm, "VOLT?\n", "%lf", &volts), VI_SUCCESS);
    LAB_CHECK(volts == 3.25);
    LAB_STATUS(viPrintf(dmm, "RANG low\n"), VI_SUCCESS);
    /* %31s leaves room for the terminator in the 32 bytes and stops at white space, so this reply
       is compared without its newline. */
    LAB_STATUS(viQueryf(dmm, "RANG?\n", "%31s", range), VI_SUCCESS);
    LAB_CHECK(strcmp(range, "LOW") == 0);
    /* Besides restoring 5.0 and AUTO, the reset drops the range error queued by VOLT 12.
       ErrorQueue runs next and counts on starting with an empty queue. */
    LAB_STATUS(viPrintf(dmm, "*RST\n"), VI_SUCCESS);
    LAB_STATUS(viQueryf(dmm, "VOLT?\n", "%lf", &volts), VI_SUCCESS);
    LAB_CHECK(volts == 5.0);
    LAB_STATUS(viQueryf(dmm, "RANG?\n", "%31s", range), VI_SUCCESS);
    LAB_CHECK(strcmp(range, "AUTO") == 0);
}

static void ErrorQueue(ViSession dmm) {
    ViInt32 code = 1;
    char text[64] = "";
    /* The queue holds two: the third error is lost, the oldest kept. */
    LAB_STATUS(viPrintf(dmm, "BOGUS\n"), VI_SUCCESS);
    LAB_STATUS(viPrintf(dmm, "VOLT -1\n"), VI_SUCCESS);
    LAB_STATUS(viPrintf(dmm, "BOGUS AGAIN\n"), VI_SUCCESS);
    /* The format takes the number, the comma, then the rest of the line with its quotes. Each
       query removes the entry it returns, so the three queries give -100, -222 and then 0 for an
       empty queue. */
    LAB_STATUS(viQueryf(dmm, "SYST:ERR?\n", "%ld,%63[^\n]", &code, text), VI_SUCCESS);
    LAB_CHECK(code == -100 && strcmp(text, "\"Command error\"") == 0);
    LAB_STATUS(viQueryf(dmm, "SYST:ERR?\n", "%ld,%63[^\n]", &code, text), VI_SUCCESS);
    LAB_CHECK(code == -222 && strcmp(text, "\"Data out of range\"") == 0);
    LAB_STATUS(viQueryf(dmm, "SYST:ERR?\n", "%ld,%63[^\n]", &code, text), VI_SUCCESS);
    LAB_CHECK(code == 0 && strcmp(text, "\"No error\"") == 0);
    /* A reset empties the queue too. */
    LAB_STATUS(viPrintf(dmm, "BOGUS\n*RST\n"), VI_SUCCESS);
    /* The one write above carried two commands split by a newline. The error of the first is gone
       because the reset ran after it. */
    LAB_STATUS(viQueryf(dmm, "SYST:ERR?\n", "%ld,%63[^\n]", &code, text), VI_SUCCESS);
    LAB_CHECK(code == 0);
}

/* The multimeter streams readings: a read with nothing asked gets the next
 * one, and the last one again once they are spent. */
static void ReadWithoutAQuery(ViSession dmm) {
    double first = 0;
    double second = 0;
    double again = 0;
    /* No reply may be pending here, or this read would take it in place of the first streamed
       reading. */
    LAB_STATUS(viScanf(dmm, "%lf", &first), VI_SUCCESS);
    LAB_STATUS(viScanf(dmm, "%lf", &second), VI_SUCCESS);
    LAB_STATUS(viScanf(dmm, "%lf", &again), VI_SUCCESS);
    LAB_CHECK(first == 1.25 && second == 1.5 && again == 1.5);
}

static void LateReplyAfterATimeout(ViSession scope) {
    char reply[64] = "";
    ViUInt32 count = 0;
    /* 100 ms is shorter than the scope takes to answer this query, so the first read has to give
       up before the reply is ready. */
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TMO_VALUE, 100), VI_SUCCESS);
    LAB_STATUS(viPrintf(scope, "MEAS:FREQ?\n"), VI_SUCCESS);
    LAB_STATUS(viRead(scope, (ViPBuf)reply, sizeof reply, &count), VI_ERROR_TMO);
    LAB_CHECK(count == 0);
    /* The reply stays, and a read that waits long enough gets it. */
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TMO_VALUE, 2000), VI_SUCCESS);
    LAB_STATUS(viRead(scope, (ViPBuf)reply, sizeof reply - 1, &count), VI_SUCCESS);
    reply[count] = '\0';
    LAB_CHECK(strcmp(reply, "1.000E+03\n") == 0);
    /* Nothing queued, nothing pending: a time-out. */
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    LAB_STATUS(viRead(scope, (ViPBuf)reply, sizeof reply, &count), VI_ERROR_TMO);
    /* The later checks use this same session, so the short time-out must not stay on it. */
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TMO_VALUE, 500), VI_SUCCESS);
}

static void TerminationCharacterAndCount(ViSession scope) {
    char reply[64] = "";
    ViUInt32 count = 0;
    /* The reply is "8,1,2,1000\n", 11 bytes, taken in three reads of 2, 3 and 6 that each end for
       a different reason: the termination character, the count, and the end of the message. */
    LAB_STATUS(viPrintf(scope, "WFM:PRE?\n"), VI_SUCCESS);
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TERMCHAR, ','), VI_SUCCESS);
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    LAB_STATUS(viRead(scope, (ViPBuf)reply, sizeof reply, &count), VI_SUCCESS_TERM_CHAR);
    LAB_CHECK(count == 2 && memcmp(reply, "8,", 2) == 0);
    /* Left enabled, the comma would end the next read after "1," and the count would never be
       reached. */
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TERMCHAR_EN, VI_FALSE), VI_SUCCESS);
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TERMCHAR, '\n'), VI_SUCCESS);
    LAB_STATUS(viRead(scope, (ViPBuf)reply, 3, &count), VI_SUCCESS_MAX_CNT);
    LAB_CHECK(count == 3 && memcmp(reply, "1,2", 3) == 0);
    LAB_STATUS(viRead(scope, (ViPBuf)reply, sizeof reply, &count), VI_SUCCESS);
    LAB_CHECK(count == 6 && memcmp(reply, ",1000\n", 6) == 0);
}

static void BinaryBlock(ViSession scope) {
    /* After '#', the digit 1 says that one length digit follows, and 8 is the number of data
       bytes. With the newline that makes 12 bytes on the wire. */
    static const unsigned char kWire[] = {'#', '1', '8', 0, 1, 0, 2, 0xFF, 0xFF, 1, 0, '\n'};
    unsigned char raw[32];
    ViUInt32 count = 0;
    ViUInt16 words[8] = {0};
    /* On the way in this is the room in words, and on the way out the number read: 8 becomes 4. */
    ViInt32 wordCount = 8;
    LAB_STATUS(viWrite(scope, (ViConstBuf) "CURV?\n", 6, &count), VI_SUCCESS);
    LAB_STATUS(viRead(scope, raw, sizeof raw, &count), VI_SUCCESS);
    LAB_CHECK(count == sizeof kWire && memcmp(raw, kWire, sizeof kWire) == 0);
    LAB_STATUS(viQueryf(scope, "CURV?\n", "%#hb", &wordCount, words), VI_SUCCESS);
    /* The words travel high byte first: 0, 1 gives 1, and the last pair 1, 0 gives 256. */
    LAB_CHECK(wordCount == 4 && words[0] == 1 && words[1] == 2 && words[2] == 0xFFFF && words[3] == 256);
}

/* Each session has its own replies: the other one's read does not see them. */
static void TwoSessionsOwnBuffers(ViSession manager, ViSession scope) {
    ViSession other = Open(manager, LAB_SCOPE);
    char reply[64] = "";
    ViUInt32 count = 0;
    LAB_STATUS(viSetAttribute(other, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    LAB_STATUS(viPrintf(scope, "*IDN?\n"), VI_SUCCESS);
    LAB_STATUS(viRead(other, (ViPBuf)reply, sizeof reply, &count), VI_ERROR_TMO);
    /* The reply is still whole for the session that asked, so the other session's failed read took
       nothing from it. */
    LAB_STATUS(viScanf(scope, "%t", reply), VI_SUCCESS);
    LAB_CHECK(strcmp(reply, "VISASIM,SCOPE-4,0002,2.1\n") == 0);
    LAB_STATUS(viClose(other), VI_SUCCESS);
}

static void ClearAndStatusByte(ViSession dmm, ViSession scope) {
    ViUInt16 status = 0xFF;
    ViUInt32 waiting = 0;
    char reply[64] = "";
    ViUInt32 count = 0;
    LAB_STATUS(viReadSTB(scope, &status), VI_SUCCESS);
    /* This holds only if the checks before it left no reply unread and no request pending on the
       scope. */
    LAB_CHECK(status == 0);
    LAB_STATUS(viPrintf(scope, "*IDN?\n"), VI_SUCCESS);
    LAB_STATUS(viReadSTB(scope, &status), VI_SUCCESS);
    /* Bit 4 is set while a reply waits to be read. */
    LAB_CHECK(status == 0x10);
    LAB_STATUS(viGetAttribute(scope, VI_ATTR_ASRL_AVAIL_NUM, &waiting), VI_SUCCESS);
    /* The identification reply is 25 bytes long, its newline included. None of it has been read
       yet, so all of it counts as waiting. */
    LAB_CHECK(waiting == 25);
    LAB_STATUS(viClear(scope), VI_SUCCESS);
    LAB_STATUS(viGetAttribute(scope, VI_ATTR_ASRL_AVAIL_NUM, &waiting), VI_SUCCESS);
    LAB_CHECK(waiting == 0);
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    /* The cleared reply must really be gone, so a read finds nothing and times out. */
    LAB_STATUS(viRead(scope, (ViPBuf)reply, sizeof reply, &count), VI_ERROR_TMO);
    LAB_STATUS(viSetAttribute(scope, VI_ATTR_TMO_VALUE, 500), VI_SUCCESS);
    /* Bit 2 while the error queue holds an entry. */
    LAB_STATUS(viPrintf(dmm, "BOGUS\n"), VI_SUCCESS);
    LAB_STATUS(viReadSTB(dmm, &status), VI_SUCCESS);
    LAB_CHECK((status & 0x04) != 0);
    LAB_STATUS(viPrintf(dmm, "*CLS\n*RST\n"), VI_SUCCESS);
    LAB_STATUS(viReadSTB(dmm, &status), VI_SUCCESS);
    LAB_CHECK((status & 0x04) == 0);
    /* The trigger runs the scope's *TRG. */
    LAB_STATUS(viAssertTrigger(scope, VI_TRIG_PROT_DEFAULT), VI_SUCCESS);
    LAB_STATUS(viScanf(scope, "%t", reply), VI_SUCCESS);
    LAB_CHECK(strcmp(reply, "TRIGGERED\n") == 0);
}

static void ServiceRequest(ViSession scope) {
    ViUInt16 status = 0;
    ViEventType type = 0;
    ViEvent context = VI_NULL;
    ViEventType contextType = 0;
    /* The queue is enabled before the command is sent, so that the request has somewhere to go
       when it arrives. */
    LAB_STATUS(viEnableEvent(scope, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_NULL), VI_SUCCESS);
    LAB_STATUS(viPrintf(scope, "*OPC\n"), VI_SUCCESS);
    LAB_STATUS(viReadSTB(scope, &status), VI_SUCCESS);
    /* Bit 6 marks the service request. It must still be clear, as this read comes well inside the
       delay. */
    LAB_CHECK((status & 0x40) == 0);
    /* The request comes 50 ms after the command, through the queue. */
    LAB_STATUS(viWaitOnEvent(scope, VI_EVENT_SERVICE_REQ, 2000, &type, &context), VI_SUCCESS);
    LAB_CHECK(type == VI_EVENT_SERVICE_REQ);
    LAB_STATUS(viGetAttribute(context, VI_ATTR_EVENT_TYPE, &contextType), VI_SUCCESS);
    LAB_CHECK(contextType == VI_EVENT_SERVICE_REQ);
    /* The event context is an object of its own, with attributes, and the program that received it
       must close it. */
    LAB_STATUS(viClose(context), VI_SUCCESS);
    LAB_STATUS(viReadSTB(scope, &status), VI_SUCCESS);
    /* Taking the event from the queue leaves bit 6 set; only a read of the status byte clears it. */
    LAB_CHECK((status & 0x40) != 0);
    /* Reading the status byte cleared it. */
    LAB_STATUS(viReadSTB(scope, &status), VI_SUCCESS);
    LAB_CHECK((status & 0x40) == 0);
    LAB_STATUS(viDisableEvent(scope, VI_EVENT_SERVICE_REQ, VI_QUEUE), VI_SUCCESS);
    /* Without the queue, the status byte alone shows it. */
    LAB_STATUS(viPrintf(scope, "*OPC\n"), VI_SUCCESS);
    /* 100 ms is twice the delay of the request, so it has arrived by the time the status byte is
       read. */
    Sleep(100);
    LAB_STATUS(viReadSTB(scope, &status), VI_SUCCESS);
    LAB_CHECK((status & 0x40) != 0);
    LAB_CHECK(LabTraced("\"event\": \"service request\"", NULL));
}

static void CommaArrays(ViSession dmm) {
    double values[8] = {0};
    ViInt32 count = 8;
    int sent[3] = {4, -5, 6};
    char list[32] = "";
    /* The # takes the room in the array from count and puts the number of values read back there:
       8 becomes 3. */
    LAB_STATUS(viQueryf(dmm, "DATA?\n", "%,#lf", &count, values), VI_SUCCESS);
    LAB_CHECK(count == 3 && values[0] == 1.5 && values[1] == 2.5 && values[2] == -3);
    /* The 3 after the comma is the number of array elements to send, not a field width, so the
       command goes out as "LIST 4,-5,6". */
    LAB_STATUS(viPrintf(dmm, "LIST %,3d\n", sent), VI_SUCCESS);
    LAB_STATUS(viQueryf(dmm, "LIST?\n", "%t", list), VI_SUCCESS);
    LAB_CHECK(strcmp(list, "4,-5,6\n") == 0);
}

static void AttributesAndTheRackBeside(ViSession manager, ViSession dmm, ViSession scope) {
    ViUInt16 value = 0;
    char text[256] = "";
    ViSession vxi = Open(manager, LAB_VXI);
    ViUInt16 id = 0;
    ViAddr mapped = VI_NULL;
    ViFindList list = VI_NULL;
    ViUInt32 found = 0;
    LAB_STATUS(viGetAttribute(dmm, VI_ATTR_INTF_TYPE, &value), VI_SUCCESS);
    LAB_CHECK(value == VI_INTF_GPIB);
    LAB_STATUS(viGetAttribute(dmm, VI_ATTR_GPIB_PRIMARY_ADDR, &value), VI_SUCCESS);
    LAB_CHECK(value == 22);
    LAB_STATUS(viGetAttribute(dmm, VI_ATTR_MODEL_NAME, text), VI_SUCCESS);
    LAB_CHECK(strcmp(text, "DMM-7 multimeter") == 0);
    LAB_STATUS(viGetAttribute(scope, VI_ATTR_TCPIP_HOSTNAME, text), VI_SUCCESS);
    LAB_CHECK(strcmp(text, "192.168.1.40") == 0);
    LAB_STATUS(viGetAttribute(scope, VI_ATTR_TCPIP_DEVICE_NAME, text), VI_SUCCESS);
    LAB_CHECK(strcmp(text, "inst0") == 0);
    /* The scope is reached over the LAN, so it has no GPIB address to report. */
    LAB_STATUS(viGetAttribute(scope, VI_ATTR_GPIB_PRIMARY_ADDR, &value), VI_ERROR_NSUP_ATTR);
    /* A message-based instrument has no registers. */
    LAB_STATUS(viIn16(dmm, VI_A16_SPACE, 0x00, &id), VI_ERROR_NSUP_OPER);
    LAB_STATUS(viMapAddress(dmm, VI_A16_SPACE, 0, 2, VI_FALSE, VI_NULL, &mapped), VI_ERROR_NSUP_OPER);
    LAB_CHECK(LabTraced("\"resource\": \"GPIB0::22::INSTR\"", "\"error\": \"not register-based\"", NULL));
    /* A find takes the message-based attributes too. */
    LAB_STATUS(viFindRsrc(manager, "?*{VI_ATTR_GPIB_PRIMARY_ADDR==22}", &list, &found, text), VI_SUCCESS);
    LAB_CHECK(found == 1 && strcmp(text, "GPIB0::22::INSTR") == 0);
    LAB_STATUS(viClose(list), VI_SUCCESS);
    /* 10 is the newline, the termination character this find expects together with the
       end-of-message setting. */
    LAB_STATUS(viFindRsrc(manager, "TCPIP?*{VI_ATTR_TERMCHAR==10 && VI_ATTR_SEND_END_EN==1}", &list, &found, text),
               VI_SUCCESS);
    LAB_CHECK(found == 1 && strcmp(text, "TCPIP0::192.168.1.40::inst0::INSTR") == 0);
    LAB_STATUS(viClose(list), VI_SUCCESS);
    /* The register-based module works beside them, and has no message I/O. */
    LAB_STATUS(viIn16(vxi, VI_A16_SPACE, 0x00, &id), VI_SUCCESS);
    LAB_CHECK(id == 0x0F1A);
    LAB_STATUS(viPrintf(vxi, "*IDN?\n"), VI_ERROR_NSUP_OPER);
    LAB_STATUS(viGetAttribute(vxi, VI_ATTR_TERMCHAR, &value), VI_ERROR_NSUP_ATTR);
    LAB_STATUS(viClose(vxi), VI_SUCCESS);
}

/* The checks share these two sessions and run in a set order: each leaves its replies read and its
   time-outs restored for the next. */
void LabMessage(ViSession manager) {
    ViSession dmm = Open(manager, LAB_DMM);
    ViSession scope = Open(manager, LAB_SCOPE);
    Queries(dmm);
    PropertiesWithLimitsAndReset(dmm);
    ErrorQueue(dmm);
    ReadWithoutAQuery(dmm);
    LateReplyAfterATimeout(scope);
    TerminationCharacterAndCount(scope);
    BinaryBlock(scope);
    TwoSessionsOwnBuffers(manager, scope);
    ClearAndStatusByte(dmm, scope);
    ServiceRequest(scope);
    CommaArrays(dmm);
    AttributesAndTheRackBeside(manager, dmm, scope);
    /* The trace holds the newline in its escaped form, so the text looked for has a backslash and
       an n. */
    LAB_CHECK(LabTraced("\"op\": \"viQueryf\"", "*IDN?\\n", NULL));
    /* A time-out's read is traced with its status; a block's bytes escaped. */
    LAB_CHECK(LabTraced("\"op\": \"viRead\"", "\"count\": 0", "\"status\": \"0xBFFF0015\"", NULL));
    LAB_CHECK(LabTraced("\"op\": \"viRead\"", "\"bytes\": \"#18\\u0000\\u0001", "\"count\": 12", NULL));
    LAB_STATUS(viClose(scope), VI_SUCCESS);
    LAB_STATUS(viClose(dmm), VI_SUCCESS);
}
