#pragma once
// One session's side of a message-based instrument: the bytes it has
// written that do not yet make a whole command, and the replies waiting
// for it to read them. Each session has its own, so that one session's
// read never takes another's reply.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/message_model.h"

// Splits what a session writes into commands: each ends at the write
// termination, or at END (the last byte of a write with END).
class CommandAssembler {
public:
    explicit CommandAssembler(std::string termination) : termination_(std::move(termination)) {}

    // The commands that these bytes complete, each without its termination.
    std::vector<std::string> Receive(const char* bytes, size_t count, bool end);
    void Clear() { partial_.clear(); }
    size_t Pending() const { return partial_.size(); }

private:
    std::string termination_;
    std::string partial_;
};

enum class ReadEnd {
    End,       // the reply's last byte was read (VI_SUCCESS)
    TermChar,  // the termination character was read (VI_SUCCESS_TERM_CHAR)
    MaxCount,  // the count was filled first (VI_SUCCESS_MAX_CNT)
};

// What a read finds at the front of a session's output.
enum class OutputState {
    Ready,    // a reply, whole or partly read, that may be read now
    Pending,  // a reply that appears later (readyAtUs)
    Empty,    // nothing queued
};

class SessionOutput {
public:
    void Queue(MessageReply reply);
    OutputState Front(uint64_t nowUs, uint64_t& readyAtUs) const;

    // Takes at most `count` bytes of the front reply, which must be Ready;
    // stops after `terminationCharacter` (when >= 0). What is not taken
    // stays for the next read.
    size_t Take(char* buffer, size_t count, int terminationCharacter, ReadEnd& end);

    // Whether a reply may be read now (the status byte's MAV).
    bool HoldsReply(uint64_t nowUs) const;
    // The bytes that may be read now (the bytes waiting).
    size_t ReadyBytes(uint64_t nowUs) const;
    void Clear();
    // Drops the front reply when a read has taken part of it.
    void DiscardPartRead();

private:
    void PopFront();

    std::deque<MessageReply> replies_;
    size_t taken_ = 0;  // bytes of the front reply already read
    // The last reply read whole: let go at the next Queue(), so that a read
    // of a large block costs its copy and not the release of its memory.
    std::string retired_;
};
