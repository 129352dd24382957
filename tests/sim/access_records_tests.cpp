// The records of the sessions' access settings: a record answers only for
// its own session's number, and shows what was last copied into it.

#include <gtest/gtest.h>

#include "sim/access_records.h"

namespace {

constexpr uint32_t kSlot = 7;
constexpr uint32_t kFirst = (1u << 12) | kSlot;   // generation 1 of the slot
constexpr uint32_t kSecond = (2u << 12) | kSlot;  // the slot's next session

TEST(AccessRecords, ARecordAnswersOnlyForItsOpenSession) {
    static AccessRecords records;
    SessionSettings settings;
    settings.Reset();
    AccessRecordView view;
    EXPECT_FALSE(records.Read(kFirst, false, view));
    records.Open(kFirst, settings);
    EXPECT_TRUE(records.Read(kFirst, false, view));
    EXPECT_FALSE(records.Read(kSecond, false, view));
    records.Close(kFirst);
    EXPECT_FALSE(records.Read(kFirst, false, view));
}

TEST(AccessRecords, AStaleCloseLeavesTheSlotsNewSession) {
    static AccessRecords records;
    SessionSettings settings;
    settings.Reset();
    records.Open(kFirst, settings);
    records.Open(kSecond, settings);
    records.Close(kFirst);
    AccessRecordView view;
    EXPECT_TRUE(records.Read(kSecond, false, view));
}

TEST(AccessRecords, SettingsAndTheWindowAreCopiedIn) {
    static AccessRecords records;
    SessionSettings settings;
    settings.Reset();
    settings.srcByteOrder = VI_LITTLE_ENDIAN;
    records.Open(kFirst, settings);
    AccessRecordView view;
    ASSERT_TRUE(records.Read(kFirst, true, view));
    EXPECT_EQ(view.srcByteOrder, VI_LITTLE_ENDIAN);
    EXPECT_EQ(view.destByteOrder, VI_BIG_ENDIAN);
    EXPECT_TRUE(view.srcIncrement);
    EXPECT_FALSE(view.window.mapped);

    settings.destIncrement = 0;
    settings.winByteOrder = VI_LITTLE_ENDIAN;
    records.Sync(kFirst, settings);
    records.SetWindow(kFirst, SessionWindow{true, VI_A24_SPACE, 0x100, 0x20});
    ASSERT_TRUE(records.Read(kFirst, true, view));
    EXPECT_FALSE(view.destIncrement);
    EXPECT_EQ(view.winByteOrder, VI_LITTLE_ENDIAN);
    EXPECT_TRUE(view.window.mapped);
    EXPECT_EQ(view.window.base, 0x100u);
    EXPECT_EQ(view.window.size, 0x20u);

    // A session that opens in the slot starts from its own settings and no window.
    settings.Reset();
    records.Open(kSecond, settings);
    ASSERT_TRUE(records.Read(kSecond, true, view));
    EXPECT_EQ(view.srcByteOrder, VI_BIG_ENDIAN);
    EXPECT_FALSE(view.window.mapped);
    // A sync for the closed one changes nothing.
    settings.srcByteOrder = VI_LITTLE_ENDIAN;
    records.Sync(kFirst, settings);
    ASSERT_TRUE(records.Read(kSecond, false, view));
    EXPECT_EQ(view.srcByteOrder, VI_BIG_ENDIAN);
}

}  // namespace
