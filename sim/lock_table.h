#pragma once
// The locks on one resource, held by the sessions of this process.
//
// An exclusive lock lets only its session reach the resource; a shared lock
// lets only the sessions that hold it (with its key) reach it. A session may
// lock again what it holds (the locks nest, and each unlock takes one back),
// may hold a shared lock and an exclusive one at once, and may take the
// exclusive one while others share the resource with it. Sessions are plain
// numbers here; waiting for a lock is the caller's business.

#include <cstdint>
#include <map>
#include <string>

enum class LockKind { Exclusive, Shared };
enum class LockOutcome { Granted, Nested, Busy };
enum class UnlockOutcome {
    Released,         // the session holds no lock on the resource now
    StillExclusive,   // it still holds an exclusive lock (nested)
    StillShared,      // it still holds a shared lock
    NotLocked,        // it held none
};
enum class LockState { None, Exclusive, Shared };

class LockTable {
public:
    // `requestedKey` may be null or empty: a shared lock then gets a key of
    // its own making, unless the session holds one already. `accessKey` is
    // the shared lock's key; an exclusive lock leaves it empty.
    LockOutcome Lock(uint32_t session, LockKind kind, const std::string* requestedKey, std::string& accessKey);
    UnlockOutcome Unlock(uint32_t session);
    // Releases every lock of `session`; true when it held any.
    bool ReleaseAll(uint32_t session);

    bool MayAccess(uint32_t session) const;
    LockState State() const;
    bool Empty() const { return exclusiveCount_ == 0 && shared_.empty(); }

private:
    bool HoldsShared(uint32_t session) const { return shared_.count(session) != 0; }

    uint32_t exclusiveOwner_ = 0;
    uint32_t exclusiveCount_ = 0;
    std::map<uint32_t, uint32_t> shared_;  // session -> times it locked
    std::string sharedKey_;
    uint64_t keysMade_ = 0;
};
