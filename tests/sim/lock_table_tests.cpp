// The lock table as scripts: each case is a run of locks and unlocks by
// sessions 1, 2 and 3, with what each step answers and who may reach the
// resource after it.

#include <gtest/gtest.h>

#include <vector>

#include "sim/lock_table.h"

namespace {

enum class Op { Exclusive, Shared, Unlock, Close };

struct Step {
    Op op;
    uint32_t session;
    const char* key;      // Shared: the requested key (null: none); then the key expected ("" none, "*" made)
    int outcome;          // a LockOutcome or an UnlockOutcome, as int; Close: 1 when it released any
    const char* access;   // after the step: for sessions 1, 2, 3, 'y' may reach it, 'n' may not
    LockState state;
    const char* expectedKey = "";
};

constexpr int kGranted = static_cast<int>(LockOutcome::Granted);
constexpr int kNested = static_cast<int>(LockOutcome::Nested);
constexpr int kBusy = static_cast<int>(LockOutcome::Busy);
constexpr int kReleased = static_cast<int>(UnlockOutcome::Released);
constexpr int kStillExclusive = static_cast<int>(UnlockOutcome::StillExclusive);
constexpr int kStillShared = static_cast<int>(UnlockOutcome::StillShared);
constexpr int kNotLocked = static_cast<int>(UnlockOutcome::NotLocked);

struct Script {
    const char* name;
    std::vector<Step> steps;
};

const LockState N = LockState::None;
const LockState X = LockState::Exclusive;
const LockState S = LockState::Shared;

const Script kScripts[] = {
    {"an exclusive lock keeps the others out until it is released",
     {{Op::Exclusive, 1, nullptr, kGranted, "ynn", X},
      {Op::Exclusive, 2, nullptr, kBusy, "ynn", X},
      {Op::Shared, 2, "k", kBusy, "ynn", X},
      {Op::Unlock, 2, nullptr, kNotLocked, "ynn", X},
      {Op::Unlock, 1, nullptr, kReleased, "yyy", N},
      {Op::Exclusive, 2, nullptr, kGranted, "nyn", X}}},
    {"exclusive locks nest, and each unlock takes one back",
     {{Op::Exclusive, 1, nullptr, kGranted, "ynn", X},
      {Op::Exclusive, 1, nullptr, kNested, "ynn", X},
      {Op::Exclusive, 1, nullptr, kNested, "ynn", X},
      {Op::Unlock, 1, nullptr, kStillExclusive, "ynn", X},
      {Op::Unlock, 1, nullptr, kStillExclusive, "ynn", X},
      {Op::Unlock, 1, nullptr, kReleased, "yyy", N},
      {Op::Unlock, 1, nullptr, kNotLocked, "yyy", N}}},
    {"a shared lock admits the sessions that give its key",
     {{Op::Shared, 1, "bench", kGranted, "ynn", S, "bench"},
      {Op::Shared, 2, "other", kBusy, "ynn", S},
      {Op::Shared, 2, nullptr, kBusy, "ynn", S},
      {Op::Shared, 2, "bench", kGranted, "yyn", S, "bench"},
      {Op::Exclusive, 3, nullptr, kBusy, "yyn", S},
      {Op::Unlock, 1, nullptr, kReleased, "nyn", S},
      {Op::Unlock, 2, nullptr, kReleased, "yyy", N},
      {Op::Shared, 3, "new", kGranted, "nny", S, "new"}}},
    {"a shared lock without a requested key gets one made, and the next one another",
     {{Op::Shared, 1, nullptr, kGranted, "ynn", S, "*"},
      {Op::Shared, 1, "ignored", kNested, "ynn", S, "*"},
      {Op::Unlock, 1, nullptr, kStillShared, "ynn", S},
      {Op::Unlock, 1, nullptr, kReleased, "yyy", N},
      {Op::Shared, 2, "", kGranted, "nyn", S, "*"}}},
    {"a session that shares the resource may take it exclusively, and gives that back first",
     {{Op::Shared, 1, "k", kGranted, "ynn", S, "k"},
      {Op::Shared, 2, "k", kGranted, "yyn", S, "k"},
      {Op::Exclusive, 2, nullptr, kGranted, "nyn", X},
      {Op::Shared, 1, "k", kBusy, "nyn", X},  // nested, but the other session's exclusive lock comes first
      {Op::Unlock, 2, nullptr, kStillShared, "yyn", S},
      {Op::Unlock, 2, nullptr, kReleased, "ynn", S}}},
    {"an exclusive holder may share the resource as well",
     {{Op::Exclusive, 1, nullptr, kGranted, "ynn", X},
      {Op::Shared, 1, "k", kGranted, "ynn", X, "k"},
      {Op::Shared, 2, "k", kBusy, "ynn", X},
      {Op::Unlock, 1, nullptr, kStillShared, "ynn", S},
      {Op::Shared, 2, "k", kGranted, "yyn", S, "k"}}},
    {"closing a session releases all its locks at once",
     {{Op::Exclusive, 1, nullptr, kGranted, "ynn", X},
      {Op::Exclusive, 1, nullptr, kNested, "ynn", X},
      {Op::Shared, 1, "k", kGranted, "ynn", X, "k"},
      {Op::Close, 2, nullptr, 0, "ynn", X},
      {Op::Close, 1, nullptr, 1, "yyy", N},
      {Op::Close, 1, nullptr, 0, "yyy", N},
      {Op::Shared, 2, "fresh", kGranted, "nyn", S, "fresh"}}},
};

TEST(LockTableTest, Scripts) {
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        LockTable table;
        std::string lastMade;
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const Step& step = script.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            std::string accessKey = "junk";
            int outcome = -1;
            switch (step.op) {
            case Op::Exclusive:
            case Op::Shared: {
                const std::string requested = step.key != nullptr ? step.key : "";
                outcome = static_cast<int>(table.Lock(step.session,
                                                      step.op == Op::Exclusive ? LockKind::Exclusive : LockKind::Shared,
                                                      step.key != nullptr ? &requested : nullptr, accessKey));
                if (std::string(step.expectedKey) == "*") {
                    EXPECT_FALSE(accessKey.empty());
                    if (outcome == kGranted) {
                        EXPECT_NE(accessKey, lastMade);  // a key made anew is not the last one
                        lastMade = accessKey;
                    } else {
                        EXPECT_EQ(accessKey, lastMade);
                    }
                } else {
                    EXPECT_EQ(accessKey, step.expectedKey);
                }
                break;
            }
            case Op::Unlock:
                outcome = static_cast<int>(table.Unlock(step.session));
                break;
            case Op::Close:
                outcome = table.ReleaseAll(step.session) ? 1 : 0;
                break;
            }
            EXPECT_EQ(outcome, step.outcome);
            for (uint32_t session = 1; session <= 3; ++session) {
                EXPECT_EQ(table.MayAccess(session), step.access[session - 1] == 'y') << "session " << session;
            }
            EXPECT_EQ(table.State(), step.state);
            EXPECT_EQ(table.Empty(), step.state == LockState::None);
        }
    }
}

}  // namespace
