#include "sim/message_buffers.h"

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

void SessionOutput::Queue(MessageReply reply) {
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

size_t SessionOutput::Take(char* buffer, size_t count, int terminationCharacter, ReadEnd& end) {
    end = ReadEnd::MaxCount;
    if (replies_.empty()) {
        return 0;
    }
    const std::string& bytes = replies_.front().bytes;
    size_t copied = 0;
    while (copied < count && taken_ < bytes.size()) {
        const char c = bytes[taken_++];
        buffer[copied++] = c;
        // A termination character that is also the reply's last byte is
        // reported as the character the caller asked to stop at.
        if (terminationCharacter >= 0 && static_cast<unsigned char>(c) == terminationCharacter) {
            end = ReadEnd::TermChar;
            break;
        }
        if (taken_ == bytes.size()) {
            end = ReadEnd::End;
            break;
        }
    }
    if (taken_ == bytes.size()) {
        replies_.pop_front();
        taken_ = 0;
    }
    return copied;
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
