#include "sim/formatted_session.h"

#include <algorithm>
#include <cstring>

#include "sim/formatted_input.h"
#include "sim/formatted_output.h"
#include "sim/srw_lock.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void Append(std::string* traced, const char* bytes, size_t count) {
    if (traced != nullptr) {
        traced->append(bytes, count);
    }
}

// The smallest and largest buffer a program may ask for.
constexpr uint32_t kMinBufferSize = 1;
constexpr uint32_t kMaxBufferSize = 16u * 1024 * 1024;

}  // namespace

// Where a scan takes its bytes: the read buffer, filled by device reads of
// the buffer's size, up to the message's END. A read that fails (a time-out)
// ends the message for this scan and is its status.
class FormattedSession::Source : public FormattedSource {
public:
    Source(FormattedSession& owner, uint32_t timeoutMs, std::string* traced)
        : owner_(owner), timeoutMs_(timeoutMs), traced_(traced) {}

    int Peek() override {
        while (owner_.readAt_ >= owner_.readBuffer_.size()) {
            if (owner_.readEnded_ || failure_ != VI_SUCCESS || !Fill()) {
                return -1;
            }
        }
        return static_cast<unsigned char>(owner_.readBuffer_[owner_.readAt_]);
    }
    void Take() override { ++owner_.readAt_; }
    ViStatus Failure() const override { return failure_; }

private:
    bool Fill() {
        std::string& buffer = owner_.readBuffer_;
        buffer.clear();
        owner_.readAt_ = 0;
        buffer.resize(owner_.readBufferSize_);
        const MessageReadResult result = owner_.DeviceRead(&buffer[0], buffer.size(), timeoutMs_);
        buffer.resize(result.count);
        Append(traced_, buffer.data(), buffer.size());
        if (result.status == VI_ERROR_TMO) {
            failure_ = VI_ERROR_TMO;
        } else if (result.status == VI_SUCCESS) {
            owner_.readEnded_ = true;
        }
        return !buffer.empty();
    }

    FormattedSession& owner_;
    uint32_t timeoutMs_;
    std::string* traced_;
    ViStatus failure_ = VI_SUCCESS;
};

FormattedSession::FormattedSession(MessageInstrument& instrument) : session_(instrument) {}

FormattedSession::~FormattedSession() = default;

MessageSessionSettings FormattedSession::Settings(uint32_t timeoutMs) const {
    MessageSessionSettings settings;
    settings.timeoutMs = timeoutMs;
    settings.terminationCharacter = terminationCharacter.load(std::memory_order_relaxed);
    settings.terminationCharacterEnabled = terminationCharacterEnabled.load(std::memory_order_relaxed);
    settings.sendEnd = sendEnd.load(std::memory_order_relaxed);
    return settings;
}

// With END suppressed (VI_ATTR_SUPPRESS_END_EN) a read goes on over the
// ends of replies, to the termination character or the count.
MessageReadResult FormattedSession::DeviceRead(char* buffer, size_t count, uint32_t timeoutMs) {
    session_.Apply(Settings(timeoutMs));
    MessageReadResult total = session_.Read(buffer, count);
    while (suppressEnd.load(std::memory_order_relaxed) && total.status == VI_SUCCESS && total.count < count) {
        const MessageReadResult more = session_.Read(buffer + total.count, count - total.count);
        total.count += more.count;
        total.status = more.status;
    }
    if (suppressEnd.load(std::memory_order_relaxed) && total.status == VI_SUCCESS) {
        total.status = VI_SUCCESS_MAX_CNT;  // the count filled: END is not seen
    }
    return total;
}

void FormattedSession::DeviceWrite(const char* bytes, size_t count, bool end, std::string* traced) {
    session_.Write(bytes, count, end && sendEnd.load(std::memory_order_relaxed));
    Append(traced, bytes, count);
}

ViStatus FormattedSession::Write(const char* bytes, size_t count, size_t& written, std::string* traced) {
    written = 0;
    if (bytes == nullptr && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    DeviceWrite(bytes, count, true, traced);
    written = count;
    return VI_SUCCESS;
}

ViStatus FormattedSession::Read(char* buffer, size_t count, uint32_t timeoutMs, size_t& read, std::string* traced) {
    read = 0;
    if (buffer == nullptr && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    const MessageReadResult result = DeviceRead(buffer, count, timeoutMs);
    read = result.count;
    Append(traced, buffer, result.count);
    return result.status;
}

void FormattedSession::FlushWriteBuffer(bool end, std::string* traced) {
    if (!writeBuffer_.empty() || end) {
        DeviceWrite(writeBuffer_.data(), writeBuffer_.size(), end, traced);
        writeBuffer_.clear();
    }
}

// A full buffer goes to the instrument without END, a buffer's worth at a time.
void FormattedSession::QueueForWrite(const char* bytes, size_t count, std::string* traced) {
    writeBuffer_.append(bytes, count);
    size_t sent = 0;
    while (writeBuffer_.size() - sent >= writeBufferSize_) {
        DeviceWrite(writeBuffer_.data() + sent, writeBufferSize_, false, traced);
        sent += writeBufferSize_;
    }
    writeBuffer_.erase(0, sent);
}

ViStatus FormattedSession::PrintfLocked(const char* format, va_list* arguments, std::string* traced) {
    if (format == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    FormattedMessage message;
    const ViStatus status = FormatOutput(format, arguments, message);
    if (status != VI_SUCCESS) {
        return status;
    }
    size_t start = 0;
    for (const size_t end : message.endsAt) {
        QueueForWrite(message.bytes.data() + start, end - start, traced);
        FlushWriteBuffer(true, traced);
        start = end;
    }
    QueueForWrite(message.bytes.data() + start, message.bytes.size() - start, traced);
    return VI_SUCCESS;
}

ViStatus FormattedSession::Printf(const char* format, va_list* arguments, std::string* traced) {
    ExclusiveLock lock(lock_);
    return PrintfLocked(format, arguments, traced);
}

// A scan that stops before the blanks that end its message leaves them: the
// next scan would meet them first and read them as the whole next message.
void FormattedSession::DropMessageEnd() {
    if (!readEnded_) {
        return;
    }
    for (size_t i = readAt_; i < readBuffer_.size(); ++i) {
        if (!IsBlank(readBuffer_[i])) {
            return;
        }
    }
    readBuffer_.clear();
    readAt_ = 0;
}

ViStatus FormattedSession::ScanfLocked(const char* format, va_list* arguments, uint32_t timeoutMs,
                                       std::string* traced) {
    if (format == nullptr) {
        return VI_ERROR_USER_BUF;
    }
    // The message that ended is over once the buffer holds nothing of it:
    // this scan reads the next.
    if (readAt_ >= readBuffer_.size()) {
        readBuffer_.clear();
        readAt_ = 0;
        readEnded_ = false;
    }
    Source source(*this, timeoutMs, traced);
    const ViStatus status =
        ScanInput(source, format, static_cast<char>(terminationCharacter.load(std::memory_order_relaxed)), arguments);
    DropMessageEnd();
    return status;
}

ViStatus FormattedSession::Scanf(const char* format, va_list* arguments, uint32_t timeoutMs, std::string* traced) {
    ExclusiveLock lock(lock_);
    return ScanfLocked(format, arguments, timeoutMs, traced);
}

// The query's format is sent whole, its buffer flushed (with END), before
// the reply is read, so that a query without '\n' is a whole command too.
ViStatus FormattedSession::Queryf(const char* writeFormat, const char* readFormat, va_list* arguments,
                                  uint32_t timeoutMs, std::string* traced) {
    ExclusiveLock lock(lock_);
    ViStatus status = PrintfLocked(writeFormat, arguments, traced);
    if (status != VI_SUCCESS) {
        return status;
    }
    if (!writeBuffer_.empty()) {
        FlushWriteBuffer(true, traced);
    }
    return ScanfLocked(readFormat, arguments, timeoutMs, traced);
}

ViStatus FormattedSession::BufWrite(const char* bytes, size_t count, size_t& written, std::string* traced) {
    written = 0;
    if (bytes == nullptr && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    ExclusiveLock lock(lock_);
    QueueForWrite(bytes, count, traced);
    written = count;
    return VI_SUCCESS;
}

// From the read buffer first; when it is empty, one device read.
ViStatus FormattedSession::BufRead(char* buffer, size_t count, uint32_t timeoutMs, size_t& read,
                                   std::string* traced) {
    read = 0;
    if (buffer == nullptr && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    ExclusiveLock lock(lock_);
    if (readAt_ >= readBuffer_.size()) {
        const MessageReadResult result = DeviceRead(buffer, count, timeoutMs);
        read = result.count;
        Append(traced, buffer, read);
        return result.status;
    }
    const size_t held = readBuffer_.size() - readAt_;
    read = std::min(held, count);
    std::memcpy(buffer, readBuffer_.data() + readAt_, read);
    readAt_ += read;
    Append(traced, buffer, read);
    if (readAt_ < readBuffer_.size()) {
        return VI_SUCCESS_MAX_CNT;
    }
    if (readEnded_) {
        return VI_SUCCESS;
    }
    const char last = buffer[read - 1];
    return terminationCharacterEnabled.load() && static_cast<uint8_t>(last) == terminationCharacter.load()
               ? VI_SUCCESS_TERM_CHAR
               : VI_SUCCESS_MAX_CNT;
}

ViStatus FormattedSession::SetBuf(uint16_t mask, uint32_t size) {
    const uint16_t known = VI_READ_BUF | VI_WRITE_BUF | VI_IO_IN_BUF | VI_IO_OUT_BUF;
    if (mask == 0 || (mask & ~known) != 0) {
        return VI_ERROR_INV_MASK;
    }
    if (size < kMinBufferSize || size > kMaxBufferSize) {
        return VI_ERROR_ALLOC;
    }
    ExclusiveLock lock(lock_);
    if ((mask & VI_READ_BUF) != 0) {
        readBufferSize_ = size;
    }
    if ((mask & VI_WRITE_BUF) != 0) {
        writeBufferSize_ = size;
    }
    // The low-level buffers are the instrument's own queues here: their
    // size changes nothing, as a driver's would not for a program.
    return VI_SUCCESS;
}

ViStatus FormattedSession::Flush(uint16_t mask, uint32_t timeoutMs, std::string* traced) {
    const uint16_t known = VI_READ_BUF | VI_WRITE_BUF | VI_READ_BUF_DISCARD | VI_WRITE_BUF_DISCARD | VI_IO_IN_BUF |
                           VI_IO_OUT_BUF | VI_IO_IN_BUF_DISCARD | VI_IO_OUT_BUF_DISCARD;
    if (mask == 0 || (mask & ~known) != 0 || ((mask & VI_READ_BUF) != 0 && (mask & VI_READ_BUF_DISCARD) != 0) ||
        ((mask & VI_WRITE_BUF) != 0 && (mask & VI_WRITE_BUF_DISCARD) != 0)) {
        return VI_ERROR_INV_MASK;
    }
    (void)timeoutMs;
    ExclusiveLock lock(lock_);
    if ((mask & VI_WRITE_BUF) != 0) {
        FlushWriteBuffer(true, traced);
    }
    if ((mask & VI_WRITE_BUF_DISCARD) != 0) {
        writeBuffer_.clear();
    }
    if ((mask & (VI_READ_BUF | VI_READ_BUF_DISCARD)) != 0) {
        // VI_READ_BUF also drops the rest of a message a scan stopped in.
        if ((mask & VI_READ_BUF) != 0 && !readEnded_ && !readBuffer_.empty()) {
            session_.DiscardPartReply();
        }
        readBuffer_.clear();
        readAt_ = 0;
        readEnded_ = false;
    }
    if ((mask & VI_IO_IN_BUF_DISCARD) != 0) {
        session_.DiscardPartReply();
    }
    return VI_SUCCESS;
}

void FormattedSession::Clear() {
    ExclusiveLock lock(lock_);
    writeBuffer_.clear();
    readBuffer_.clear();
    readAt_ = 0;
    readEnded_ = false;
    session_.Clear();
}
