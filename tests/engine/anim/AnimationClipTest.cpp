/*
 * Checks how an AnimationClip is read from JSON, both the fields a good text yields and the
 * message a bad one causes. Each text is parsed by nlohmann::json and handed to sw::ReadValue,
 * which returns the clip or throws sw::GameError. The first test looks into one clip with three
 * tracks and two events; the second runs a table of faulty texts. The tests share no state, so
 * their order does not matter.
 */
#include "engine/anim/AnimationClip.h"
#include "engine/core/ValueReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

using sw::AnimationClip;
using sw::AnimationEvent;
using sw::TrackProperty;

TEST(AnimationClip, ParsesTracksAndEvents) {
    const AnimationClip clip = sw::ReadValue<AnimationClip>(nlohmann::json::parse(R"({
        "loop": true,
        "tracks": [
            {"path": "", "property": "position", "y": {"keys": [[0, 0], [0.5, 1]]}},
            {"path": "Lid/Bow", "property": "rotation", "x": {"keys": [[0, 0]]}, "z": {"keys": [[0, 90]]}},
            {"path": "Lamp", "property": "active", "curve": {"keys": [[0, 0], [0.25, 1]]}}
        ],
        "events": [
            {"time": 0.75, "functionName": "Ring", "intParameter": 3},
            {"time": 0.1, "functionName": "Step", "stringParameter": "left"}
        ]})"));
    EXPECT_TRUE(clip.loop);
    // The last key lies at 0.5 and the latest event at 0.75, so the events must be counted too;
    // keys alone would give 0.5.
    EXPECT_FLOAT_EQ(clip.length, 0.75f);  // no length given: the last key or event
    ASSERT_EQ(clip.tracks.size(), 3u);
    // The mask has one bit per axis with x lowest: a track with only y gives 0b010, and the
    // rotation track with x and z gives 0b101.
    EXPECT_EQ(clip.tracks[0].axisMask, 0b010);
    EXPECT_EQ(clip.tracks[1].path, "Lid/Bow");
    EXPECT_EQ(clip.tracks[1].property, TrackProperty::Rotation);
    EXPECT_EQ(clip.tracks[1].axisMask, 0b101);
    EXPECT_EQ(clip.tracks[2].property, TrackProperty::Active);
    ASSERT_EQ(clip.events.size(), 2u);
    EXPECT_EQ(clip.events[0].functionName, "Step");  // sorted by time
    // The kind of parameter follows from which field the event carries: stringParameter makes Step
    // a String event, intParameter makes Ring an Int one.
    EXPECT_EQ(clip.events[0].parameter, AnimationEvent::Parameter::String);
    EXPECT_EQ(clip.events[0].stringParameter, "left");
    EXPECT_EQ(clip.events[1].parameter, AnimationEvent::Parameter::Int);
    EXPECT_EQ(clip.events[1].intParameter, 3);
}

TEST(AnimationClip, BadJsonNamesThePath) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"tracks":[{"property":"colour","x":{"keys":[]}}]})",
         R"(tracks[0].property: expected position, rotation, scale, active or a component field "Type.field", found "colour")"},
        {R"({"tracks":[{"property":"position"}]})", "tracks[0]: expected a curve (x, y, z), found none"},
        {R"({"tracks":[{"property":"position","w":{"keys":[]}}]})",
         R"(tracks[0].w: expected a curve of the track's property (x, y, z), found unknown field "w")"},
        {R"({"tracks":[{"property":"scale","z":{"keys":[[0,1],[2,1],[1,1]]}}]})",
         "tracks[0].z.keys[2]: expected key times that do not decrease, found 1 after 2"},
        {R"({"tracks":[{"property":"active"}]})", "tracks[0]: expected a curve (curve), found none"},
        {R"({"tracks":[{"property":"active","curve":{"keys":[]}}]})", "tracks[0].curve.keys: expected at least one key, found none"},
        {R"({"tracks":{}})", "tracks: expected an array, found an object"},
        {R"({"events":[{"time":"soon","functionName":"A"}]})", R"(events[0].time: expected a number, found the string "soon")"},
        {R"({"events":[{"time":0.5}]})", R"(events[0]: expected a "functionName", found nothing)"},
        {R"({"length":1,"events":[{"time":0.5,"functionName":"A"},{"time":2,"functionName":"B"}]})",
         "events[1].time: expected a time within the clip's length of 1, found 2"},
        {R"({"events":[{"time":0,"functionName":"A","intParameter":1,"floatParameter":2}]})",
         "events[0]: expected at most one of stringParameter, floatParameter, intParameter, found 2"},
        {R"({"events":[{"time":0,"functionName":"A","intParameter":3000000000}]})",
         "events[0].intParameter: expected an int that fits in 32 bits, found the int 3000000000"},
        {R"({"length":-1})", "length: expected a number of 0 or more, found -1"},
        {R"({"lenght":1})", R"(lenght: expected a field of animation clip, found unknown field "lenght")"},
        {R"([1,2])", "expected an object, found an array of 2"},
    };
    // Messages are compared whole, path included, so a changed wording in the reader must be
    // changed in the table as well.
    for (const auto& c : cases) {
        try {
            sw::ReadValue<AnimationClip>(nlohmann::json::parse(c.json));
            // Reached only when the reader accepts a faulty text. It records the failure without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const sw::GameError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.json;
        }
    }
}
