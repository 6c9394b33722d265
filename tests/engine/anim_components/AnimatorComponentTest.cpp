/*
 * Runs the Animator component in a stepped world with controllers written as JSON, and checks
 * poses, events, transitions and restarts. A controller asset is shared, while each Animator keeps
 * an instance of its own with states and parameters; calls such as Play and SetTrigger change that
 * instance, and each world step advances it, writes tracks to objects by path and calls event
 * operations. The instance comes either on enabling, when the controller is already set, or on
 * first use. Disabling ends the play, and enabling again starts from the defaults.
 */
#include "AnimComponentSupport.h"

#include "engine/core/Log.h"

#include <cmath>

namespace sw::test {

// The receiver is declared in a header shared by several test files, so its type is defined in
// just this one.
SW_DEFINE_TYPE(EventReceiver)

namespace {

// Root/Arm/Hand slides along x, Root/Lamp switches off half-way, Root/Arm turns about y
// only, and one track names an object that does not exist.
constexpr const char* kSlide = R"({
    "states": [{"name": "Slide", "clip": {"length": 1, "loop": false, "tracks": [
        {"path": "Arm/Hand", "property": "position", "x": {"keys": [[0, 0, 2, 2], [1, 2, 2, 2]]}},
        {"path": "Arm", "property": "rotation", "y": {"keys": [[0, 0, 90, 90], [1, 90, 90, 90]]}},
        {"path": "Lamp", "property": "active", "curve": {"keys": [[0, 1], [0.5, 0]]}},
        {"path": "Nowhere", "property": "scale", "x": {"keys": [[0, 3]]}}
    ]}}]
})";

// A looping one-second state with "Tick" at `eventTime`.
std::string LoopWithEvent(float eventTime) {
    // std::to_string writes plain decimals, such as 0.250000 for 0.25, which JSON reads as a
    // number.
    return R"({"states": [{"name": "Loop", "clip": {"length": 1, "loop": true,
               "events": [{"time": )" +
           std::to_string(eventTime) + R"(, "functionName": "Tick"}]}}]})";
}

// A trigger leads from Idle to Jump; the way back has no condition and waits for exit time 1, the
// whole 0.5 s clip. The single key puts Body at y = 1 from the first jump frame. "Running" is
// there only as a parameter that is not a trigger.
constexpr const char* kJump = R"({
    "parameters": [{"name": "Jump", "type": "trigger"}, {"name": "Running", "type": "bool"}],
    "states": [
        {"name": "Idle", "clip": {"length": 1, "loop": true}},
        {"name": "Jump", "clip": {"length": 0.5, "loop": false,
                                  "tracks": [{"path": "Body", "property": "position", "y": {"keys": [[0, 1]]}}]}}
    ],
    "defaultState": "Idle",
    "transitions": [
        {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump"}]},
        {"from": "Jump", "to": "Idle", "hasExitTime": true, "exitTime": 1}
    ]
})";

}  // namespace

TEST_F(AnimWorld, TracksWriteObjectsBelowTheAnimatorByPath) {
    GameObject* root = world.CreateObject("Root");
    GameObject* arm = world.CreateObject("Arm", &root->transform());
    GameObject* hand = world.CreateObject("Hand", &arm->transform());
    GameObject* lamp = world.CreateObject("Lamp", &root->transform());
    // A turn about x set beforehand, to show that a rotation track with only a y curve leaves it
    // alone.
    arm->transform().SetLocalEulerAngles({10, 0, 0});
    ScopedLogCapture log;
    root->AddComponent<Animator>()->Controller = &ControllerAsset(kSlide);  // added while active: enabled at once
    // Enabled before the controller was set, so the runtime comes on first use.
    ASSERT_EQ(root->GetComponent<Animator>()->CurrentStateName(), "");
    root->GetComponent<Animator>()->Play("Slide");

    Frames(30);  // 0.5 s
    // Half of a one-second clip: the hand is half-way from 0 to 2, the arm half-way from 0 to 90
    // degrees, and the lamp's curve has just reached 0, which means inactive.
    EXPECT_NEAR(hand->transform().localPosition().x, 1.0f, 1e-3f);
    EXPECT_EQ(root->transform().localPosition(), glm::vec3(0.0f));
    const glm::vec3 euler = arm->transform().localEulerAngles();
    EXPECT_NEAR(euler.x, 10.0f, 1e-2f);  // an axis without a curve keeps its value
    EXPECT_NEAR(euler.y, 45.0f, 1e-2f);
    EXPECT_FALSE(lamp->activeSelf());
    // 1.5 s in all, past the end of a clip that does not loop, so the last pose is held.
    Frames(60);
    EXPECT_NEAR(hand->transform().localPosition().x, 2.0f, 1e-4f);
    EXPECT_EQ(log.Count("\"Nowhere\""), 1u);  // a missing path is reported once and skipped
}

TEST_F(AnimWorld, LoopingEventCallsTheOperationOncePerLoopAtAnyFrameRate) {
    // 5.5 s of frames; the events at e + k below 5.5 s.
    const struct {
        float eventTime;
        // An event at 0 comes at 0, 1, 2, 3, 4 and 5 s, six times; one at 0.25 comes at 0.25 up to
        // 5.25 s, also six; one at 1, the end of the loop, comes at 1 to 5 s, five times. An end
        // event must not be counted again at the start of the next loop.
        int expected;
    } cases[] = {{0.0f, 6}, {0.25f, 6}, {1.0f, 5}};
    for (const auto& c : cases) {
        AnimatorControllerAsset& controller = ControllerAsset(LoopWithEvent(c.eventTime).c_str());
        // The same clip is run with coarse and fine steps, since an event may fall between two
        // frames and must still be called once.
        for (int fps : {30, 60, 144}) {
            GameObject* go = world.CreateObject("Looper");
            auto* receiver = go->AddComponent<EventReceiver>();
            GameObject* child = world.CreateObject("Child", &go->transform());
            auto* childReceiver = child->AddComponent<EventReceiver>();
            // Off while the controller is assigned, so that enabling finds it and starts the
            // default state without a Play call.
            go->SetActive(false);
            go->AddComponent<Animator>()->Controller = &controller;
            go->SetActive(true);
            // 165, 330 or 792 frames, each 5.5 s. No event lies near that moment, so rounding in
            // the summed steps cannot change the count.
            Frames(static_cast<int>(std::lround(5.5 * fps)), 1.0f / static_cast<float>(fps));
            SCOPED_TRACE(testing::Message() << "event " << c.eventTime << " fps " << fps);
            EXPECT_EQ(receiver->ticks, c.expected);
            EXPECT_EQ(childReceiver->ticks, 0);  // only the animator's own object is called
            world.Destroy(go);
            // A step of zero seconds runs a frame after the Destroy without adding animation time,
            // before the next looper is made.
            world.Step(0.0f);
        }
    }
}

TEST_F(AnimWorld, ThrowingHandlerIsLoggedAndOtherHandlersAndLaterEventsStillRun) {
    AnimatorControllerAsset& controller = ControllerAsset(R"({"states": [{"name": "Loop", "clip": {
        "length": 1, "loop": true,
        "events": [{"time": 0.1, "functionName": "Boom"}, {"time": 0.2, "functionName": "Tick"},
                   {"time": 0.3, "functionName": "Unheard"}]}}]})");
    GameObject* go = world.CreateObject("Thrower");
    auto* first = go->AddComponent<EventReceiver>();
    auto* second = go->AddComponent<EventReceiver>();
    // The component added first is the one that throws, so the second one's count shows whether
    // the call goes on past the exception.
    first->throws = true;
    ScopedLogCapture log;
    go->AddComponent<Animator>()->Controller = &controller;
    go->GetComponent<Animator>()->Play("Loop");
    Frames(150);  // 2.5 s: three loops reach 0.1, 0.2 and 0.3
    EXPECT_EQ(first->booms, 3);
    EXPECT_EQ(second->booms, 3);
    EXPECT_EQ(first->ticks, 3);
    EXPECT_EQ(second->ticks, 3);
    // A failing handler is logged every time it fails, unlike the event without a handler below,
    // which is reported once.
    EXPECT_EQ(log.Count("boom handler failed"), 3u);
    EXPECT_TRUE(log.Contains("Thrower (EventReceiver) Boom"));
    EXPECT_EQ(log.Count("\"Unheard\""), 1u);  // an event nobody handles is reported once
}

TEST_F(AnimWorld, TriggerFiresExactlyOneTransition) {
    GameObject* go = world.CreateObject("Jumper");
    GameObject* body = world.CreateObject("Body", &go->transform());
    auto* animator = go->AddComponent<Animator>();
    animator->Controller = &ControllerAsset(kJump);
    animator->SetTrigger("Jump");
    animator->SetTrigger("Jump");  // setting it twice is still one jump
    // GetBool also reads triggers, so the test can see that it is pending before a frame uses it.
    EXPECT_TRUE(animator->GetBool("Jump"));
    // One frame does it all: the transition is taken, the trigger is used up and the pose of the
    // new state is written.
    Frames(1);
    EXPECT_TRUE(animator->IsInState("Jump"));
    EXPECT_FALSE(animator->GetBool("Jump"));
    EXPECT_FLOAT_EQ(body->transform().localPosition().y, 1.0f);
    // One second is twice the jump's length. If a second trigger had been stored, the animator
    // would jump again from Idle during this or the next second.
    Frames(60);  // the jump ends and the animator stays idle
    EXPECT_TRUE(animator->IsInState("Idle"));
    Frames(60);
    EXPECT_TRUE(animator->IsInState("Idle"));

    // Setters check the parameter's type as well as its name.
    EXPECT_THROW(animator->SetTrigger("Running"), GameError);  // a bool, not a trigger
    EXPECT_THROW(animator->SetFloat("Missing", 1.0f), GameError);
    try {
        animator->SetBool("Missing", true);
    } catch (const GameError& e) {
        // The message names the object and the component, so that an author can find the caller's
        // animator in a scene.
        EXPECT_NE(std::string(e.what()).find("Jumper (Animator)"), std::string::npos) << e.what();
    }
}

TEST_F(AnimWorld, PlayRestartsAStateAndShowsItsPoseAtOnce) {
    GameObject* go = world.CreateObject("Player");
    GameObject* body = world.CreateObject("Body", &go->transform());
    auto* receiver = go->AddComponent<EventReceiver>();
    auto* animator = go->AddComponent<Animator>();
    animator->Controller = &ControllerAsset(R"({"states": [
        {"name": "Loop", "clip": {"length": 1, "loop": true, "events": [{"time": 0, "functionName": "Tick"}],
                                  "tracks": [{"path": "Body", "property": "position",
                                              "z": {"keys": [[0, 0, 4, 4], [1, 4, 4, 4]]}}]}}]})");
    animator->Play("Loop");
    Frames(30);
    // The event at 0 belongs to the first loop and has been called once; 0.5 s does not reach the
    // next loop.
    EXPECT_EQ(receiver->ticks, 1);
    EXPECT_NEAR(animator->NormalizedTime(), 0.5f, 1e-4f);

    animator->Play("Loop");  // the current state, from its start
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.0f);
    // Play samples the start pose at once, without waiting for a frame; z was about 2 a moment
    // ago.
    EXPECT_FLOAT_EQ(body->transform().localPosition().z, 0.0f);
    Frames(1);
    EXPECT_EQ(receiver->ticks, 2);  // the event at 0 comes round again

    // Layer 0, starting at three quarters of the clip: z runs from 0 to 4, so it is 3.
    animator->Play("Loop", 0, 0.75f);
    EXPECT_NEAR(body->transform().localPosition().z, 3.0f, 1e-4f);
    EXPECT_THROW(animator->Play("Nope"), GameError);
    // The controller has a single layer, so index 3 is out of range.
    EXPECT_THROW(animator->Play("Loop", 3), GameError);

    animator->SetSpeed(0.0f);  // frozen: time stands still
    const float before = animator->NormalizedTime();
    Frames(10);
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), before);
}

TEST_F(AnimWorld, ClonedTemplateAnimatorsHaveTheirOwnState) {
    GameObject* tmpl = world.CreateTemplateObject("Jumper");
    world.CreateTemplateObject("Body", &tmpl->transform());
    auto* original = tmpl->AddComponent<Animator>();
    original->Controller = &ControllerAsset(kJump);
    // Set on the template to see that Instantiate copies plain fields along with the controller
    // reference.
    original->speed = 2.0f;

    GameObject* a = world.Instantiate(*tmpl);
    GameObject* b = world.Instantiate(*tmpl);
    auto* animA = a->GetComponent<Animator>();
    auto* animB = b->GetComponent<Animator>();
    EXPECT_EQ(animA->Controller, original->Controller);
    EXPECT_FLOAT_EQ(animB->speed, 2.0f);
    // The controller asset is shared, but the running state must not be, or a trigger on one copy
    // would move the other.
    ASSERT_NE(animA->instance(), animB->instance());

    animA->SetTrigger("Jump");
    Frames(1);
    EXPECT_TRUE(animA->IsInState("Jump"));
    EXPECT_TRUE(animB->IsInState("Idle"));
    EXPECT_FALSE(animB->GetBool("Jump"));
    // Each copy moves its own child, not the template's.
    EXPECT_FLOAT_EQ(a->transform().Find("Body")->localPosition().y, 1.0f);
    EXPECT_FLOAT_EQ(b->transform().Find("Body")->localPosition().y, 0.0f);
    // The template is not played; a track bound to its child instead of the copy's would show
    // here.
    EXPECT_FLOAT_EQ(tmpl->transform().Find("Body")->localPosition().y, 0.0f);
}

TEST_F(AnimWorld, EventThatDeactivatesTheAnimatorEndsItsPlayAndEnablingStartsAfresh) {
    AnimatorControllerAsset& controller = ControllerAsset(R"({
        "parameters": [{"name": "Shown", "type": "bool", "default": true}],
        "states": [{"name": "Shown", "clip": {"length": 1, "loop": true}},
                   {"name": "Hiding", "clip": {"length": 0.5, "events": [{"time": 0.5, "functionName": "Hide"}],
                                               "tracks": [{"path": "", "property": "scale",
                                                           "x": {"keys": [[0, 1, -2, -2], [0.5, 0, -2, -2]]}}]}}],
        "defaultState": "Shown",
        "transitions": [{"from": "Shown", "to": "Hiding", "conditions": [{"parameter": "Shown", "mode": "IfNot"}]}]
    })");
    GameObject* go = world.CreateObject("Indicator");
    go->AddComponent<EventReceiver>();
    auto* animator = go->AddComponent<Animator>();
    animator->Controller = &controller;
    // The default state leaves when "Shown" is false, so this starts the hiding on the next frame.
    animator->SetBool("Shown", false);
    // About 0.67 s: time for the transition and then the 0.5 s hiding clip, whose empty path
    // scales the animator's own object.
    Frames(40);
    EXPECT_FALSE(go->activeSelf());  // the hide animation's last event deactivated it
    // Taken after the event switched the object off in the middle of an animation update; five
    // more frames must neither add nor drop a player.
    const size_t players = world.Service<AnimSystem>()->PlayerCount();
    Frames(5);
    EXPECT_EQ(world.Service<AnimSystem>()->PlayerCount(), players);

    go->SetActive(true);
    EXPECT_TRUE(animator->IsInState("Shown"));
    EXPECT_TRUE(animator->GetBool("Shown"));  // parameters are back at their defaults
    // A full second, longer than the hiding clip. Had "Shown" stayed false, the transition would
    // fire again and the object would be off by now.
    Frames(60);
    EXPECT_TRUE(go->activeSelf());
}

TEST_F(AnimWorld, ReenablingStartsEveryLayerAndParameterOverFromTheDefaults) {
    AnimatorControllerAsset& controller = ControllerAsset(R"({
        "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Speed", "type": "float", "default": 1.5},
                       {"name": "Lives", "type": "int", "default": 3}, {"name": "Grounded", "type": "bool", "default": true},
                       {"name": "Phase", "type": "float", "default": 0.25}],
        "clips": {"loop": {"length": 1, "loop": true}},
        "layers": [
            {"name": "Body", "defaultState": "Idle",
             "states": [{"name": "Idle", "clip": "loop"}, {"name": "Run", "clip": "loop"}],
             "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Go"}]}]},
            {"name": "Face", "defaultState": "Calm",
             "states": [{"name": "Calm", "clip": "loop", "cycleOffsetParameter": "Phase"}, {"name": "Wide", "clip": "loop"}]}
        ]})");
    GameObject* go = world.CreateObject("Runner");
    auto* animator = go->AddComponent<Animator>();
    animator->Controller = &controller;
    EXPECT_TRUE(animator->GetBool("Grounded"));  // first use makes the runtime
    // Layer 1 starts in Calm, whose start is shifted by "Phase": 0.25 puts it a quarter of the way
    // into its loop.
    EXPECT_NEAR(animator->NormalizedTime(1), 0.25f, 1e-5f);  // the cycle offset's default phase

    animator->SetTrigger("Go");
    // Uses up the first trigger and takes layer 0 from Idle to Run.
    Frames(1);
    // From here on every state and parameter is moved away from its default, so that a value
    // missed by the restart shows up below.
    animator->Play("Wide", 1, 0.5f);
    animator->SetFloat("Speed", 9.0f);
    animator->SetInteger("Lives", 0);
    animator->SetBool("Grounded", false);
    animator->SetFloat("Phase", 0.5f);
    // Run has no transition on "Go", so nothing uses this one up.
    animator->SetTrigger("Go");  // left set: must not survive the disable
    Frames(20);
    ASSERT_TRUE(animator->IsInState("Run"));
    // Kept only to compare addresses after enabling; the animator still owns the instance.
    const AnimatorInstance* kept = animator->instance();

    go->SetActive(false);
    EXPECT_EQ(animator->instance(), nullptr);  // a disabled animator reports no state
    EXPECT_EQ(animator->CurrentStateName(), "");
    EXPECT_FALSE(animator->IsInState("Run"));
    go->SetActive(true);
    // The same address as before, so the fresh values below come from a reset and not from a new
    // instance.
    EXPECT_EQ(animator->instance(), kept);  // started over in place, not made anew
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_TRUE(animator->IsInState("Calm", 1));
    EXPECT_FLOAT_EQ(animator->NormalizedTime(0), 0.0f);
    // The offset must be read after "Phase" is reset; with the old value the layer would start at
    // 0.5.
    EXPECT_NEAR(animator->NormalizedTime(1), 0.25f, 1e-5f);  // the phase back at its default
    EXPECT_FALSE(animator->GetBool("Go"));
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 1.5f);
    EXPECT_EQ(animator->GetInteger("Lives"), 3);
    EXPECT_TRUE(animator->GetBool("Grounded"));
    // Idle would leave for Run on the first of these frames if the trigger were still set.
    Frames(5);
    EXPECT_TRUE(animator->IsInState("Idle"));  // the old trigger did not fire

    // Set while disabled: the value is the one the enabled animator starts with.
    go->SetActive(false);
    // Unlike the values set before the first disable, this one comes after it, so enabling must
    // not put the default 3 over it.
    animator->SetInteger("Lives", 7);
    go->SetActive(true);
    EXPECT_EQ(animator->GetInteger("Lives"), 7);
}

}  // namespace sw::test
