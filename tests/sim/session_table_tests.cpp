// The table of open objects: numbers that a closed object's holder can never
// reach another object with, and the table from many threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "sim/session_table.h"

namespace {

using Table = SessionTable<int>;

// Wraps a plain int as a shared object, so a test can tell by value which object a number leads
// to.
std::shared_ptr<int> Value(int value) {
    return std::make_shared<int>(value);
}

TEST(SessionTable, FindsAnOpenNumberAndNothingElse) {
    Table table;
    const uint32_t number = table.Add(Value(7));
    ASSERT_NE(number, 0u);
    ASSERT_NE(table.Find(number), nullptr);
    EXPECT_EQ(*table.Find(number), 7);
    // The low kIndexBits bits of a number are its slot and the bits above them its generation. So
    // 1 is slot 1 with generation 0, number + 1 points at the neighbouring slot, and the XOR keeps
    // the slot but flips the lowest generation bit. A lookup that compared only the slot would
    // wrongly accept that last one.
    for (const uint32_t other : {0u, 1u, number + 1, number ^ (1u << Table::kIndexBits), 0xFFFFFFFFu}) {
        EXPECT_EQ(table.Find(other), nullptr) << std::hex << other;
    }
}

TEST(SessionTable, AClosedNumberFindsNothingAndIsNotClosedTwice) {
    Table table;
    const uint32_t number = table.Add(Value(1));
    ASSERT_NE(table.Remove(number), nullptr);
    EXPECT_EQ(table.Find(number), nullptr);
    // Read reports through its result whether the number was open. The callback is empty because
    // only the refusal matters here.
    EXPECT_FALSE(table.Read(number, [](const int&) {}));
    EXPECT_EQ(table.Remove(number), nullptr);
}

TEST(SessionTable, NoNumberComesBackWithinManyOpensAndCloses) {
    Table table;
    std::set<uint32_t> seen;
    // More than one turn of every slot: the slot of a closed number is taken
    // last, and again with its next generation.
    for (uint32_t i = 0; i < 3 * Table::kSlots; ++i) {
        const uint32_t number = table.Add(Value(static_cast<int>(i)));
        ASSERT_NE(number, 0u);
        // insert() returns false in second when the set already holds the number, which is how a
        // repeat is caught.
        EXPECT_TRUE(seen.insert(number).second) << "number 0x" << std::hex << number << " given twice";
        // Closing at once keeps the table nearly empty, so 3 * kSlots numbers can be drawn without
        // Add running out of slots.
        table.Remove(number);
    }
}

TEST(SessionTable, AClosedNumberOfAReusedSlotStillFindsNothing) {
    Table table;
    std::vector<uint32_t> closed;
    // Each object is closed before the next is added, so this pass walks through the slots and
    // leaves a closed number behind for each.
    for (uint32_t i = 0; i < Table::kSlots; ++i) {
        closed.push_back(table.Add(Value(0)));
        table.Remove(closed.back());
    }
    // Every slot is taken again now, each one by a new generation.
    std::vector<uint32_t> open;
    // These objects stay open. That kSlots Adds in a row succeed shows that the table is full and
    // that every slot from the first pass has a new occupant.
    for (uint32_t i = 0; i < Table::kSlots; ++i) {
        open.push_back(table.Add(Value(1)));
        ASSERT_NE(open.back(), 0u);
    }
    for (const uint32_t number : closed) {
        EXPECT_EQ(table.Find(number), nullptr);
        EXPECT_EQ(table.Remove(number), nullptr);
    }
    // The stale Remove calls above must not have touched the new occupants. Had Remove looked only
    // at the slot bits, these lookups would come back null.
    for (const uint32_t number : open) {
        EXPECT_NE(table.Find(number), nullptr);
    }
}

TEST(SessionTable, TheTagIsThatOfTheOpenNumberOnly) {
    Table table;
    // A tag is compared by address, not by the int it points to, so two static objects serve as
    // two distinct tags.
    static const int kFirst = 1;
    static const int kSecond = 2;
    const uint32_t first = table.Add(Value(1), &kFirst);
    EXPECT_EQ(table.TagOf(first), &kFirst);
    EXPECT_EQ(table.TagOf(first + 1), nullptr);
    // Masking with kSlots - 1 strips the generation and leaves the bare slot, which must not be
    // enough to read the tag.
    EXPECT_EQ(table.TagOf(first & (Table::kSlots - 1)), nullptr);
    table.Remove(first);
    EXPECT_EQ(table.TagOf(first), nullptr);
    // The slot's next occupant: the closed number still reads no tag.
    uint32_t second = 0;
    // Each object added here stays open, so the next Add has to take a different slot and the slot
    // of the first number comes up within kSlots rounds. If it never did, second would stay 0 and
    // the assertion below would fail.
    for (uint32_t i = 0; i < Table::kSlots && second == 0; ++i) {
        const uint32_t number = table.Add(Value(2), &kSecond);
        if ((number & (Table::kSlots - 1)) == (first & (Table::kSlots - 1))) {
            second = number;
        }
    }
    ASSERT_NE(second, 0u);
    EXPECT_EQ(table.TagOf(second), &kSecond);
    EXPECT_EQ(table.TagOf(first), nullptr);
}

TEST(SessionTable, AFullTableGivesNoNumber) {
    Table table;
    for (uint32_t i = 0; i < Table::kSlots; ++i) {
        ASSERT_NE(table.Add(Value(0)), 0u);
    }
    // Every slot is still occupied, and 0 is the result that stands for no number.
    EXPECT_EQ(table.Add(Value(0)), 0u);
}

TEST(SessionTable, ASlotWhoseGenerationsAreSpentIsNeverTakenAgain) {
    Table table;
    // Puts slot 0 at its last generation directly instead of opening and closing it that many
    // times. The test relies on a new table handing out slot 0 first, which the assertion on the
    // slot bits checks.
    table.SetGenerationForTest(0, Table::kLastGeneration);
    const uint32_t last = table.Add(Value(0));
    ASSERT_EQ(last & (Table::kSlots - 1), 0u);
    EXPECT_EQ(last >> Table::kIndexBits, Table::kLastGeneration);
    table.Remove(last);
    // With slot 0 retired, kSlots - 1 slots remain, so this many rounds go over all of them more
    // than twice and would meet slot 0 if it were still in use.
    for (uint32_t i = 0; i < 2 * Table::kSlots; ++i) {
        const uint32_t number = table.Add(Value(0));
        ASSERT_NE(number, 0u);
        EXPECT_NE(number & (Table::kSlots - 1), 0u) << "the spent slot was taken again";
        EXPECT_NE(number >> Table::kIndexBits, 0u) << "a number of generation 0 (the wrapped one) was given";
        table.Remove(number);
    }
}

TEST(SessionTable, AnObjectFoundStaysValidWhenClosedMeanwhile) {
    Table table;
    const uint32_t number = table.Add(Value(42));
    // The returned shared_ptr is an owner in its own right, so the int outlives the table's
    // reference to it.
    const std::shared_ptr<int> found = table.Find(number);
    table.Remove(number);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, 42);
}

TEST(SessionTable, ForEachWhereVisitsTheMatchingOpenObjects) {
    Table table;
    const uint32_t one = table.Add(Value(1));
    const uint32_t two = table.Add(Value(2));
    const uint32_t other = table.Add(Value(1));
    // This object also holds 1 but is closed, so a visit that skipped the check for open slots
    // would report two numbers instead of one.
    table.Remove(other);
    std::vector<uint32_t> ones;
    table.ForEachWhere([](const int& value) { return value == 1; }, [&ones](uint32_t number) { ones.push_back(number); });
    ASSERT_EQ(ones.size(), 1u);
    EXPECT_EQ(ones[0], one);
    EXPECT_NE(table.Find(two), nullptr);
}

// What it does with a number may close it, and others: the table is not
// held while it acts.
TEST(SessionTable, ForEachWhereMayCloseWhatItVisits) {
    Table table;
    std::vector<uint32_t> numbers;
    for (int i = 0; i < 10; ++i) {
        numbers.push_back(table.Add(Value(i % 2)));
    }
    int closed = 0;
    table.ForEachWhere([](const int& value) { return value == 1; }, [&](uint32_t number) {
        // Only a Remove that really closed something is counted, so the total is 5: the odd values
        // of i from 0 to 9.
        closed += table.Remove(number) != nullptr ? 1 : 0;
    });
    EXPECT_EQ(closed, 5);
    for (size_t i = 0; i < numbers.size(); ++i) {
        // Even positions hold 0, did not match, and must still be open.
        EXPECT_EQ(table.Find(numbers[i]) != nullptr, i % 2 == 0);
    }
}

// Threads that open, use and close their own objects while another one calls
// on numbers already closed: every number is given once, every open number
// finds its own object, and no closed number finds anything.
TEST(SessionTable, ManyThreadsAtOnce) {
    Table table;
    constexpr int kThreads = 8;
    constexpr int kRounds = 4000;
    // Sized before any thread starts, so the address of given[t] stays fixed. Each worker appends
    // only to its own inner vector, which needs no lock, and uses that vector's address as its
    // tag.
    std::vector<std::vector<uint32_t>> given(kThreads);
    // The threads only count failures here, and the main thread asserts on the total once they
    // have been joined.
    std::atomic<int> wrong{0};
    std::atomic<bool> done{false};
    std::vector<uint32_t> stale;
    for (int i = 0; i < 64; ++i) {
        stale.push_back(table.Add(Value(-1)));
        table.Remove(stale.back());
    }
    std::thread prober([&] {
        while (!done.load()) {
            for (const uint32_t number : stale) {
                // Remove is tried as well, because a stale number that closed a reused slot would
                // take away a worker's object.
                if (table.Find(number) != nullptr || table.TagOf(number) != nullptr || table.Remove(number) != nullptr) {
                    ++wrong;
                }
            }
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value since the loop goes on changing it. The captures by reference
        // stay valid because all threads are joined before the test returns.
        workers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // A value no other round uses: thread 2 in round 5 stores 2 * 4000 + 5 = 8005.
                const int mine = t * kRounds + round;
                const uint32_t number = table.Add(Value(mine), &given[t]);
                if (number == 0) {
                    ++wrong;
                    // A 0 must stay out of the list, or several of them would look like a number
                    // given twice.
                    continue;
                }
                given[t].push_back(number);
                const std::shared_ptr<int> found = table.Find(number);
                if (found == nullptr || *found != mine || table.TagOf(number) != &given[t]) {
                    ++wrong;
                }
                if (table.Remove(number) == nullptr || table.Find(number) != nullptr) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Set only after the workers are joined, so the prober runs beside them to the end. It must
    // come before the prober's join, which would otherwise wait forever.
    done.store(true);
    prober.join();
    EXPECT_EQ(wrong.load(), 0);
    // The set drops duplicates while count does not. Without failures both reach 64 + 8 * 4000 =
    // 32064.
    std::set<uint32_t> all(stale.begin(), stale.end());
    size_t count = stale.size();
    for (const auto& numbers : given) {
        all.insert(numbers.begin(), numbers.end());
        count += numbers.size();
    }
    EXPECT_EQ(all.size(), count) << "a number was given twice";
}

}  // namespace
