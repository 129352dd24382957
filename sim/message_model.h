#pragma once
// A message-based instrument's answers: the commands it is sent, what they
// do to its properties and its error queue, and the replies they make. It
// knows nothing of files, sessions or clocks: the caller gives the time, in
// microseconds, of each command.
//
// The state (properties, error queue, the place in `reads`) belongs to the
// instrument and is shared by its sessions; each session keeps its replies
// in a SessionOutput of its own (sim/message_buffers.h).

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/message_definition.h"

// A query or command as matching sees it: without surrounding blanks, in
// lower case.
std::string FoldCommand(const std::string& text);

struct MessageReply {
    bool present = false;  // false: the command replies nothing
    std::string bytes;     // the reply with its read termination
    uint64_t readyAtUs = 0;
};

struct CommandOutcome {
    MessageReply reply;
    bool requestsService = false;
    uint64_t serviceRequestAtUs = 0;
};

class MessageModel {
public:
    // Every property starts at its default. `definition` must outlive the model.
    explicit MessageModel(const MessageDefinition& definition);

    // One complete command, without its termination, received at `nowUs`.
    CommandOutcome Command(const std::string& command, uint64_t nowUs);

    // The reply of a read that finds nothing queued and nothing pending: the
    // next of `reads`, the last one again once they are spent. False when
    // the instrument sends nothing unasked.
    bool Streamed(std::string& bytes);

    // Whether a dialogue, property, block or the error queue answers `query`.
    bool Answers(const std::string& query) const { return byQuery_.count(FoldCommand(query)) != 0; }

    bool ErrorQueueEmpty() const { return errors_.empty(); }
    // A property's value, in the form its query replies with.
    const std::string& Value(size_t property) const { return values_[property]; }

private:
    enum class Target { Dialogue, Property, Block, ErrorQuery };
    struct Match {
        Target target;
        size_t index;
    };

    MessageReply Reply(const std::string& text, uint64_t readyAtUs) const;
    bool SetProperty(const std::string& command);
    void Reset();
    void QueueError(const std::string& entry);
    std::string PopError();
    std::string BlockBytes(const BlockDefinition& block) const;

    const MessageDefinition& definition_;
    std::vector<std::string> values_;
    std::deque<std::string> errors_;
    size_t readsTaken_ = 0;
    std::unordered_map<std::string, Match> byQuery_;  // by the folded, trimmed query
};

// A value of a property as the instrument takes it: true and `canonical`
// set to the form its query replies with, or false when it is not of the
// property's type or outside its range.
bool AcceptPropertyValue(const PropertyDefinition& property, const std::string& text, std::string& canonical);

// The shortest decimal form of `value` that reads back as exactly `value`.
std::string ShortestReal(double value);
