// Flags and int arrays in the store: the byte format, its Base64 text and damaged values.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/core/PrefsCodec.h"

namespace {

// One row pairs an array with the literal text it must be stored as. The text is checked as well
// as the round trip, because an error made alike in writing and reading would still return the
// right numbers.
struct Vector {
    std::vector<int32_t> values;
    const char* text;
};

TEST(PrefsCodec, IntArraysHaveTheDocumentedText) {
    auto store = sw::SettingsStore::OpenInMemory();
    // The text is Base64 of a marker byte 01 followed by four bytes for each value, lowest byte
    // first. The array {3} becomes 01 03 00 00 00 and so "AQMAAAA="; an empty array is the marker
    // alone, "AQ==".
    const Vector cases[] = {{{}, "AQ=="}, {{3}, "AQMAAAA="}, {{0, 2}, "AQAAAAACAAAA"}, {{-1}, "Af////8="},
                           // Distinct bytes in every position: a swap or a wrong byte order shows.
                           {{256}, "AQABAAA="}, {{0x01020304}, "AQQDAgE="}, {{INT32_MIN}, "AQAAAIA="},
                           {{256, 0x01020304, INT32_MIN}, "AQABAAAEAwIBAAAAgA=="}};
    for (const Vector& c : cases) {
        // The rows share one key, so each write also has to replace the previous row's value,
        // whatever its length.
        ASSERT_TRUE(PrefsCodec::SetIntArray(*store, "k", c.values));
        EXPECT_EQ(store->GetString("k"), c.text);
        EXPECT_EQ(PrefsCodec::GetIntArray(*store, "k"), c.values) << c.text;
    }
}

TEST(PrefsCodec, MissingKeysAndDefaults) {
    auto store = sw::SettingsStore::OpenInMemory();
    EXPECT_TRUE(PrefsCodec::GetIntArray(*store, "none").empty());
    EXPECT_TRUE(PrefsCodec::GetIntArray(*store, "none", 0, 0).empty());
    // For a missing key the last two arguments are a fill value and a count, so 7 and 3 give three
    // sevens. The line before has a count of 0 and gives no elements.
    EXPECT_EQ(PrefsCodec::GetIntArray(*store, "none", 7, 3), (std::vector<int32_t>{7, 7, 7}));
    store->SetString("empty", "AQ==");
    EXPECT_TRUE(PrefsCodec::GetIntArray(*store, "empty", 0, 5).empty());  // present: read as stored
}

TEST(PrefsCodec, DamagedArraysAreLoggedAndReadAsEmpty) {
    auto store = sw::SettingsStore::OpenInMemory();
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"AQMAAA==", "Corrupt preference file for k"},  // 01 03 00 00: three bytes of payload
        {"AgMAAAA=", "k is not a Int32 array"},         // marker 2
        {"not base64!", "Corrupt preference file for k"},
        {"AQ=", "Corrupt preference file for k"},
        {"", "Corrupt preference file for k"},
        {"====", "Corrupt preference file for k"},  // padding in the first two places
        {"AQ=A", "Corrupt preference file for k"},  // a character after padding
        {"AQ==AQ==", "Corrupt preference file for k"},  // padding before the end
    };
    for (const Case& c : cases) {
        // A new capture for each row keeps the message logged for one row from satisfying the
        // check of the next, as nearly all rows expect the same words.
        sw::ScopedLogCapture cap;
        // The text goes straight into the store, past the codec, since SetIntArray would only
        // write well-formed values.
        store->SetString("k", c.text);
        EXPECT_TRUE(PrefsCodec::GetIntArray(*store, "k").empty()) << c.text;
        EXPECT_TRUE(cap.Contains(c.message)) << c.text;
    }
}

TEST(PrefsCodec, FlagsAreExactlyOne) {
    auto store = sw::SettingsStore::OpenInMemory();
    EXPECT_FALSE(PrefsCodec::GetBool(*store, "f"));
    EXPECT_TRUE(PrefsCodec::GetBool(*store, "f", true));
    EXPECT_TRUE(PrefsCodec::SetBool(*store, "f", true));
    EXPECT_EQ(store->GetInt("f"), 1);
    EXPECT_TRUE(PrefsCodec::GetBool(*store, "f"));
    // The default is true in the read that follows, so a false result shows that the stored 2 was
    // used and that it does not count as set.
    store->SetInt("f", 2);
    EXPECT_FALSE(PrefsCodec::GetBool(*store, "f", true));
}

}  // namespace
