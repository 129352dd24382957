#include "sim/message_model.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool StartsWithFolded(const std::string& folded, const std::string& prefix) {
    return folded.size() >= prefix.size() && folded.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWithFolded(const std::string& folded, const std::string& suffix) {
    return folded.size() >= suffix.size() && folded.compare(folded.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A decimal number: strtod's hexadecimal form ("0x5") is no instrument's.
bool ParseReal(const std::string& text, double& value) {
    if (text.empty() || IsBlank(text.front()) || text.find_first_of("xX") != std::string::npos) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(value);
}

bool ParseWhole(const std::string& text, long long& value) {
    if (text.empty() || IsBlank(text.front())) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() + text.size() && errno != ERANGE;
}

bool InRange(const PropertyDefinition& property, double value) {
    return (!property.hasMin || value >= property.min) && (!property.hasMax || value <= property.max);
}

}  // namespace

std::string FoldCommand(const std::string& text) {
    return Lower(Trim(text));
}

// Of the forms %g gives at each precision that read back exactly, the one
// with the fewest characters ("10" rather than "1e+01").
std::string ShortestReal(double value) {
    std::string shortest;
    for (int precision = 1; precision <= 17; ++precision) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value && (shortest.empty() || std::strlen(buffer) < shortest.size())) {
            shortest = buffer;
        }
    }
    return shortest;
}

bool AcceptPropertyValue(const PropertyDefinition& property, const std::string& text, std::string& canonical) {
    switch (property.type) {
        case PropertyType::Float: {
            double value = 0;
            if (!ParseReal(text, value) || !InRange(property, value)) return false;
            canonical = ShortestReal(value);
            return true;
        }
        case PropertyType::Int: {
            long long value = 0;
            if (!ParseWhole(text, value) || !InRange(property, static_cast<double>(value))) return false;
            canonical = std::to_string(value);
            return true;
        }
        case PropertyType::Choice:
            for (const std::string& choice : property.choices) {
                if (Lower(choice) == Lower(text)) {
                    canonical = choice;
                    return true;
                }
            }
            return false;
        case PropertyType::Text:
            canonical = text;
            return true;
    }
    return false;
}

MessageModel::MessageModel(const MessageDefinition& definition) : definition_(definition) {
    for (const PropertyDefinition& property : definition_.properties) {
        values_.push_back(property.defaultValue);
    }
    // The first of two targets with one query wins; the file reader refuses
    // such a file, so this is only the order of look-up.
    auto add = [this](const std::string& query, Target target, size_t index) {
        if (!query.empty()) {
            byQuery_.emplace(FoldCommand(query), Match{target, index});
        }
    };
    for (size_t i = 0; i < definition_.dialogues.size(); ++i) add(definition_.dialogues[i].query, Target::Dialogue, i);
    if (definition_.errors.present) add(definition_.errors.query, Target::ErrorQuery, 0);
    for (size_t i = 0; i < definition_.properties.size(); ++i) add(definition_.properties[i].get, Target::Property, i);
    for (size_t i = 0; i < definition_.blocks.size(); ++i) add(definition_.blocks[i].query, Target::Block, i);
}

MessageReply MessageModel::Reply(const std::string& text, uint64_t readyAtUs) const {
    MessageReply reply;
    reply.present = true;
    reply.bytes = text + definition_.readTermination;
    reply.readyAtUs = readyAtUs;
    return reply;
}

CommandOutcome MessageModel::Command(const std::string& command, uint64_t nowUs) {
    CommandOutcome outcome;
    const std::string folded = FoldCommand(command);
    if (folded.empty()) {
        return outcome;  // an empty message: nothing to do, and no error
    }
    const auto found = byQuery_.find(folded);
    if (found == byQuery_.end()) {
        if (!SetProperty(command)) {
            QueueError(definition_.errors.command);
        }
        return outcome;
    }
    const Match& match = found->second;
    switch (match.target) {
        case Target::Dialogue: {
            const DialogueDefinition& dialogue = definition_.dialogues[match.index];
            if (dialogue.reset) Reset();
            if (dialogue.answers) outcome.reply = Reply(dialogue.reply, nowUs + dialogue.delayUs);
            if (dialogue.requestsService) {
                outcome.requestsService = true;
                outcome.serviceRequestAtUs = nowUs + dialogue.serviceRequestAfterUs;
            }
            break;
        }
        case Target::ErrorQuery:
            outcome.reply = Reply(PopError(), nowUs);
            break;
        case Target::Property:
            outcome.reply = Reply(values_[match.index], nowUs);
            break;
        case Target::Block:
            outcome.reply = Reply(BlockBytes(definition_.blocks[match.index]), nowUs);
            break;
    }
    return outcome;
}

// "VOLT {}": the command must start and end as the setter does (without
// case), and what lies between is the value.
bool MessageModel::SetProperty(const std::string& command) {
    const std::string trimmed = Trim(command);
    const std::string folded = Lower(trimmed);
    for (size_t i = 0; i < definition_.properties.size(); ++i) {
        const PropertyDefinition& property = definition_.properties[i];
        if (!property.settable) continue;
        const std::string before = Lower(property.setBefore);
        const std::string after = Lower(property.setAfter);
        if (folded.size() < before.size() + after.size() || !StartsWithFolded(folded, before) ||
            !EndsWithFolded(folded, after)) {
            continue;
        }
        const std::string value =
            Trim(trimmed.substr(before.size(), trimmed.size() - before.size() - after.size()));
        std::string canonical;
        if (AcceptPropertyValue(property, value, canonical)) {
            values_[i] = canonical;
        } else {
            QueueError(definition_.errors.range);
        }
        return true;
    }
    return false;
}

void MessageModel::Reset() {
    for (size_t i = 0; i < values_.size(); ++i) {
        values_[i] = definition_.properties[i].defaultValue;
    }
    errors_.clear();
}

// A full queue keeps its oldest entries: the newest is the one lost.
void MessageModel::QueueError(const std::string& entry) {
    if (!definition_.errors.present || errors_.size() >= definition_.errors.queueLength) {
        return;
    }
    errors_.push_back(entry);
}

std::string MessageModel::PopError() {
    if (errors_.empty()) {
        return definition_.errors.none;
    }
    std::string oldest = errors_.front();
    errors_.pop_front();
    return oldest;
}

bool MessageModel::Streamed(std::string& bytes) {
    if (definition_.reads.empty()) {
        return false;
    }
    const size_t index = readsTaken_ < definition_.reads.size() ? readsTaken_ : definition_.reads.size() - 1;
    if (readsTaken_ < definition_.reads.size()) {
        ++readsTaken_;
    }
    bytes = definition_.reads[index] + definition_.readTermination;
    return true;
}

// An IEEE 488.2 definite-length block: '#', the count of the length's
// digits, the length in bytes, the values in the block's width and order.
std::string MessageModel::BlockBytes(const BlockDefinition& block) const {
    const size_t bytesPerValue = static_cast<size_t>(block.width / 8);
    std::string data;
    data.reserve(block.data.size() * bytesPerValue);
    for (int64_t value : block.data) {
        const uint64_t bits = static_cast<uint64_t>(value);
        for (size_t i = 0; i < bytesPerValue; ++i) {
            const size_t shift = block.bigEndian ? (bytesPerValue - 1 - i) * 8 : i * 8;
            data += static_cast<char>((bits >> shift) & 0xFF);
        }
    }
    const std::string length = std::to_string(data.size());
    return "#" + std::to_string(length.size()) + length + data;
}
