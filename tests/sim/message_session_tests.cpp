// A message-based instrument through its sessions, with a clock the test
// moves: a wait passes the time it waits for at once, so that delays and
// time-outs are judged exactly and without sleeping.

#include <gtest/gtest.h>

#include <string>

#include "sim/message_session.h"

namespace {

class TestClock : public MessageClock {
public:
    uint64_t Microseconds() override { return now; }
    void Wait(CONDITION_VARIABLE*, SRWLOCK*, uint64_t, uint64_t untilUs) override {
        ++waits;
        if (untilUs > now) now = untilUs;
    }
    uint64_t now = 1000;
    int waits = 0;
};

MessageDefinition Meter() {
    MessageDefinition d;
    DialogueDefinition idn;
    idn.query = "*IDN?";
    idn.answers = true;
    idn.reply = "VISASIM,DMM-7,0001,1.0";
    DialogueDefinition slow;
    slow.query = "MEAS?";
    slow.answers = true;
    slow.reply = "+1.25";
    slow.delayUs = 50000;  // 50 ms
    DialogueDefinition init;
    init.query = "INIT";
    init.requestsService = true;
    init.serviceRequestAfterUs = 300;
    d.dialogues = {idn, slow, init};
    d.errors.present = true;
    return d;
}

struct Fixture {
    MessageDefinition definition = Meter();
    TestClock clock;
    MessageInstrument instrument{definition, clock};
};

std::string ReadAll(MessageSession& session, ViStatus& status, size_t count = 64) {
    char buffer[64];
    const MessageReadResult result = session.Read(buffer, count);
    status = result.status;
    return std::string(buffer, result.count);
}

void Send(MessageSession& session, const std::string& text) {
    session.Write(text.data(), text.size(), true);
}

TEST(MessageSession, EachSessionReadsOnlyItsOwnReplies) {
    Fixture f;
    MessageSession first(f.instrument);
    MessageSession second(f.instrument);
    Send(first, "*IDN?\n");
    first.settings().timeoutMs = 10;
    second.settings().timeoutMs = 10;
    ViStatus status = VI_SUCCESS;
    EXPECT_EQ(ReadAll(second, status), "");
    EXPECT_EQ(status, VI_ERROR_TMO);
    EXPECT_EQ(ReadAll(first, status), "VISASIM,DMM-7,0001,1.0\n");
    EXPECT_EQ(status, VI_SUCCESS);
}

TEST(MessageSession, ALateReplyStaysForALaterRead) {
    Fixture f;
    MessageSession session(f.instrument);
    Send(session, "MEAS?\n");
    session.settings().timeoutMs = 20;  // shorter than the reply's 50 ms
    ViStatus status = VI_SUCCESS;
    EXPECT_EQ(ReadAll(session, status), "");
    EXPECT_EQ(status, VI_ERROR_TMO);
    EXPECT_EQ(f.clock.now, 1000u + 20000u) << "the read waited its whole time-out";
    session.settings().timeoutMs = 2000;
    EXPECT_EQ(ReadAll(session, status), "+1.25\n");
    EXPECT_EQ(status, VI_SUCCESS);
    EXPECT_EQ(f.clock.now, 1000u + 50000u) << "the read ended when the reply came";
}

TEST(MessageSession, NothingToReadTimesOut) {
    Fixture f;
    MessageSession session(f.instrument);
    session.settings().timeoutMs = 0;
    ViStatus status = VI_SUCCESS;
    EXPECT_EQ(ReadAll(session, status), "");
    EXPECT_EQ(status, VI_ERROR_TMO);
    EXPECT_EQ(f.clock.waits, 0) << "an immediate time-out does not wait";
}

TEST(MessageSession, CountAndTerminationCharacterEndAReadEarly) {
    Fixture f;
    MessageSession session(f.instrument);
    Send(session, "*IDN?\n");
    ViStatus status = VI_SUCCESS;
    EXPECT_EQ(ReadAll(session, status, 7), "VISASIM");
    EXPECT_EQ(status, VI_SUCCESS_MAX_CNT);
    session.settings().terminationCharacter = ',';
    session.settings().terminationCharacterEnabled = true;
    EXPECT_EQ(ReadAll(session, status), ",");
    EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(ReadAll(session, status), "DMM-7,");
    EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
    session.settings().terminationCharacterEnabled = false;
    EXPECT_EQ(ReadAll(session, status), "0001,1.0\n");
    EXPECT_EQ(status, VI_SUCCESS);
}

TEST(MessageSession, ACommandIsWholeAtTheTerminationOrAtEnd) {
    Fixture f;
    MessageSession session(f.instrument);
    session.Write("*ID", 3, false);
    EXPECT_EQ(session.BytesWaiting(), 0u);
    session.Write("N?", 2, true);  // END with the last byte: no termination needed
    EXPECT_EQ(session.BytesWaiting(), 23u);
}

TEST(MessageSession, StatusByteShowsReplyErrorsAndServiceRequest) {
    Fixture f;
    MessageSession session(f.instrument);
    EXPECT_EQ(session.ReadStatusByte(), 0);
    Send(session, "*IDN?\n");
    EXPECT_EQ(session.ReadStatusByte(), 0x10);
    Send(session, "BOGUS\n");
    EXPECT_EQ(session.ReadStatusByte(), 0x14);
    session.Clear();
    EXPECT_EQ(session.ReadStatusByte(), 0x04) << "viClear empties the output, not the error queue";

    Send(session, "SYST:ERR?\n");
    session.Clear();
    Send(session, "INIT\n");
    EXPECT_EQ(session.ReadStatusByte() & 0x40, 0) << "not due yet";
    f.clock.now += 300;
    EXPECT_EQ(session.ReadStatusByte() & 0x40, 0x40);
    EXPECT_EQ(session.ReadStatusByte() & 0x40, 0) << "reading the status byte clears RQS";
    EXPECT_EQ(f.instrument.TakeDueServiceRequests(f.clock.now), 1u);
    EXPECT_EQ(f.instrument.TakeDueServiceRequests(f.clock.now), 0u);
}

// The event timer asks when the next request is due and takes those that
// came due, each once, whether or not the status byte was read meanwhile.
TEST(MessageSession, TheTimerFindsEachServiceRequestOnceAtItsTime) {
    Fixture f;
    MessageSession session(f.instrument);
    uint64_t next = 0;
    bool more = false;
    EXPECT_FALSE(f.instrument.NextServiceRequestDue(next));
    Send(session, "INIT\n");
    f.clock.now += 100;
    Send(session, "INIT\n");
    ASSERT_TRUE(f.instrument.NextServiceRequestDue(next));
    EXPECT_EQ(next, 1300u);
    f.clock.now = 1300;
    EXPECT_EQ(f.instrument.TakeDueServiceRequests(f.clock.now, more, next), 1u);
    ASSERT_TRUE(more);
    EXPECT_EQ(next, 1400u);
    f.clock.now = 1400;
    EXPECT_EQ(session.ReadStatusByte() & 0x40, 0x40);
    EXPECT_EQ(f.instrument.TakeDueServiceRequests(f.clock.now, more, next), 1u) << "read by the status byte, still raised";
    EXPECT_FALSE(more);
    EXPECT_EQ(f.instrument.TakeDueServiceRequests(f.clock.now, more, next), 0u);
}

TEST(MessageSession, StreamedReadsAnswerAReadWithNothingQueued) {
    MessageDefinition definition;
    definition.reads = {"+1.0", "+2.0"};
    TestClock clock;
    MessageInstrument instrument(definition, clock);
    MessageSession session(instrument);
    ViStatus status = VI_SUCCESS;
    EXPECT_EQ(ReadAll(session, status), "+1.0\n");
    EXPECT_EQ(ReadAll(session, status), "+2.0\n");
    EXPECT_EQ(ReadAll(session, status), "+2.0\n");
    EXPECT_EQ(status, VI_SUCCESS);
}

}  // namespace
