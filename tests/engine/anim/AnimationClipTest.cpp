#include "engine/anim/AnimationClip.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

using sw::AnimationClip;
using sw::AnimationEvent;
using sw::TrackProperty;

TEST(AnimationClip, ParsesTracksAndEvents) {
    const AnimationClip clip = AnimationClip::FromJson(nlohmann::json::parse(R"({
        "loop": true,
        "tracks": [
            {"path": "", "property": "position", "y": {"keys": [[0, 0], [0.5, 1]]}},
            {"path": "Lid/Bow", "property": "Rotation", "x": {"keys": [[0, 0]]}, "z": {"keys": [[0, 90]]}},
            {"path": "Lamp", "property": "active", "curve": {"keys": [[0, 0], [0.25, 1]]}}
        ],
        "events": [
            {"time": 0.75, "functionName": "Ring", "intParameter": 3},
            {"time": 0.1, "functionName": "Step", "stringParameter": "left"}
        ]})"));
    EXPECT_TRUE(clip.loop);
    EXPECT_FLOAT_EQ(clip.length, 0.75f);  // no length given: the last key or event
    ASSERT_EQ(clip.tracks.size(), 3u);
    EXPECT_EQ(clip.tracks[0].axisMask, 0b010);
    EXPECT_EQ(clip.tracks[1].path, "Lid/Bow");
    EXPECT_EQ(clip.tracks[1].property, TrackProperty::Rotation);
    EXPECT_EQ(clip.tracks[1].axisMask, 0b101);
    EXPECT_EQ(clip.tracks[2].property, TrackProperty::Active);
    ASSERT_EQ(clip.events.size(), 2u);
    EXPECT_EQ(clip.events[0].functionName, "Step");  // sorted by time
    EXPECT_EQ(clip.events[0].parameter, AnimationEvent::Parameter::String);
    EXPECT_EQ(clip.events[0].stringParameter, "left");
    EXPECT_EQ(clip.events[1].parameter, AnimationEvent::Parameter::Int);
    EXPECT_EQ(clip.events[1].intParameter, 3);
}

TEST(AnimationClip, BadJsonNamesFileAndPath) {
    const struct {
        const char* json;
        const char* fragment;
    } cases[] = {
        {R"({"tracks":[{"property":"colour","x":{"keys":[]}}]})", "tracks[0].property: expected one of position"},
        {R"({"tracks":[{"property":"position"}]})", "tracks[0]: at least one of the curves x, y, z"},
        {R"({"tracks":[{"property":"scale","z":{"keys":[[0,1],[2,1],[1,1]]}}]})", "tracks[0].z.keys[2]"},
        {R"({"tracks":[{"property":"active"}]})", "tracks[0].curve"},
        {R"({"tracks":{}})", "tracks: expected an array"},
        {R"({"events":[{"time":"soon","functionName":"A"}]})", "events[0].time: expected a number"},
        {R"({"events":[{"time":0.5}]})", "events[0].functionName"},
        {R"({"length":1,"events":[{"time":0.5,"functionName":"A"},{"time":2,"functionName":"B"}]})",
         "events[1].time: expected an event time within"},
        {R"({"events":[{"time":0,"functionName":"A","intParameter":1,"floatParameter":2}]})", "events[0]: at most one"},
        {R"({"length":-1})", "length: expected a length of 0 or more"},
        {R"([1,2])", "(root): expected an object"},
    };
    for (const auto& c : cases) {
        try {
            AnimationClip::FromJson(nlohmann::json::parse(c.json), "anim/walk.json");
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("anim/walk.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
        }
    }
}
