// Composing prefixed object names into a caller's buffer, on a system with
// object namespaces (the prefix-free systems are run in child processes).

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/object_naming.h"
#include "platform/windows_version.h"

namespace {

// Runs BuildObjectName over a table of names, prefixes and capacities and checks the returned
// pointer, the text and the bytes that must stay unwritten. Each case starts from a buffer filled
// with this marker, so a stray write shows as a changed byte. The marker must not occur in an
// expected string. The fixture stops a case early on a system without prefixes, where the expected
// texts would not apply.
constexpr char kUntouched = '#';
// Larger than the highest capacity in the table, 32, so a write past the capacity still lands
// inside the buffer and is noticed.
constexpr int kBufferSize = 48;

struct NameCase {
    const char* label;
    int global;
    const char* name;
    // Counts the terminator: "Global\Name" has 7 + 4 characters and needs 12.
    int capacity;
    const char* expected;  // null: the call returns null and writes nothing
    // When true the call gets a null destination, and the local buffer is still checked to be
    // untouched.
    bool nullDestination;
};

// The capacities step across each boundary. With 9 there is room for 8 characters, the 7 of the
// prefix and one of the name; with 20 there is room for 19, the prefix and 12 letters.
const NameCase kCases[] = {
    {"null name, global", 1, nullptr, 16, nullptr, false},
    {"null name, local", 0, nullptr, 16, nullptr, false},
    {"capacity 0", 1, "Name", 0, nullptr, false},
    {"capacity -1", 1, "Name", -1, nullptr, false},
    {"most negative capacity", 1, "Name", INT_MIN, nullptr, false},
    {"null destination", 1, "Name", 16, nullptr, true},
    {"capacity 1 holds only the terminator", 1, "Name", 1, "", false},
    {"cut after the first prefix character", 1, "Name", 2, "G", false},
    {"cut inside the global prefix", 1, "Name", 7, "Global", false},
    {"global prefix exactly, nothing of the name", 1, "Name", 8, "Global\\", false},
    {"first character of the name", 1, "Name", 9, "Global\\N", false},
    {"one short of the whole name", 1, "Name", 11, "Global\\Nam", false},
    {"exact fit", 1, "Name", 12, "Global\\Name", false},
    {"room to spare", 1, "Name", 32, "Global\\Name", false},
    {"any non-zero selects global", -7, "Name", 32, "Global\\Name", false},
    {"empty name gives the prefix", 1, "", 32, "Global\\", false},
    {"cut inside the local prefix", 0, "Name", 4, "Loc", false},
    {"local prefix exactly", 0, "Name", 7, "Local\\", false},
    {"local exact fit", 0, "Name", 11, "Local\\Name", false},
    {"local with room to spare", 0, "SomeEvent", 32, "Local\\SomeEvent", false},
    {"long name cut at the capacity", 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 20,
     "Global\\ABCDEFGHIJKL", false},
};

class BuildObjectNameTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(IsWindows2000OrLater(), 1) << "these cases expect a system with object namespaces";
    }
};

TEST_F(BuildObjectNameTest, Cases) {
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.label);
        char buffer[kBufferSize];
        std::memset(buffer, kUntouched, sizeof buffer);
        char* dst = c.nullDestination ? nullptr : buffer;

        char* result = BuildObjectName(c.global, c.name, dst, c.capacity);

        // Stays 0 for a refused call, so the scan below covers the whole buffer. For "Global\N" it
        // becomes 9, the first byte after the terminator.
        size_t firstUntouched = 0;
        if (c.expected == nullptr) {
            EXPECT_EQ(result, nullptr);
        } else {
            EXPECT_EQ(result, buffer);
            EXPECT_STREQ(buffer, c.expected);
            firstUntouched = std::strlen(c.expected) + 1;
        }
        // Nothing written past the terminator, least of all past the capacity.
        for (size_t i = firstUntouched; i < sizeof buffer; ++i) {
            // One report per case is enough, so the scan ends at the first changed byte.
            if (buffer[i] != kUntouched) {
                ADD_FAILURE() << "byte " << i << " was written";
                break;
            }
        }
    }
}

}  // namespace
