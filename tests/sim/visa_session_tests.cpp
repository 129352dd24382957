// Sessions of the simulator as a program holds them: a closed session's
// number never reaches another session, every call on it is
// VI_ERROR_INV_OBJECT, and all of it holds with many threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/sim_library.h"

namespace {

const char kInstruments[] = R"({"visasim": 1, "instruments": [
  {"resource": "VXI0::8::INSTR", "timeoutMs": 250,
   "registers": [{"name": "CTRL", "address": "0x04", "width": 16},
                 {"name": "STATUS", "address": "0x06", "width": 16, "reset": "0x0042"}]}
]})";

class Sessions : public ::testing::Test {
protected:
    void SetUp() override {
        UseInstrumentText(kInstruments);
        sim_ = LoadSimLibrary("visa32.dll");
        ASSERT_NE(sim_.module, nullptr);
        ASSERT_EQ(sim_.openDefaultRM(&manager_), VI_SUCCESS);
    }
    void TearDown() override {
        if (sim_.module != nullptr) {
            sim_.close(manager_);
            FreeLibrary(sim_.module);
        }
        DeleteFileA(TestFilePath("instruments.json").c_str());
    }
    ViSession OpenInstrument() {
        ViSession session = 0;
        EXPECT_EQ(sim_.open(manager_, "VXI0::8::INSTR", VI_NULL, VI_NULL, &session), VI_SUCCESS);
        return session;
    }

    SimLibrary sim_;
    ViSession manager_ = 0;
};

// Every kind of call a program might make on a number it still holds.
void ExpectInvalidObject(const SimLibrary& sim, ViSession vi) {
    ViUInt16 value = 0;
    EXPECT_EQ(sim.in16(vi, VI_A16_SPACE, 0x06, &value), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(sim.out16(vi, VI_A16_SPACE, 0x04, 1), VI_ERROR_INV_OBJECT);
    ViUInt32 timeout = 0;
    EXPECT_EQ(sim.getAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(sim.setAttribute(vi, VI_ATTR_TMO_VALUE, 100), VI_ERROR_INV_OBJECT);
    ViAddr address = nullptr;
    EXPECT_EQ(sim.mapAddress(vi, VI_A16_SPACE, 0, 0x10, VI_FALSE, VI_NULL, &address), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(sim.unmapAddress(vi), VI_ERROR_INV_OBJECT);
    ViSession opened = 0;
    EXPECT_EQ(sim.open(vi, "VXI0::8::INSTR", VI_NULL, VI_NULL, &opened), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(sim.close(vi), VI_ERROR_INV_OBJECT);
    // A peek cannot answer a status: it reads all ones and touches nothing.
    value = 0;
    sim.peek16(vi, reinterpret_cast<ViAddr>(0x06), &value);
    EXPECT_EQ(value, 0xFFFF);
}

TEST_F(Sessions, EveryCallOnAClosedSessionIsAnInvalidObject) {
    const ViSession session = OpenInstrument();
    ASSERT_EQ(sim_.close(session), VI_SUCCESS);
    ExpectInvalidObject(sim_, session);
}

TEST_F(Sessions, EveryCallOnAClosedManagersSessionIsAnInvalidObject) {
    const ViSession session = OpenInstrument();
    ASSERT_EQ(sim_.close(manager_), VI_SUCCESS);
    ExpectInvalidObject(sim_, session);
    ExpectInvalidObject(sim_, manager_);
    manager_ = 0;
}

TEST_F(Sessions, ANumberNeverGivenIsAnInvalidObject) {
    for (const ViSession number : {ViSession{1}, ViSession{0xFFF}, ViSession{0x12345678}, ViSession{0xFFFFFFFF}}) {
        ExpectInvalidObject(sim_, number);
    }
    EXPECT_EQ(sim_.close(VI_NULL), VI_WARN_NULL_OBJECT);
}

// More opens and closes than the simulator has places for sessions: a closed
// session's number is not given out again, and the closed ones stay invalid
// while new sessions take their places.
TEST_F(Sessions, AClosedSessionsNumberIsNotGivenOutAgain) {
    std::set<ViSession> given{manager_};
    std::vector<ViSession> closed;
    for (int i = 0; i < 10000; ++i) {
        const ViSession session = OpenInstrument();
        ASSERT_NE(session, 0u);
        EXPECT_TRUE(given.insert(session).second) << "session 0x" << std::hex << session << " given twice";
        ASSERT_EQ(sim_.close(session), VI_SUCCESS);
        closed.push_back(session);
    }
    const ViSession open = OpenInstrument();
    for (const ViSession session : {closed.front(), closed[4096], closed.back()}) {
        ExpectInvalidObject(sim_, session);
    }
    ViUInt16 value = 0;
    EXPECT_EQ(sim_.in16(open, VI_A16_SPACE, 0x06, &value), VI_SUCCESS);
    EXPECT_EQ(value, 0x0042);
}

TEST_F(Sessions, AManagersNumberIsNotGivenOutAgain) {
    std::set<ViSession> given{manager_};
    for (int i = 0; i < 5000; ++i) {
        ViSession manager = 0;
        ASSERT_EQ(sim_.openDefaultRM(&manager), VI_SUCCESS);
        EXPECT_TRUE(given.insert(manager).second);
        ASSERT_EQ(sim_.close(manager), VI_SUCCESS);
        ViSession session = 0;
        EXPECT_EQ(sim_.open(manager, "VXI0::8::INSTR", VI_NULL, VI_NULL, &session), VI_ERROR_INV_OBJECT);
    }
}

TEST_F(Sessions, AnInstrumentSessionIsNotAManager) {
    const ViSession session = OpenInstrument();
    ViSession other = 0;
    EXPECT_EQ(sim_.open(session, "VXI0::8::INSTR", VI_NULL, VI_NULL, &other), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(other, 0u);
}

// Threads that each open managers and sessions, use them and close them, and
// one that calls on numbers already closed, at once. Every call answers what
// it would answer alone, and no number is given twice.
TEST_F(Sessions, ManyThreadsOpenUseAndCloseAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::vector<ViSession> stale;
    for (int i = 0; i < 32; ++i) {
        stale.push_back(OpenInstrument());
        sim_.close(stale.back());
    }
    std::atomic<int> wrong{0};
    std::atomic<bool> done{false};
    std::vector<std::vector<ViSession>> given(kThreads);
    std::thread prober([&] {
        while (!done.load()) {
            for (const ViSession session : stale) {
                ViUInt16 value = 0;
                if (sim_.in16(session, VI_A16_SPACE, 0x06, &value) != VI_ERROR_INV_OBJECT ||
                    sim_.close(session) != VI_ERROR_INV_OBJECT) {
                    ++wrong;
                }
            }
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                ViSession manager = 0;
                ViSession session = 0;
                if (sim_.openDefaultRM(&manager) != VI_SUCCESS ||
                    sim_.open(manager, "VXI0::8::INSTR", VI_NULL, VI_NULL, &session) != VI_SUCCESS) {
                    ++wrong;
                    continue;
                }
                given[t].push_back(manager);
                given[t].push_back(session);
                ViUInt16 value = 0;
                ViUInt32 timeout = 0;
                const ViUInt32 mine = 1000 + static_cast<ViUInt32>(t);
                if (sim_.in16(session, VI_A16_SPACE, 0x06, &value) != VI_SUCCESS || value != 0x0042 ||
                    sim_.setAttribute(session, VI_ATTR_TMO_VALUE, mine) != VI_SUCCESS ||
                    sim_.getAttribute(session, VI_ATTR_TMO_VALUE, &timeout) != VI_SUCCESS || timeout != mine) {
                    ++wrong;
                }
                // Half the rounds close the session itself, half only its manager.
                if (round % 2 == 0 && sim_.close(session) != VI_SUCCESS) {
                    ++wrong;
                }
                if (sim_.close(manager) != VI_SUCCESS ||
                    sim_.in16(session, VI_A16_SPACE, 0x06, &value) != VI_ERROR_INV_OBJECT) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    done.store(true);
    prober.join();
    EXPECT_EQ(wrong.load(), 0);
    std::set<ViSession> all(stale.begin(), stale.end());
    all.insert(manager_);
    size_t count = stale.size() + 1;
    for (const auto& numbers : given) {
        all.insert(numbers.begin(), numbers.end());
        count += numbers.size();
    }
    EXPECT_EQ(all.size(), count) << "a number was given twice";
}

}  // namespace
