#pragma once
// A message-based instrument as its sessions meet it: one instrument's
// model under its lock, shared by its sessions, and each session's own
// command assembly and replies. Reads wait, up to the session's time-out,
// for a reply that is due later or for a command that another thread of
// the session writes meanwhile.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/message_buffers.h"
#include "sim/message_model.h"
#include "visa/visa.h"

// The simulator's time in microseconds, and how a wait passes it: the
// tests give a clock of their own.
class MessageClock {
public:
    virtual uint64_t Microseconds() = 0;
    // Waits on `changed` (with `lock` held, as SleepConditionVariableSRW
    // does) until `untilUs` at most; another thread's wake ends it early.
    virtual void Wait(CONDITION_VARIABLE* changed, SRWLOCK* lock, uint64_t nowUs, uint64_t untilUs);

protected:
    ~MessageClock() = default;
};

class MessageInstrument {
public:
    // `definition` must outlive the instrument.
    MessageInstrument(const MessageDefinition& definition, MessageClock& clock);

    const MessageDefinition& definition() const { return definition_; }
    MessageClock& clock() { return clock_; }
    SRWLOCK* lock() { return &lock_; }
    CONDITION_VARIABLE* changed() { return &changed_; }
    MessageModel& model() { return model_; }

    // Service requests asserted by commands, each due at its time: whether
    // one has come due by `nowUs` since the status byte was last read.
    void RequestService(uint64_t atUs);
    bool ServiceRequested(uint64_t nowUs);
    // Takes the requests due by `nowUs` (for the event that each one raises).
    size_t TakeDueServiceRequests(uint64_t nowUs);
    // The same for a thread that does not hold the lock (the event timer),
    // with the time of the next request still to come (`more`).
    size_t TakeDueServiceRequests(uint64_t nowUs, bool& more, uint64_t& nextUs);
    // Takes the lock: the time of the earliest request not yet due.
    bool NextServiceRequestDue(uint64_t& atUs);
    void ClearServiceRequest() { requested_ = false; }

private:
    const MessageDefinition& definition_;
    MessageClock& clock_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    MessageModel model_;
    std::vector<uint64_t> serviceRequestsDue_;  // not yet come due
    size_t dueNotTaken_ = 0;                     // come due, their events not yet raised
    bool requested_ = false;                     // RQS: come due since the status byte was read
};

// The attributes of a session that reads and writes use.
struct MessageSessionSettings {
    uint32_t timeoutMs = 2000;
    uint8_t terminationCharacter = '\n';
    bool terminationCharacterEnabled = false;
    bool sendEnd = true;  // VI_ATTR_SEND_END_EN: END with a write's last byte
};

struct MessageReadResult {
    ViStatus status = VI_SUCCESS;  // VI_SUCCESS (END), VI_SUCCESS_TERM_CHAR, VI_SUCCESS_MAX_CNT, VI_ERROR_TMO
    size_t count = 0;
};

class MessageSession {
public:
    explicit MessageSession(MessageInstrument& instrument);

    MessageInstrument& instrument() { return instrument_; }
    // For a session that one thread uses; Apply() is for one that many
    // threads may read and write at once.
    MessageSessionSettings& settings() { return settings_; }
    void Apply(const MessageSessionSettings& settings);

    // The bytes of a viWrite: the commands they complete are run, and their
    // replies queued for this session only.
    void Write(const char* bytes, size_t count, bool end);
    MessageReadResult Read(char* buffer, size_t count);

    // The status byte: MAV (0x10) while a reply may be read, 0x04 while
    // the error queue holds an entry, RQS (0x40) once a service request
    // came due, which this read clears.
    uint16_t ReadStatusByte();
    // The bytes that a read may take now.
    size_t BytesWaiting();
    // viClear: what was written and not yet a command, and every reply.
    void Clear();
    // viAssertTrigger: runs the command "*TRG" when the instrument answers
    // it (a dialogue of that query); false when it has none.
    bool Trigger();
    // Drops what is left of a reply already partly read (a flush of the
    // formatted read buffer in the middle of a message).
    void DiscardPartReply();

private:
    void Run(const std::string& command, uint64_t nowUs);

    MessageInstrument& instrument_;
    MessageSessionSettings settings_;
    CommandAssembler assembler_;
    SessionOutput output_;
};
