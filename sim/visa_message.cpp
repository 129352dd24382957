// The message-based operations: basic and formatted I/O, buffers, the
// status byte, clear and trigger. Every instrument the simulator plays is
// register-based, so on each of its sessions (and on the resource manager's)
// they answer VI_ERROR_NSUP_OPER, as the standard says for an operation the
// resource does not support, and leave a trace line; a session that is not
// open is VI_ERROR_INV_OBJECT. The variable-argument forms hand their list to
// the work of the va_list form, so that a message-based instrument is served in
// one place.

#include <stdarg.h>

#include "sim/simulator.h"
#include "visa/visa.h"

namespace {

// The one door of every message-based operation on a session.
ViStatus MessageOperation(ViObject vi, const char* op) {
    return SimNotMessageBased(vi, op);
}

// The formatted operations, shared by each one's variable-argument form and
// its va_list form; `op` is the name the caller used, for the trace.
ViStatus FormattedWrite(ViSession vi, ViConstString /*writeFmt*/, va_list /*params*/, const char* op) {
    return MessageOperation(vi, op);
}

ViStatus FormattedRead(ViSession vi, ViConstString /*readFmt*/, va_list /*params*/, const char* op) {
    return MessageOperation(vi, op);
}

ViStatus FormattedQuery(ViSession vi, ViConstString /*writeFmt*/, ViConstString /*readFmt*/, va_list /*params*/,
                        const char* op) {
    return MessageOperation(vi, op);
}

// Formatting into, and reading from, the caller's buffer: not simulated yet.
ViStatus BufferPrint(ViSession vi, ViPBuf /*buf*/, ViConstString /*writeFmt*/, va_list /*params*/, const char* op) {
    return SimNotSimulated(vi, op);
}

ViStatus BufferScan(ViSession vi, ViConstBuf /*buf*/, ViConstString /*readFmt*/, va_list /*params*/,
                    const char* op) {
    return SimNotSimulated(vi, op);
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viRead(ViSession vi, ViPBuf /*buf*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    return MessageOperation(vi, "viRead");
}

ViStatus _VI_FUNC viWrite(ViSession vi, ViConstBuf /*buf*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    return MessageOperation(vi, "viWrite");
}

ViStatus _VI_FUNC viReadToFile(ViSession vi, ViConstString /*filename*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    return MessageOperation(vi, "viReadToFile");
}

ViStatus _VI_FUNC viWriteFromFile(ViSession vi, ViConstString /*filename*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    return MessageOperation(vi, "viWriteFromFile");
}

ViStatus _VI_FUNC viAssertTrigger(ViSession vi, ViUInt16 /*protocol*/) {
    return MessageOperation(vi, "viAssertTrigger");
}

ViStatus _VI_FUNC viReadSTB(ViSession vi, ViPUInt16 /*status*/) {
    return MessageOperation(vi, "viReadSTB");
}

ViStatus _VI_FUNC viClear(ViSession vi) {
    return MessageOperation(vi, "viClear");
}

ViStatus _VI_FUNC viSetBuf(ViSession vi, ViUInt16 /*mask*/, ViUInt32 /*size*/) {
    return MessageOperation(vi, "viSetBuf");
}

ViStatus _VI_FUNC viFlush(ViSession vi, ViUInt16 /*mask*/) {
    return MessageOperation(vi, "viFlush");
}

ViStatus _VI_FUNC viBufWrite(ViSession vi, ViConstBuf /*buf*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    return MessageOperation(vi, "viBufWrite");
}

ViStatus _VI_FUNC viBufRead(ViSession vi, ViPBuf /*buf*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    return MessageOperation(vi, "viBufRead");
}

ViStatus _VI_FUNCC viPrintf(ViSession vi, ViConstString writeFmt, ...) {
    va_list params;
    va_start(params, writeFmt);
    const ViStatus status = FormattedWrite(vi, writeFmt, params, "viPrintf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVPrintf(ViSession vi, ViConstString writeFmt, ViVAList params) {
    return FormattedWrite(vi, writeFmt, params, "viVPrintf");
}

ViStatus _VI_FUNCC viScanf(ViSession vi, ViConstString readFmt, ...) {
    va_list params;
    va_start(params, readFmt);
    const ViStatus status = FormattedRead(vi, readFmt, params, "viScanf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVScanf(ViSession vi, ViConstString readFmt, ViVAList params) {
    return FormattedRead(vi, readFmt, params, "viVScanf");
}

ViStatus _VI_FUNCC viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...) {
    va_list params;
    va_start(params, readFmt);
    const ViStatus status = FormattedQuery(vi, writeFmt, readFmt, params, "viQueryf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ViVAList params) {
    return FormattedQuery(vi, writeFmt, readFmt, params, "viVQueryf");
}

ViStatus _VI_FUNCC viSPrintf(ViSession vi, ViPBuf buf, ViConstString writeFmt, ...) {
    va_list params;
    va_start(params, writeFmt);
    const ViStatus status = BufferPrint(vi, buf, writeFmt, params, "viSPrintf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVSPrintf(ViSession vi, ViPBuf buf, ViConstString writeFmt, ViVAList params) {
    return BufferPrint(vi, buf, writeFmt, params, "viVSPrintf");
}

ViStatus _VI_FUNCC viSScanf(ViSession vi, ViConstBuf buf, ViConstString readFmt, ...) {
    va_list params;
    va_start(params, readFmt);
    const ViStatus status = BufferScan(vi, buf, readFmt, params, "viSScanf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVSScanf(ViSession vi, ViConstBuf buf, ViConstString readFmt, ViVAList params) {
    return BufferScan(vi, buf, readFmt, params, "viVSScanf");
}

}  // extern "C"
