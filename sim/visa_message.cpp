// The message-based operations: basic and formatted I/O, buffers, the
// status byte, clear and trigger. A message-based session (GPIB, TCPIP, USB
// or ASRL) is served by its FormattedSession; on a register-based session,
// and on the resource manager's, they answer VI_ERROR_NSUP_OPER, as the
// standard says for an operation the resource does not support, and leave a
// trace line; a session that is not open is VI_ERROR_INV_OBJECT. Each
// operation on a message-based session leaves one trace line: the bytes it
// wrote or read and its status. The variable-argument forms hand their list
// to the work of the va_list form, so that each is served in one place.

#include <stdarg.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sim/formatted_input.h"
#include "sim/event_sessions.h"
#include "sim/formatted_output.h"
#include "sim/simulator.h"
#include "visa/visa.h"

namespace {

// An open message-based session, held while an operation runs on it.
struct MessageTarget {
    std::shared_ptr<SimSession> object;
    FormattedSession* io = nullptr;
    // Where the bytes for the trace go; null when the trace is off.
    std::string* traced = nullptr;
    std::string bytes;

    uint32_t timeoutMs() const { return object->timeoutMs.load(std::memory_order_relaxed); }
};

// The one door of every message-based operation on a session: VI_SUCCESS
// with `target` filled for a message-based one, else the refusal.
ViStatus MessageOperation(ViObject vi, const char* op, MessageTarget& target) {
    target.object = SimSessionOf(vi);
    if (target.object == nullptr || target.object->kind != SimObjectKind::Instrument ||
        target.object->message == nullptr) {
        return SimNotMessageBased(vi, op);
    }
    target.io = target.object->message.get();
    target.traced = SimTraceOn() ? &target.bytes : nullptr;
    return VI_SUCCESS;
}

ViStatus Traced(MessageTarget& target, const char* op, ViStatus status, bool withBytes = true) {
    if (target.traced != nullptr) {
        SimTraceMessage(*target.object->instrument, op, withBytes ? target.traced : nullptr, status);
    }
    return status;
}

// After an operation that may have sent commands: a service request they
// asserted is raised as an event when it comes due.
ViStatus Sent(MessageTarget& target, ViStatus status) {
    SimEventsScheduleServiceRequests(*target.object->instrument);
    return status;
}

void SetCount(ViPUInt32 count, size_t value) {
    if (count != nullptr) {
        *count = static_cast<ViUInt32>(value);
    }
}

// The formatted operations, shared by each one's variable-argument form and
// its va_list form; `op` is the name the caller used, for the trace.
ViStatus FormattedWrite(ViSession vi, ViConstString writeFmt, va_list* params, const char* op) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, op, target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    return Traced(target, op, Sent(target, target.io->Printf(writeFmt, params, target.traced)));
}

ViStatus FormattedRead(ViSession vi, ViConstString readFmt, va_list* params, const char* op) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, op, target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    return Traced(target, op, target.io->Scanf(readFmt, params, target.timeoutMs(), target.traced));
}

ViStatus FormattedQuery(ViSession vi, ViConstString writeFmt, ViConstString readFmt, va_list* params,
                        const char* op) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, op, target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    return Traced(target, op,
                  Sent(target, target.io->Queryf(writeFmt, readFmt, params, target.timeoutMs(), target.traced)));
}

// Formatting into, and reading from, the caller's buffer: the session's own
// I/O is not touched, but the session must be open and message-based.
ViStatus BufferPrint(ViSession vi, ViPBuf buf, ViConstString writeFmt, va_list* params, const char* op) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, op, target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    if (buf == nullptr || writeFmt == nullptr) {
        return Traced(target, op, VI_ERROR_USER_BUF, false);
    }
    FormattedMessage message;
    const ViStatus status = FormatOutput(writeFmt, params, message);
    if (status == VI_SUCCESS) {
        std::memcpy(buf, message.bytes.data(), message.bytes.size());
        buf[message.bytes.size()] = '\0';
        if (target.traced != nullptr) {
            *target.traced = message.bytes;
        }
    }
    return Traced(target, op, status, status == VI_SUCCESS);
}

// A caller's string, up to its terminator, as the message a scan reads.
class StringSource : public FormattedSource {
public:
    explicit StringSource(const char* text) : at_(text) {}
    int Peek() override { return *at_ == '\0' ? -1 : static_cast<unsigned char>(*at_); }
    void Take() override { ++at_; }
    ViStatus Failure() const override { return VI_SUCCESS; }

private:
    const char* at_;
};

ViStatus BufferScan(ViSession vi, ViConstBuf buf, ViConstString readFmt, va_list* params, const char* op) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, op, target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    if (buf == nullptr || readFmt == nullptr) {
        return Traced(target, op, VI_ERROR_USER_BUF, false);
    }
    const char* text = reinterpret_cast<const char*>(buf);
    StringSource source(text);
    const ViStatus status = ScanInput(source, readFmt,
                                      static_cast<char>(target.io->terminationCharacter.load()), params);
    if (target.traced != nullptr) {
        *target.traced = text;
    }
    return Traced(target, op, status);
}

}  // namespace

extern "C" {

ViStatus _VI_FUNC viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viRead", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    size_t read = 0;
    const ViStatus status =
        target.io->Read(reinterpret_cast<char*>(buf), cnt, target.timeoutMs(), read, target.traced);
    SetCount(retCnt, read);
    return Traced(target, "viRead", status);
}

ViStatus _VI_FUNC viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viWrite", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    size_t written = 0;
    const ViStatus status = target.io->Write(reinterpret_cast<const char*>(buf), cnt, written, target.traced);
    SetCount(retCnt, written);
    return Traced(target, "viWrite", Sent(target, status));
}

// Reading into and writing from a file on the caller's behalf is not
// simulated: a test reads and writes its own files.
ViStatus _VI_FUNC viReadToFile(ViSession vi, ViConstString /*filename*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viReadToFile", target);
    return refused != VI_SUCCESS ? refused : SimNotSimulated(vi, "viReadToFile");
}

ViStatus _VI_FUNC viWriteFromFile(ViSession vi, ViConstString /*filename*/, ViUInt32 /*cnt*/, ViPUInt32 /*retCnt*/) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viWriteFromFile", target);
    return refused != VI_SUCCESS ? refused : SimNotSimulated(vi, "viWriteFromFile");
}

// The trigger of a message-based instrument is its "*TRG" command, as a
// GPIB group execute trigger and a USBTMC trigger run it; an instrument
// without that dialogue takes the trigger and does nothing.
ViStatus _VI_FUNC viAssertTrigger(ViSession vi, ViUInt16 protocol) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viAssertTrigger", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    if (protocol != VI_TRIG_PROT_DEFAULT) {
        return Traced(target, "viAssertTrigger", VI_ERROR_INV_PROT, false);
    }
    target.io->Trigger();
    return Traced(target, "viAssertTrigger", Sent(target, VI_SUCCESS), false);
}

ViStatus _VI_FUNC viReadSTB(ViSession vi, ViPUInt16 status) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viReadSTB", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    if (status == nullptr) {
        return Traced(target, "viReadSTB", VI_ERROR_USER_BUF, false);
    }
    *status = target.io->ReadStatusByte();
    if (target.traced != nullptr) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(*status));
        *target.traced = text;
    }
    return Traced(target, "viReadSTB", VI_SUCCESS);
}

ViStatus _VI_FUNC viClear(ViSession vi) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viClear", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    target.io->Clear();
    return Traced(target, "viClear", VI_SUCCESS, false);
}

ViStatus _VI_FUNC viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viSetBuf", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    return Traced(target, "viSetBuf", target.io->SetBuf(mask, size), false);
}

ViStatus _VI_FUNC viFlush(ViSession vi, ViUInt16 mask) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viFlush", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    return Traced(target, "viFlush", Sent(target, target.io->Flush(mask, target.timeoutMs(), target.traced)));
}

ViStatus _VI_FUNC viBufWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viBufWrite", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    size_t written = 0;
    const ViStatus status = target.io->BufWrite(reinterpret_cast<const char*>(buf), cnt, written, target.traced);
    SetCount(retCnt, written);
    return Traced(target, "viBufWrite", Sent(target, status));
}

ViStatus _VI_FUNC viBufRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
    MessageTarget target;
    const ViStatus refused = MessageOperation(vi, "viBufRead", target);
    if (refused != VI_SUCCESS) {
        return refused;
    }
    size_t read = 0;
    const ViStatus status =
        target.io->BufRead(reinterpret_cast<char*>(buf), cnt, target.timeoutMs(), read, target.traced);
    SetCount(retCnt, read);
    return Traced(target, "viBufRead", status);
}

ViStatus _VI_FUNCC viPrintf(ViSession vi, ViConstString writeFmt, ...) {
    va_list params;
    va_start(params, writeFmt);
    const ViStatus status = FormattedWrite(vi, writeFmt, &params, "viPrintf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVPrintf(ViSession vi, ViConstString writeFmt, ViVAList params) {
    va_list copy;
    va_copy(copy, params);
    const ViStatus status = FormattedWrite(vi, writeFmt, &copy, "viVPrintf");
    va_end(copy);
    return status;
}

ViStatus _VI_FUNCC viScanf(ViSession vi, ViConstString readFmt, ...) {
    va_list params;
    va_start(params, readFmt);
    const ViStatus status = FormattedRead(vi, readFmt, &params, "viScanf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVScanf(ViSession vi, ViConstString readFmt, ViVAList params) {
    va_list copy;
    va_copy(copy, params);
    const ViStatus status = FormattedRead(vi, readFmt, &copy, "viVScanf");
    va_end(copy);
    return status;
}

ViStatus _VI_FUNCC viQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...) {
    va_list params;
    va_start(params, readFmt);
    const ViStatus status = FormattedQuery(vi, writeFmt, readFmt, &params, "viQueryf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVQueryf(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ViVAList params) {
    va_list copy;
    va_copy(copy, params);
    const ViStatus status = FormattedQuery(vi, writeFmt, readFmt, &copy, "viVQueryf");
    va_end(copy);
    return status;
}

ViStatus _VI_FUNCC viSPrintf(ViSession vi, ViPBuf buf, ViConstString writeFmt, ...) {
    va_list params;
    va_start(params, writeFmt);
    const ViStatus status = BufferPrint(vi, buf, writeFmt, &params, "viSPrintf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVSPrintf(ViSession vi, ViPBuf buf, ViConstString writeFmt, ViVAList params) {
    va_list copy;
    va_copy(copy, params);
    const ViStatus status = BufferPrint(vi, buf, writeFmt, &copy, "viVSPrintf");
    va_end(copy);
    return status;
}

ViStatus _VI_FUNCC viSScanf(ViSession vi, ViConstBuf buf, ViConstString readFmt, ...) {
    va_list params;
    va_start(params, readFmt);
    const ViStatus status = BufferScan(vi, buf, readFmt, &params, "viSScanf");
    va_end(params);
    return status;
}

ViStatus _VI_FUNC viVSScanf(ViSession vi, ViConstBuf buf, ViConstString readFmt, ViVAList params) {
    va_list copy;
    va_copy(copy, params);
    const ViStatus status = BufferScan(vi, buf, readFmt, &copy, "viVSScanf");
    va_end(copy);
    return status;
}

}  // extern "C"
