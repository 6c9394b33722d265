/*
 * Steps a LegacyAnimation by hand, without a world, and checks its pose output and the events it
 * passes to a recorder. Clips are added first, because playing or choosing a default needs one;
 * each Update then refreshes the output and sends the events it crossed. One test follows a clip
 * that ends, the other a looping clip, stopping and unknown names.
 */
#include "engine/anim/LegacyAnimation.h"

#include "AnimTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace sw;
using sw::test::EventRecorder;

namespace {

std::shared_ptr<AnimationClip> Bounce() {
    auto clip = test::MakeClip("Bounce", 0.5f, false, {test::Event(0.0f, "Start"), test::Event(0.5f, "Land")});
    AnimationTrack track;
    track.path = "Gift";
    track.property = TrackProperty::Position;
    // Index 1 is the y channel and bit 1 of the mask switches it on; y climbs from 0 to 2 in 0.5
    // s.
    track.curves[1] = AnimationCurve::Linear(0.0f, 0.0f, 0.5f, 2.0f);
    track.axisMask = 0b010;
    clip->tracks.push_back(track);
    return clip;
}

}  // namespace

TEST(LegacyAnimation, PlaysTheDefaultClipOnceThenStops) {
    LegacyAnimation anim;
    EventRecorder events;
    EXPECT_FALSE(anim.Play());  // nothing to play yet
    anim.AddClip(Bounce());
    anim.AddClip(test::MakeClip("Spin", 1.0f, true, {test::Event(0.5f, "Half")}));
    EXPECT_EQ(anim.DefaultClip(), "Bounce");

    anim.Update(0.1f, events);  // not playing: no output, no events
    EXPECT_TRUE(anim.Output().empty());
    ASSERT_TRUE(anim.Play());
    EXPECT_TRUE(anim.IsPlaying("Bounce"));

    int frames = 0;
    float lastY = -1.0f;
    // A 0.5 s clip at 30 updates a second ends on update 15; the cap of 100 keeps a clip that
    // fails to end from hanging the test.
    while (anim.IsPlaying() && frames < 100) {
        anim.Update(1.0f / 30.0f, events);
        ASSERT_EQ(anim.Output().size(), 1u);
        lastY = anim.Output()[0].value.y;
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    EXPECT_FLOAT_EQ(lastY, 2.0f);  // the last update shows the end pose
    EXPECT_EQ(events.names, (std::vector<std::string>{"Start", "Land"}));
    anim.Update(0.1f, events);
    EXPECT_TRUE(anim.Output().empty());

    // Play restarts from the beginning, with its events.
    anim.Play("Bounce");
    anim.Update(0.01f, events);
    EXPECT_EQ(events.Count("Start"), 2);
}

TEST(LegacyAnimation, LoopsStopsAndRejectsUnknownClips) {
    LegacyAnimation anim;
    EventRecorder events;
    anim.AddClip(Bounce());
    anim.AddClip(test::MakeClip("Spin", 1.0f, true, {test::Event(0.5f, "Half")}));
    anim.SetDefaultClip("Spin");
    anim.Play();
    // 432 steps of 1/144 s make 3 s, so the event is crossed at 0.5, 1.5 and 2.5 s.
    for (int i = 0; i < 3 * 144; ++i) anim.Update(1.0f / 144.0f, events);
    EXPECT_TRUE(anim.IsPlaying("Spin"));
    EXPECT_EQ(events.Count("Half"), 3);

    anim.Stop();
    EXPECT_FALSE(anim.IsPlaying());
    EXPECT_EQ(anim.CurrentClip(), "");
    EXPECT_THROW(anim.Play("Dance"), std::runtime_error);
    EXPECT_THROW(anim.SetDefaultClip("Dance"), std::runtime_error);
}
