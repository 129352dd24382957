// A message-based session's formatted I/O and buffers, on a clock the test
// moves: what viPrintf sends and when, what viScanf leaves for the next
// scan, viBufRead and viBufWrite, viFlush and viSetBuf, END suppressed.

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "sim/formatted_session.h"

namespace {

// Runs a FormattedSession against a small simulated meter and checks which bytes reach it, and
// when. Each test builds a fresh Fixture, puts commands in through Printf, Write or BufWrite and
// takes replies out through Scanf, Read or BufRead. BytesWaiting shows how much reply the
// instrument holds ready, and so whether a command was completed. The clock moves only when
// something waits on it, and then jumps straight to the deadline, so a timeout passes without real
// delay.
class TestClock : public MessageClock {
public:
    uint64_t Microseconds() override { return now; }
    // Neither the condition variable nor the lock is touched, so no wake-up from another thread is
    // needed. A deadline already past leaves the time alone: at 1000, waiting until 500 stays at
    // 1000.
    void Wait(CONDITION_VARIABLE*, SRWLOCK*, uint64_t, uint64_t untilUs) override {
        if (untilUs > now) now = untilUs;
    }
    uint64_t now = 1000;
};

// A null reply clears `answers`, which keeps a command that answers nothing apart from one whose
// reply is an empty string.
DialogueDefinition Dialogue(const char* query, const char* reply) {
    DialogueDefinition d;
    d.query = query;
    d.answers = reply != nullptr;
    d.reply = reply != nullptr ? reply : "";
    return d;
}

// Replies are given without their newline, yet it counts in BytesWaiting: "ACME,DMM" is 8
// characters and shows as 9 bytes, "ok" as 3.
MessageDefinition Meter() {
    MessageDefinition d;
    d.dialogues = {Dialogue("*IDN?", "ACME,DMM"), Dialogue("PAIR?", "12,abc"), Dialogue("LONG?", "0123456789"),
                   Dialogue("CONF 1,2", "ok")};
    d.errors.present = true;
    return d;
}

struct Fixture {
    // The order of these members matters: the instrument is built from the definition and the
    // clock, and the session from the instrument.
    MessageDefinition definition = Meter();
    TestClock clock;
    MessageInstrument instrument{definition, clock};
    FormattedSession io{instrument};

    ViStatus Printf(const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        // The status is kept in a variable because va_end has to run before the return.
        const ViStatus status = io.Printf(format, &arguments, nullptr);
        va_end(arguments);
        return status;
    }
    ViStatus Scanf(const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        const ViStatus status = io.Scanf(format, &arguments, 100, nullptr);
        va_end(arguments);
        return status;
    }
    // `count` must not exceed 64, the size of the buffer, as it is passed on unchecked. The string
    // is cut to the bytes read, with no terminator needed.
    std::string Read(ViStatus& status, size_t count = 64) {
        char buffer[64];
        size_t read = 0;
        status = io.Read(buffer, count, 100, read, nullptr);
        return std::string(buffer, read);
    }
};

TEST(FormattedSession, APrintfWithoutNewlineWaitsInTheBufferUntilFlushed) {
    Fixture f;
    ASSERT_EQ(f.Printf("*IDN?"), VI_SUCCESS);
    EXPECT_EQ(f.io.BytesWaiting(), 0u);  // not sent yet
    ASSERT_EQ(f.io.Flush(VI_WRITE_BUF, 100, nullptr), VI_SUCCESS);
    EXPECT_EQ(f.io.BytesWaiting(), 9u);
}

TEST(FormattedSession, EachNewlineOfAFormatEndsACommand) {
    Fixture f;
    std::string traced;
    // The format has no conversions, so no argument is ever fetched from this empty list.
    va_list none{};
    ASSERT_EQ(f.io.Printf("*IDN?\n*IDN?\n", &none, &traced), VI_SUCCESS);
    EXPECT_EQ(traced, "*IDN?\n*IDN?\n");
    // Two replies of 9 bytes wait together; the second command does not drop the first reply.
    EXPECT_EQ(f.io.BytesWaiting(), 18u);
}

TEST(FormattedSession, AWriteWithoutEndLeavesTheCommandOpen) {
    Fixture f;
    f.io.sendEnd = false;
    size_t written = 0;
    ASSERT_EQ(f.io.Write("*IDN?", 5, written, nullptr), VI_SUCCESS);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(f.io.BytesWaiting(), 0u);
    f.io.sendEnd = true;
    ASSERT_EQ(f.io.Write("", 0, written, nullptr), VI_SUCCESS);  // END alone completes it
    EXPECT_EQ(f.io.BytesWaiting(), 9u);
}

TEST(FormattedSession, AScanLeavesWhatItDidNotTakeButNotTheMessagesEnd) {
    Fixture f;
    int number = 0;
    char text[16] = "";
    ASSERT_EQ(f.Printf("PAIR?\n"), VI_SUCCESS);
    ASSERT_EQ(f.Scanf("%d", &number), VI_SUCCESS);
    EXPECT_EQ(number, 12);
    // ",abc\n" stays for the next scan.
    ASSERT_EQ(f.Scanf(",%15s", text), VI_SUCCESS);
    EXPECT_STREQ(text, "abc");
    // The "\n" that ended the message went with it: the next scan reads the
    // next message, not a lone newline.
    ASSERT_EQ(f.Printf("*IDN?\n"), VI_SUCCESS);
    ASSERT_EQ(f.Scanf("%t", text), VI_SUCCESS);
    EXPECT_STREQ(text, "ACME,DMM\n");
}

TEST(FormattedSession, AScanWithNothingToReadTimesOut) {
    Fixture f;
    char text[16] = "";
    EXPECT_EQ(f.Scanf("%t", text), VI_ERROR_TMO);
}

TEST(FormattedSession, AReadBufferSmallerThanTheMessageReadsItInParts) {
    Fixture f;
    char text[32] = "";
    // The reply is 11 bytes with its newline, so the scan has to refill a 3-byte buffer several
    // times to reach the end.
    ASSERT_EQ(f.io.SetBuf(VI_READ_BUF, 3), VI_SUCCESS);
    ASSERT_EQ(f.Printf("LONG?\n"), VI_SUCCESS);
    ASSERT_EQ(f.Scanf("%t", text), VI_SUCCESS);
    EXPECT_STREQ(text, "0123456789\n");
}

TEST(FormattedSession, AFullWriteBufferIsSentWithoutEnd) {
    Fixture f;
    ASSERT_EQ(f.io.SetBuf(VI_WRITE_BUF, 4), VI_SUCCESS);
    ASSERT_EQ(f.Printf("CONF 1,"), VI_SUCCESS);  // "CONF" sent without END, " 1," kept
    EXPECT_EQ(f.io.BytesWaiting(), 0u);
    // Had the early part carried END, the instrument would have taken "CONF" for a whole command
    // and no "ok" would follow here.
    ASSERT_EQ(f.Printf("2\n"), VI_SUCCESS);
    EXPECT_EQ(f.io.BytesWaiting(), 3u);  // "ok\n": one command, "CONF 1,2"
}

TEST(FormattedSession, BufReadTakesTheReadBufferFirst) {
    Fixture f;
    int number = 0;
    char rest[16] = "";
    size_t read = 0;
    ASSERT_EQ(f.Printf("PAIR?\n"), VI_SUCCESS);
    ASSERT_EQ(f.Scanf("%d", &number), VI_SUCCESS);
    // Five bytes, ",abc\n", are left after the scan. Two reach the count before the message ends,
    // hence MAX_CNT; the next call gets the last three and plain success.
    EXPECT_EQ(f.io.BufRead(rest, 2, 100, read, nullptr), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(std::string(rest, read), ",a");
    EXPECT_EQ(f.io.BufRead(rest, sizeof rest, 100, read, nullptr), VI_SUCCESS);
    EXPECT_EQ(std::string(rest, read), "bc\n");
}

TEST(FormattedSession, FlushingTheReadBufferDropsTheRestOfTheMessage) {
    Fixture f;
    char first = 0;
    ViStatus status = VI_SUCCESS;
    // With 2 bytes of buffer, most of the 11-byte reply is still in the instrument after the scan,
    // so the flush must read it away as well as empty the buffer.
    ASSERT_EQ(f.io.SetBuf(VI_READ_BUF, 2), VI_SUCCESS);
    ASSERT_EQ(f.Printf("LONG?\n*IDN?\n"), VI_SUCCESS);
    ASSERT_EQ(f.Scanf("%c", &first), VI_SUCCESS);
    EXPECT_EQ(first, '0');
    ASSERT_EQ(f.io.Flush(VI_READ_BUF, 100, nullptr), VI_SUCCESS);
    // The second reply arrives whole, so the flush stopped at the end of the first message.
    EXPECT_EQ(f.Read(status), "ACME,DMM\n");
    EXPECT_EQ(status, VI_SUCCESS);
}

TEST(FormattedSession, BufWriteGoesOutAtFlush) {
    Fixture f;
    size_t written = 0;
    ASSERT_EQ(f.io.BufWrite("*IDN?", 5, written, nullptr), VI_SUCCESS);
    EXPECT_EQ(f.io.BytesWaiting(), 0u);
    ASSERT_EQ(f.io.Flush(VI_WRITE_BUF, 100, nullptr), VI_SUCCESS);
    EXPECT_EQ(f.io.BytesWaiting(), 9u);
    ASSERT_EQ(f.io.BufWrite("*IDN?", 5, written, nullptr), VI_SUCCESS);
    // Without this discard the next flush would send the second query and raise the count from 9
    // to 18.
    ASSERT_EQ(f.io.Flush(VI_WRITE_BUF_DISCARD, 100, nullptr), VI_SUCCESS);
    ASSERT_EQ(f.io.Flush(VI_WRITE_BUF, 100, nullptr), VI_SUCCESS);
    EXPECT_EQ(f.io.BytesWaiting(), 9u);  // the discarded query never went
}

TEST(FormattedSession, MasksAndSizesOutsideTheStandardAreRefused) {
    Fixture f;
    EXPECT_EQ(f.io.Flush(0, 100, nullptr), VI_ERROR_INV_MASK);
    // Flushing and discarding the same buffer exclude each other, so the pair is refused although
    // each flag is valid alone.
    EXPECT_EQ(f.io.Flush(VI_READ_BUF | VI_READ_BUF_DISCARD, 100, nullptr), VI_ERROR_INV_MASK);
    EXPECT_EQ(f.io.Flush(0x100, 100, nullptr), VI_ERROR_INV_MASK);
    EXPECT_EQ(f.io.SetBuf(VI_READ_BUF_DISCARD, 10), VI_ERROR_INV_MASK);
    EXPECT_EQ(f.io.SetBuf(VI_READ_BUF, 0), VI_ERROR_ALLOC);
}

TEST(FormattedSession, SuppressedEndReadsOnToTheTerminationCharacter) {
    Fixture f;
    ViStatus status = VI_SUCCESS;
    f.io.suppressEnd = true;
    f.io.terminationCharacterEnabled = true;
    f.io.terminationCharacter = ',';
    ASSERT_EQ(f.Printf("*IDN?\n*IDN?\n"), VI_SUCCESS);
    EXPECT_EQ(f.Read(status), "ACME,");
    EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
    // Over the end of the first reply to the character in the second.
    EXPECT_EQ(f.Read(status), "DMM\nACME,");
    EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
    // With END suppressed and no comma left, only the count of 4 can end this read in success.
    EXPECT_EQ(f.Read(status, 4), "DMM\n");
    EXPECT_EQ(status, VI_SUCCESS_MAX_CNT);
}

TEST(FormattedSession, ClearEmptiesBothBuffersAndTheReplies) {
    Fixture f;
    char c = 0;
    // These three calls leave something in each place Clear must empty: the rest of a reply in the
    // read buffer, a second reply at the instrument and an unsent query in the write buffer.
    ASSERT_EQ(f.Printf("*IDN?\n*IDN?\n"), VI_SUCCESS);
    ASSERT_EQ(f.Scanf("%c", &c), VI_SUCCESS);
    ASSERT_EQ(f.Printf("*IDN?"), VI_SUCCESS);
    f.io.Clear();
    EXPECT_EQ(f.io.BytesWaiting(), 0u);
    ASSERT_EQ(f.io.Flush(VI_WRITE_BUF, 100, nullptr), VI_SUCCESS);  // sends END alone: no command
    char text[16] = "";
    EXPECT_EQ(f.Scanf("%t", text), VI_ERROR_TMO);
}

}  // namespace
