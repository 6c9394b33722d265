/*
 * Runs the Animation component inside a stepped world and checks what its clips do to transforms,
 * component fields and event receivers. Clip assets are parsed from JSON by the fixture, handed to
 * a component, and then played either on enabling or by Play; each world step moves the clip on,
 * writes its tracks to objects found by path, and sends events to the animated object or an
 * ancestor. Settings that matter at enabling must be in place before the object becomes active.
 * The last test checks the messages for tracks that cannot be read.
 */
#include "AnimComponentSupport.h"

#include "engine/core/Log.h"

namespace sw::test {

namespace {
// Both tangents equal the slope, 1 unit in 0.5 s = 2, so x rises in a straight line and half the
// time gives half the value. The event sits exactly on the clip's end.
constexpr const char* kDrop = R"({"length": 0.5,
    "tracks": [{"path": "Box", "property": "position", "x": {"keys": [[0, 0, 2, 2], [0.5, 1, 2, 2]]}}],
    "events": [{"time": 0.5, "functionName": "Tick"}]})";
// A single key holds its value, so y scale is 3 at whatever time it is sampled.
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
    // The default is deliberately not the first in the list, which shows that `clip` wins over the
    // order of `clips`.
    a->clip = &drop;

    GameObject* crate = world.Instantiate(*tmpl);  // plays automatically once enabled
    auto* animation = crate->GetComponent<Animation>();
    ASSERT_NE(animation, nullptr);
    auto* receiver = crate->GetComponent<EventReceiver>();
    Transform& box = *crate->transform().Find("Box");
    EXPECT_TRUE(animation->IsPlaying("drop"));
    // 15 frames of 1/60 s are 0.25 s, half of the clip, so x is 0.5.
    Frames(15);
    EXPECT_NEAR(box.localPosition().x, 0.5f, 1e-3f);
    Frames(30);
    EXPECT_FLOAT_EQ(box.localPosition().x, 1.0f);  // held at the end
    EXPECT_EQ(receiver->ticks, 1);                 // the end event, once
    EXPECT_FALSE(animation->isPlaying());

    EXPECT_TRUE(animation->Play());  // the default again, from its start
    // Play writes the start pose itself; no frame has run since the box stood at 1.
    EXPECT_FLOAT_EQ(box.localPosition().x, 0.0f);
    // 30 frames are exactly 0.5 s; one more puts the end event behind us even if the summed steps
    // fall a hair short.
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
    // Inactive while the component is set up: on an active object it would be enabled as soon as
    // it was added, before its clips and playAutomatically were set.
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
    // Switched off so that the clip is in the list by the time the component is enabled and looks
    // for something to play.
    model->SetActive(false);
    model->AddComponent<Animation>()->clips = {&drop};
    model->SetActive(true);
    // 40 frames are about 0.67 s, past the event at 0.5 s. Model has no receiver, so the search
    // goes up to Owner and ends there, leaving Top uncalled.
    Frames(40);
    EXPECT_EQ(near->ticks, 1);
    EXPECT_EQ(far->ticks, 0);

    // With nobody on the way up, the event is reported, not lost silently.
    GameObject* lone = world.CreateObject("Lone");
    // Gives the clip's position track its target, so that the event is the only part of the clip
    // without a taker.
    world.CreateObject("Box", &lone->transform());
    Log::ClearCapture();
    lone->SetActive(false);
    lone->AddComponent<Animation>()->clips = {&drop};
    lone->SetActive(true);
    Frames(40);
    EXPECT_TRUE(Log::Contains("animation event \"Tick\"", LogLevel::Warning));
}

}  // namespace sw::test

namespace sw::test {
namespace {

// A component with fields of each kind a clip may drive.
class Gauge : public Behaviour {
    SW_TYPE(Gauge)
public:
    float Fill = 0.0f;
    glm::vec4 Tint{0.2f, 0.3f, 0.4f, 1.0f};
    glm::vec2 Size{10.0f, 10.0f};
    // Text cannot be animated; the error test uses this as a field that exists but has the wrong
    // type.
    std::string Name;
    // Tracks refer to these schema names, as in "Gauge.Fill", and not to the C++ members.
    static void Describe(Schema<Gauge>& s) {
        s.Field("Fill", &Gauge::Fill).Field("Tint", &Gauge::Tint).Field("Size", &Gauge::Size).Field("Name", &Gauge::Name);
    }
};
SW_DEFINE_TYPE(Gauge)

TEST_F(AnimWorld, ClipsDriveFloatColourAndVectorFieldsByTheirSchemaName) {
    // Registered before the clip is read, because reading looks up the type named before the dot.
    TypeRegistry::Instance().Ensure<Gauge>();
    AnimationClipAsset& fade = ClipAsset("fade", R"({"length": 1, "tracks": [
        {"path": "Needle", "property": "Gauge.Fill", "curve": {"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}},
        {"path": "Needle", "property": "Gauge.Tint", "a": {"keys": [[0, 1, -1, -1], [1, 0, -1, -1]]}},
        {"path": "Needle", "property": "Gauge.Size", "y": {"keys": [[0, 10, 10, 10], [1, 20, 10, 10]]}}]})");
    GameObject* tmpl = world.CreateTemplateObject("Dial");
    world.CreateTemplateObject("Needle", &tmpl->transform())->AddComponent<Gauge>();
    tmpl->AddComponent<Animation>()->clips = {&fade};
    GameObject* dial = world.Instantiate(*tmpl);
    auto* gauge = dial->transform().Find("Needle")->gameObject().GetComponent<Gauge>();
    // Half a second into straight curves: Fill goes 0 to 1 and is 0.5, alpha goes 1 to 0 and is
    // 0.5, Size.y goes 10 to 20 and is 15.
    Frames(30);
    EXPECT_NEAR(gauge->Fill, 0.5f, 0.02f);
    EXPECT_NEAR(gauge->Tint.a, 0.5f, 0.02f);
    EXPECT_EQ(glm::vec3(gauge->Tint), glm::vec3(0.2f, 0.3f, 0.4f)) << "channels without a curve keep their value";
    EXPECT_NEAR(gauge->Size.y, 15.0f, 0.3f);
    EXPECT_EQ(gauge->Size.x, 10.0f);
    // 70 frames in all, about 1.17 s, so the one-second clip has ended and its last values are
    // held.
    Frames(40);
    EXPECT_FLOAT_EQ(gauge->Fill, 1.0f);
    EXPECT_FLOAT_EQ(gauge->Tint.a, 0.0f);
}

TEST(AnimationClipFields, TracksNameAFieldThatCanBeAnimated) {
    TypeRegistry::Instance().Ensure<Gauge>();
    // Each pair is a track and a part of the message it must cause: an unknown field, a text
    // field, an unknown type, a channel that a float lacks, two names for one channel (x and r),
    // and no curve at all.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"property": "Gauge.Nope", "curve": {"keys": [[0, 0, 0, 0]]}})", "expected a float, vector or colour field of Gauge"},
        {R"({"property": "Gauge.Name", "curve": {"keys": [[0, 0, 0, 0]]}})", "expected a float, vector or colour field of Gauge"},
        {R"({"property": "Nope.Fill", "curve": {"keys": [[0, 0, 0, 0]]}})", "expected a component type before the \".\""},
        {R"({"property": "Gauge.Fill", "y": {"keys": [[0, 0, 0, 0]]}})", "tracks[0].y: expected a curve of the track's property (x, r or curve), found unknown field \"y\""},
        {R"({"property": "Gauge.Tint", "x": {"keys": [[0, 0, 0, 0]]}, "r": {"keys": [[0, 0, 0, 0]]}})", "one curve per channel"},
        {R"({"property": "Gauge.Tint"})", "tracks[0]: expected a curve (x or r, y or g, z or b, w or a), found none"},
    };
    for (auto [track, message] : bad) {
        SCOPED_TRACE(track);
        try {
            // The track is wrapped as the only one of a clip, which is why the messages speak of
            // tracks[0].
            ReadValue<AnimationClip>(nlohmann::json::parse(std::string(R"({"tracks": [)") + track + "]}"));
            ADD_FAILURE() << "no error";
        } catch (const GameError& e) {
            // Only a GameError is accepted; another kind of exception escapes the loop and fails
            // the test.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace sw::test
