/*
 * Moves commands and replies between sessions and the instrument they share, under the
 * instrument's one lock. Write cuts bytes into commands for Run, which has the model carry them
 * out, queues the reply in the session's own output and files a service request if one is
 * asserted. Read takes from that output and sleeps while nothing is ready. A service request is
 * first a due time in a list, then a count and a flag once due. An SRW lock cannot be taken twice
 * by one thread, so code that holds it must call only methods that do not lock.
 */
#include "sim/message_session.h"
#include "sim/srw_lock.h"

#include <algorithm>

namespace {

ViStatus StatusOf(ReadEnd end) {
    switch (end) {
        case ReadEnd::End: return VI_SUCCESS;
        case ReadEnd::TermChar: return VI_SUCCESS_TERM_CHAR;
        default: return VI_SUCCESS_MAX_CNT;
    }
}

// Milliseconds to wait, rounded up, so that a wait never ends before the
// time it waits for.
DWORD MillisecondsUntil(uint64_t nowUs, uint64_t untilUs) {
    if (untilUs <= nowUs) return 0;
    // 1 us becomes 1 ms and 1500 us become 2 ms. Rounding down would give 0 ms for the last
    // fraction and make Read spin.
    const uint64_t ms = (untilUs - nowUs + 999) / 1000;
    // INFINITE itself would mean a wait without end, so longer spans are cut to the largest finite
    // one; Read then looks at the clock and waits again.
    return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

}  // namespace

void MessageClock::Wait(CONDITION_VARIABLE* changed, SRWLOCK* lock, uint64_t nowUs, uint64_t untilUs) {
    // Flags of 0 say that the lock is held exclusively. The result is not needed: after a wake or
    // a time-out alike, Read checks its output and the clock anew.
    SleepConditionVariableSRW(changed, lock, MillisecondsUntil(nowUs, untilUs), 0);
}

MessageInstrument::MessageInstrument(const MessageDefinition& definition, MessageClock& clock)
    : definition_(definition), clock_(clock), model_(definition) {}

void MessageInstrument::RequestService(uint64_t atUs) {
    serviceRequestsDue_.push_back(atUs);
}

// The caller must hold the lock. ServiceRequested first moves what has come due into the count,
// which also holds requests that an earlier status byte read found due.
size_t MessageInstrument::TakeDueServiceRequests(uint64_t nowUs) {
    ServiceRequested(nowUs);
    const size_t due = dueNotTaken_;
    dueNotTaken_ = 0;
    return due;
}

size_t MessageInstrument::TakeDueServiceRequests(uint64_t nowUs, bool& more, uint64_t& nextUs) {
    ExclusiveLock lock(lock_);
    const size_t due = TakeDueServiceRequests(nowUs);
    more = !serviceRequestsDue_.empty();
    if (more) {
        // The list is in order of arrival, not of time, because a later command may ask for an
        // earlier request. `nextUs` is left untouched when `more` is false.
        nextUs = *std::min_element(serviceRequestsDue_.begin(), serviceRequestsDue_.end());
    }
    return due;
}

bool MessageInstrument::NextServiceRequestDue(uint64_t& atUs) {
    ExclusiveLock lock(lock_);
    if (serviceRequestsDue_.empty()) {
        return false;
    }
    atUs = *std::min_element(serviceRequestsDue_.begin(), serviceRequestsDue_.end());
    return true;
}

// The caller must hold the lock. Requests due at exactly `nowUs` count as due. The flag and the
// count are set together but cleared apart: the status byte read clears the flag, and taking the
// events clears the count, so neither hides a request from the other.
bool MessageInstrument::ServiceRequested(uint64_t nowUs) {
    const auto comeDue = std::remove_if(serviceRequestsDue_.begin(), serviceRequestsDue_.end(),
                                        [nowUs](uint64_t at) { return at <= nowUs; });
    const size_t due = static_cast<size_t>(serviceRequestsDue_.end() - comeDue);
    if (due > 0) {
        serviceRequestsDue_.erase(comeDue, serviceRequestsDue_.end());
        dueNotTaken_ += due;
        requested_ = true;
    }
    return requested_;
}

MessageSession::MessageSession(MessageInstrument& instrument)
    : instrument_(instrument), assembler_(instrument.definition().writeTermination) {}

void MessageSession::Apply(const MessageSessionSettings& settings) {
    // Read uses the settings under this lock. One that is already waiting keeps the deadline it
    // worked out at its start, but sees a new termination character when it next takes a reply.
    ExclusiveLock lock(*instrument_.lock());
    settings_ = settings;
}

// The caller holds the lock, so the command, its reply and its service request appear to other
// threads as one step.
void MessageSession::Run(const std::string& command, uint64_t nowUs) {
    CommandOutcome outcome = instrument_.model().Command(command, nowUs);
    output_.Queue(std::move(outcome.reply));
    if (outcome.requestsService) {
        instrument_.RequestService(outcome.serviceRequestAtUs);
    }
}

void MessageSession::Write(const char* bytes, size_t count, bool end) {
    ExclusiveLock lock(*instrument_.lock());
    // One time serves all commands completed by this write, so their delays count from the same
    // moment.
    const uint64_t now = instrument_.clock().Microseconds();
    for (const std::string& command : assembler_.Receive(bytes, count, end)) {
        Run(command, now);
    }
    // The sessions of an instrument share one condition variable, so all waiters are woken; a Read
    // whose own output is still empty goes back to waiting.
    WakeAllConditionVariable(instrument_.changed());
}

bool MessageSession::Trigger() {
    // The check and the run share one hold of the lock. The command bypasses the assembler, so a
    // partly written command stays as it was.
    ExclusiveLock lock(*instrument_.lock());
    if (!instrument_.model().Answers("*TRG")) {
        return false;
    }
    Run("*TRG", instrument_.clock().Microseconds());
    WakeAllConditionVariable(instrument_.changed());
    return true;
}

void MessageSession::DiscardPartReply() {
    ExclusiveLock lock(*instrument_.lock());
    output_.DiscardPartRead();
}

MessageReadResult MessageSession::Read(char* buffer, size_t count) {
    MessageReadResult result;
    ExclusiveLock lock(*instrument_.lock());
    MessageClock& clock = instrument_.clock();
    const uint64_t start = clock.Microseconds();
    // The time-out is widened to 64 bits before the multiplication: 5,000,000 ms are 5,000,000,000
    // us, more than 32 bits hold.
    const uint64_t deadline = settings_.timeoutMs == VI_TMO_INFINITE
                                  ? UINT64_MAX
                                  : start + static_cast<uint64_t>(settings_.timeoutMs) * 1000;
    for (;;) {
        const uint64_t now = clock.Microseconds();
        uint64_t readyAt = 0;
        OutputState state = output_.Front(now, readyAt);
        // Unasked data is fetched only when no reply is pending, so it cannot overtake one. It
        // goes through the session's output like any reply, which lets Take apply the count and
        // termination character to it.
        if (state == OutputState::Empty) {
            std::string streamed;
            if (instrument_.model().Streamed(streamed)) {
                MessageReply reply;
                reply.present = true;
                reply.bytes = std::move(streamed);
                reply.readyAtUs = now;
                output_.Queue(std::move(reply));
                state = OutputState::Ready;
            }
        }
        // Tested before the deadline, so a read with a time-out of 0 still gets a reply that is
        // ready.
        if (state == OutputState::Ready) {
            ReadEnd end = ReadEnd::MaxCount;
            const int terminationCharacter =
                settings_.terminationCharacterEnabled ? settings_.terminationCharacter : -1;
            result.count = output_.Take(buffer, count, terminationCharacter, end);
            result.status = StatusOf(end);
            return result;
        }
        if (now >= deadline) {
            result.status = VI_ERROR_TMO;
            return result;
        }
        // Until the reply is due or the time-out ends, whichever is first;
        // a write of another thread wakes the wait early.
        const uint64_t until = state == OutputState::Pending ? std::min(readyAt, deadline) : deadline;
        // The lock is free during the sleep, so anything read before it may have changed; the loop
        // therefore asks for the time and the output state again.
        clock.Wait(instrument_.changed(), instrument_.lock(), now, until);
    }
}

uint16_t MessageSession::ReadStatusByte() {
    ExclusiveLock lock(*instrument_.lock());
    const uint64_t now = instrument_.clock().Microseconds();
    uint16_t status = 0;
    if (output_.HoldsReply(now)) status |= 0x10;
    if (!instrument_.model().ErrorQueueEmpty()) status |= 0x04;
    // A ready reply, a queued error and a due request together give 0x54. Only the flag is cleared
    // here, so the events of these requests can still be taken.
    if (instrument_.ServiceRequested(now)) {
        status |= 0x40;
        instrument_.ClearServiceRequest();
    }
    return status;
}

size_t MessageSession::BytesWaiting() {
    ExclusiveLock lock(*instrument_.lock());
    return output_.ReadyBytes(instrument_.clock().Microseconds());
}

// Only this session's buffers are emptied; the instrument's properties, error queue and service
// requests stay.
void MessageSession::Clear() {
    ExclusiveLock lock(*instrument_.lock());
    assembler_.Clear();
    output_.Clear();
}
