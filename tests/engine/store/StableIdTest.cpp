/*
 * Checks the text form of StableId and its two 64-bit halves. A table drives parsing and
 * formatting, a fixed id pins which digits land in which half, and a loop over generated ids
 * checks that they are non-nil, distinct and survive a round trip through text.
 */
#include "engine/store/StableId.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace sw {
namespace {

struct ParseCase {
    const char* text;
    const char* expected;  // lowercase form, or nullptr when the text must be rejected
};

TEST(StableId, ParseAndFormat) {
    // Apart from the empty, 35- and 37-character rows, each rejected text is exactly 36 characters
    // long, so a length check alone cannot pass this table.
    const ParseCase cases[] = {
        {"0123abcd-4567-89ef-a0b1-c2d3e4f56789", "0123abcd-4567-89ef-a0b1-c2d3e4f56789"},
        {"0123ABCD-4567-89EF-A0B1-C2D3E4F56789", "0123abcd-4567-89ef-a0b1-c2d3e4f56789"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"ffffffff-ffff-ffff-ffff-ffffffffffff", "ffffffff-ffff-ffff-ffff-ffffffffffff"},
        {"", nullptr},
        {"0123abcd-4567-89ef-a0b1-c2d3e4f5678", nullptr},    // 35 characters
        {"0123abcd-4567-89ef-a0b1-c2d3e4f567890", nullptr},  // 37 characters
        {"0123abcd4567-89ef-a0b1-c2d3e4f56789-", nullptr},   // hyphen moved
        {"0123abc-d4567-89ef-a0b1-c2d3e4f56789", nullptr},   // hyphen moved
        {"0123abcd-4567-89ef-a0b1c-2d3e4f56789", nullptr},   // hyphen moved
        {"0123abcd04567089ef0a0b10c2d3e4f56789", nullptr},   // no hyphens
        {"0123abcg-4567-89ef-a0b1-c2d3e4f56789", nullptr},   // 'g'
        {"0123abcd-4567-89ef-a0b1-c2d3e4f5678 ", nullptr},   // trailing space
        {"{123abcd-4567-89ef-a0b1-c2d3e4f5678}", nullptr},   // braces
        {"0123abcd-+567-89ef-a0b1-c2d3e4f56789", nullptr},   // sign
        {"0123abcd-4567-89ef-a0b1-c2d3e4f5678\xc3", nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<StableId> id = StableId::Parse(c.text);
        if (!c.expected) {
            EXPECT_FALSE(id.has_value());
            continue;
        }
        // Must be an ASSERT: the lines below dereference the optional. A failure also ends the
        // test, so later rows do not run.
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(id->ToString(), c.expected);
        EXPECT_EQ(StableId::Parse(id->ToString()), id);
    }
}

TEST(StableId, HalvesFollowTheTextOrder) {
    std::optional<StableId> id = StableId::Parse("01234567-89ab-cdef-fedc-ba9876543210");
    ASSERT_TRUE(id.has_value());
    // The first three groups (8 + 4 + 4 digits) fill hi, the last two (4 + 12) fill lo.
    EXPECT_EQ(id->hi, 0x0123456789abcdefull);
    EXPECT_EQ(id->lo, 0xfedcba9876543210ull);
    // The extra parentheses stop the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((StableId{0x0123456789abcdefull, 0xfedcba9876543210ull}), *id);
}

TEST(StableId, GeneratedIdsAreDistinctAndRoundTrip) {
    std::unordered_set<StableId> seen;
    for (int i = 0; i < 1000; ++i) {
        StableId id = StableId::Generate();
        EXPECT_FALSE(id.IsNil());
        // insert() returns false in second when an equal id is already in the set.
        EXPECT_TRUE(seen.insert(id).second);
        std::string text = id.ToString();
        // 32 hex digits plus 4 hyphens.
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(StableId::Parse(text), id);
    }
}

}  // namespace
}  // namespace sw
