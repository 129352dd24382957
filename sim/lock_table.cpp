#include "sim/lock_table.h"

LockOutcome LockTable::Lock(uint32_t session, LockKind kind, const std::string* requestedKey,
                            std::string& accessKey) {
    accessKey.clear();
    const bool otherExclusive = exclusiveCount_ != 0 && exclusiveOwner_ != session;
    if (otherExclusive) {
        return LockOutcome::Busy;
    }
    if (kind == LockKind::Exclusive) {
        if (exclusiveCount_ != 0) {
            ++exclusiveCount_;
            return LockOutcome::Nested;
        }
        // Others sharing the resource keep a session out unless it shares it too.
        if (!shared_.empty() && !HoldsShared(session)) {
            return LockOutcome::Busy;
        }
        exclusiveOwner_ = session;
        exclusiveCount_ = 1;
        return LockOutcome::Granted;
    }
    const auto held = shared_.find(session);
    if (held != shared_.end()) {
        ++held->second;
        accessKey = sharedKey_;
        return LockOutcome::Nested;
    }
    const bool keyGiven = requestedKey != nullptr && !requestedKey->empty();
    if (!shared_.empty()) {
        if (!keyGiven || *requestedKey != sharedKey_) {
            return LockOutcome::Busy;
        }
    } else {
        sharedKey_ = keyGiven ? *requestedKey : "visasim-key-" + std::to_string(++keysMade_);
    }
    shared_[session] = 1;
    accessKey = sharedKey_;
    return LockOutcome::Granted;
}

UnlockOutcome LockTable::Unlock(uint32_t session) {
    // The exclusive lock, taken last when a session holds both, goes first.
    if (exclusiveCount_ != 0 && exclusiveOwner_ == session) {
        if (--exclusiveCount_ != 0) {
            return UnlockOutcome::StillExclusive;
        }
        exclusiveOwner_ = 0;
        return HoldsShared(session) ? UnlockOutcome::StillShared : UnlockOutcome::Released;
    }
    const auto held = shared_.find(session);
    if (held == shared_.end()) {
        return UnlockOutcome::NotLocked;
    }
    if (--held->second != 0) {
        return UnlockOutcome::StillShared;
    }
    shared_.erase(held);
    if (shared_.empty()) {
        sharedKey_.clear();
    }
    return UnlockOutcome::Released;
}

bool LockTable::ReleaseAll(uint32_t session) {
    bool released = false;
    if (exclusiveCount_ != 0 && exclusiveOwner_ == session) {
        exclusiveCount_ = 0;
        exclusiveOwner_ = 0;
        released = true;
    }
    if (shared_.erase(session) != 0) {
        released = true;
        if (shared_.empty()) {
            sharedKey_.clear();
        }
    }
    return released;
}

bool LockTable::MayAccess(uint32_t session) const {
    if (exclusiveCount_ != 0) {
        return exclusiveOwner_ == session;
    }
    return shared_.empty() || HoldsShared(session);
}

LockState LockTable::State() const {
    if (exclusiveCount_ != 0) {
        return LockState::Exclusive;
    }
    return shared_.empty() ? LockState::None : LockState::Shared;
}
