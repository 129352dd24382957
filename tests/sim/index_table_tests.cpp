// The hash set of positions: what it finds, with keys that collide and
// past the count it was sized for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/index_table.h"

namespace {

// Every key added is found at its position, an absent one is not, also when
// every key has the same hash and when more are added than were announced.
TEST(IndexTable, FindsEachKeyAtItsPositionWhateverTheHashes) {
    for (const bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "one hash for all" : "hashes of the keys");
        std::vector<std::string> keys;
        IndexTable table(4);
        const auto hashOf = [collide](const std::string& key) {
            return collide ? 7u : HashBytes(key.data(), key.size(), false);
        };
        for (uint32_t i = 0; i < 500; ++i) {
            keys.push_back("K" + std::to_string(i));
            table.Add(hashOf(keys.back()), i);
        }
        for (uint32_t i = 0; i < 500; ++i) {
            const std::string& key = keys[i];
            EXPECT_EQ(table.Find(hashOf(key), [&](uint32_t at) { return keys[at] == key; }), i);
        }
        const std::string absent = "K500";
        EXPECT_EQ(table.Find(hashOf(absent), [&](uint32_t at) { return keys[at] == absent; }), IndexTable::kNone);
    }
}

TEST(IndexTable, CaseFoldedHashesAgreeAndNumbersSpread) {
    EXPECT_EQ(HashBytes("vxi0::1::instr", 14, true), HashBytes("VXI0::1::INSTR", 14, true));
    EXPECT_NE(HashBytes("vxi0::1::instr", 14, false), HashBytes("VXI0::1::INSTR", 14, false));
    EXPECT_NE(HashNumber(0x10) & 0xFF, HashNumber(0x20) & 0xFF);
}

}  // namespace
