#pragma once
// A message-based session as the VISA operations meet it: basic I/O
// (viRead, viWrite), the formatted I/O with its two buffers (viPrintf,
// viScanf, viQueryf, viBufRead, viBufWrite, viSetBuf, viFlush), the status
// byte, clear and trigger, and the session's attributes of them.
//
// The formatted write buffer collects what viPrintf and viBufWrite format;
// it goes to the instrument at each '\n' of a format (with END when
// VI_ATTR_SEND_END_EN is set), at viFlush, and a buffer's worth at a time
// when it fills. The formatted read buffer holds what the instrument sent
// and viScanf has not taken yet: a scan reads from it first and reads more
// of the message when it runs dry, up to END; what a scan leaves stays for
// the next one, but for the blanks that end a message (its termination).
//
// Every operation may be called from many threads; the formatted ones are
// one at a time on a session.

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/message_session.h"
#include "visa/visa.h"

class FormattedSession {
public:
    explicit FormattedSession(MessageInstrument& instrument);
    ~FormattedSession();
    FormattedSession(const FormattedSession&) = delete;
    FormattedSession& operator=(const FormattedSession&) = delete;

    MessageSession& session() { return session_; }

    // The session's attributes of its I/O; the time-out is the session's
    // VI_ATTR_TMO_VALUE, given to each operation that reads.
    std::atomic<uint8_t> terminationCharacter{'\n'};
    std::atomic<bool> terminationCharacterEnabled{false};
    std::atomic<bool> sendEnd{true};
    std::atomic<bool> suppressEnd{false};
    std::atomic<uint16_t> ioProtocol{VI_PROT_NORMAL};

    // Each operation's `traced`, when not null, receives the bytes it wrote
    // to the instrument or read from it, for the trace.
    ViStatus Write(const char* bytes, size_t count, size_t& written, std::string* traced);
    ViStatus Read(char* buffer, size_t count, uint32_t timeoutMs, size_t& read, std::string* traced);

    ViStatus Printf(const char* format, va_list* arguments, std::string* traced);
    ViStatus Scanf(const char* format, va_list* arguments, uint32_t timeoutMs, std::string* traced);
    ViStatus Queryf(const char* writeFormat, const char* readFormat, va_list* arguments, uint32_t timeoutMs,
                    std::string* traced);
    ViStatus BufWrite(const char* bytes, size_t count, size_t& written, std::string* traced);
    ViStatus BufRead(char* buffer, size_t count, uint32_t timeoutMs, size_t& read, std::string* traced);
    ViStatus SetBuf(uint16_t mask, uint32_t size);
    ViStatus Flush(uint16_t mask, uint32_t timeoutMs, std::string* traced);

    uint16_t ReadStatusByte() { return session_.ReadStatusByte(); }
    void Clear();
    // True when the instrument answered "*TRG".
    bool Trigger() { return session_.Trigger(); }
    size_t BytesWaiting() { return session_.BytesWaiting(); }

private:
    class Source;
    friend class Source;

    MessageSessionSettings Settings(uint32_t timeoutMs) const;
    // A device read with END suppressed when the session asks it.
    MessageReadResult DeviceRead(char* buffer, size_t count, uint32_t timeoutMs);
    void DeviceWrite(const char* bytes, size_t count, bool end, std::string* traced);
    // Locked: the formatted write buffer to the instrument.
    void FlushWriteBuffer(bool end, std::string* traced);
    void QueueForWrite(const char* bytes, size_t count, std::string* traced);
    ViStatus PrintfLocked(const char* format, va_list* arguments, std::string* traced);
    ViStatus ScanfLocked(const char* format, va_list* arguments, uint32_t timeoutMs, std::string* traced);
    void DropMessageEnd();

    MessageSession session_;
    SRWLOCK lock_ = SRWLOCK_INIT;  // the formatted buffers
    std::string writeBuffer_;
    size_t writeBufferSize_ = 4096;
    std::string readBuffer_;
    size_t readAt_ = 0;        // the next byte of readBuffer_ a scan takes
    bool readEnded_ = false;   // readBuffer_ ends where the message ended (END)
    size_t readBufferSize_ = 4096;
};
