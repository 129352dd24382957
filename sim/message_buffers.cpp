#include "sim/message_buffers.h"

#include <cstring>

std::vector<std::string> CommandAssembler::Receive(const char* bytes, size_t count, bool end) {
    std::vector<std::string> commands;
    partial_.append(bytes, count);
    if (!termination_.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t at = partial_.find(termination_, start);
            if (at == std::string::npos) break;
            commands.push_back(partial_.substr(start, at - start));
            start = at + termination_.size();
        }
        partial_.erase(0, start);
    }
    if (end && !partial_.empty()) {
        commands.push_back(partial_);
        partial_.clear();
    }
    return commands;
}

void SessionOutput::PopFront() {
    retired_.swap(replies_.front().bytes);
    replies_.pop_front();
    taken_ = 0;
}

void SessionOutput::Queue(MessageReply reply) {
    std::string().swap(retired_);
    if (reply.present && !reply.bytes.empty()) {
        replies_.push_back(std::move(reply));
    }
}

OutputState SessionOutput::Front(uint64_t nowUs, uint64_t& readyAtUs) const {
    if (replies_.empty()) {
        return OutputState::Empty;
    }
    readyAtUs = replies_.front().readyAtUs;
    return readyAtUs <= nowUs ? OutputState::Ready : OutputState::Pending;
}

// A whole run of bytes at a time (a binary block is read at the speed of a
// copy): up to the count, the end of the reply, or the termination
// character, whichever comes first.
size_t SessionOutput::Take(char* buffer, size_t count, int terminationCharacter, ReadEnd& end) {
    end = ReadEnd::MaxCount;
    if (replies_.empty()) {
        return 0;
    }
    const std::string& bytes = replies_.front().bytes;
    const size_t left = bytes.size() - taken_;
    size_t copied = count < left ? count : left;
    const char* from = bytes.data() + taken_;
    if (terminationCharacter >= 0 && copied > 0) {
        const void* found = std::memchr(from, terminationCharacter, copied);
        if (found != nullptr) {
            copied = static_cast<size_t>(static_cast<const char*>(found) - from) + 1;
            // A termination character that is also the reply's last byte is
            // reported as the character the caller asked to stop at.
            end = ReadEnd::TermChar;
        }
    }
    if (copied > 0) {
        std::memcpy(buffer, from, copied);
    }
    taken_ += copied;
    if (end != ReadEnd::TermChar && taken_ == bytes.size() && copied > 0) {
        end = ReadEnd::End;
    }
    if (taken_ == bytes.size()) {
        PopFront();
    }
    return copied;
}

void SessionOutput::DiscardPartRead() {
    if (!replies_.empty() && taken_ > 0) {
        replies_.pop_front();
        taken_ = 0;
    }
}

bool SessionOutput::HoldsReply(uint64_t nowUs) const {
    return !replies_.empty() && replies_.front().readyAtUs <= nowUs;
}

size_t SessionOutput::ReadyBytes(uint64_t nowUs) const {
    size_t bytes = 0;
    for (const MessageReply& reply : replies_) {
        if (reply.readyAtUs > nowUs) break;
        bytes += reply.bytes.size();
    }
    return bytes - (replies_.empty() ? 0 : taken_);
}

void SessionOutput::Clear() {
    replies_.clear();
    taken_ = 0;
}
