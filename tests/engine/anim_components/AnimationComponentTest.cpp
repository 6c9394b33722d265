#include "AnimComponentSupport.h"

#include "engine/core/Log.h"

namespace sw::test {

namespace {
constexpr const char* kDrop = R"({"length": 0.5,
    "tracks": [{"path": "Box", "property": "position", "x": {"keys": [[0, 0, 2, 2], [0.5, 1, 2, 2]]}}],
    "events": [{"time": 0.5, "functionName": "Tick"}]})";
constexpr const char* kSpin = R"({"length": 1, "loop": true,
    "tracks": [{"path": "Box", "property": "scale", "y": {"keys": [[0, 3]]}}]})";
}  // namespace

TEST_F(AnimWorld, LegacyAnimationPlaysItsDefaultClip) {
    AnimationClipAsset& drop = ClipAsset("drop", kDrop);
    AnimationClipAsset& spin = ClipAsset("spin", kSpin);
    GameObject* tmpl = world.CreateTemplateObject("Crate");
    world.CreateTemplateObject("Box", &tmpl->transform());
    tmpl->AddComponent<EventReceiver>();
    auto* a = tmpl->AddComponent<Animation>();
    a->clips = {&spin, &drop};
    a->clip = &drop;

    GameObject* crate = world.Instantiate(*tmpl);  // plays automatically once enabled
    auto* animation = crate->GetComponent<Animation>();
    auto* receiver = crate->GetComponent<EventReceiver>();
    Transform& box = *crate->transform().Find("Box");
    EXPECT_TRUE(animation->IsPlaying("drop"));
    Frames(15);
    EXPECT_NEAR(box.localPosition().x, 0.5f, 1e-3f);
    Frames(30);
    EXPECT_FLOAT_EQ(box.localPosition().x, 1.0f);  // held at the end
    EXPECT_EQ(receiver->ticks, 1);                 // the end event, once
    EXPECT_FALSE(animation->isPlaying());

    EXPECT_TRUE(animation->Play());  // the default again, from its start
    EXPECT_FLOAT_EQ(box.localPosition().x, 0.0f);
    Frames(31);
    EXPECT_EQ(receiver->ticks, 2);

    animation->Play("spin");
    Frames(2);
    EXPECT_FLOAT_EQ(box.localScale().y, 3.0f);
    animation->Stop();
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_THROW(animation->Play("missing"), GameError);
}

TEST_F(AnimWorld, LegacyAnimationWaitsWhenNotPlayingAutomatically) {
    AnimationClipAsset& drop = ClipAsset("drop", kDrop);
    GameObject* crate = world.CreateObject("Crate");
    GameObject* box = world.CreateObject("Box", &crate->transform());
    crate->SetActive(false);
    auto* animation = crate->AddComponent<Animation>();
    animation->clips = {&drop};  // the first clip is the default when `clip` is not set
    animation->playAutomatically = false;
    crate->SetActive(true);
    Frames(5);
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_FLOAT_EQ(box->transform().localPosition().x, 0.0f);
    EXPECT_TRUE(animation->Play());
    Frames(15);
    EXPECT_NEAR(box->transform().localPosition().x, 0.5f, 1e-3f);

    auto* empty = world.CreateObject("Empty")->AddComponent<Animation>();
    EXPECT_FALSE(empty->Play());  // no clips: nothing to play
}

}  // namespace sw::test

namespace sw::test {

// A model's clip below the behaviour that owns the operation: the event climbs to the
// nearest ancestor that has it, and stops there.
TEST_F(AnimWorld, EventsReachTheNearestAncestorWithTheOperation) {
    AnimationClipAsset& drop = ClipAsset("drop", kDrop);
    GameObject* top = world.CreateObject("Top");
    auto* far = top->AddComponent<EventReceiver>();
    GameObject* owner = world.CreateObject("Owner", &top->transform());
    auto* near = owner->AddComponent<EventReceiver>();
    GameObject* model = world.CreateObject("Model", &owner->transform());
    world.CreateObject("Box", &model->transform());
    model->SetActive(false);
    model->AddComponent<Animation>()->clips = {&drop};
    model->SetActive(true);
    Frames(40);
    EXPECT_EQ(near->ticks, 1);
    EXPECT_EQ(far->ticks, 0);

    // With nobody on the way up, the event is reported, not lost silently.
    GameObject* lone = world.CreateObject("Lone");
    world.CreateObject("Box", &lone->transform());
    Log::ClearCapture();
    lone->SetActive(false);
    lone->AddComponent<Animation>()->clips = {&drop};
    lone->SetActive(true);
    Frames(40);
    EXPECT_TRUE(Log::Contains("animation event \"Tick\"", LogLevel::Warning));
}

}  // namespace sw::test
