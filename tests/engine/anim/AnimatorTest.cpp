/*
 * Drives AnimatorInstance with fixed time steps and checks the states it enters, the events it
 * fires and the values it samples. A controller comes either from JSON through ReadController or
 * is put together in code, and is then shared with the instance as a pointer to const. Step feeds
 * time to the animator and to the EventRecorder in parallel, so the recorder can tell when an
 * event fired. Parameters are set between updates and take effect on transitions in the next
 * Update. The last two tests turn to the controller's own reading: clips found by name, condition
 * modes and error messages.
 */
#include "engine/anim/AnimatorInstance.h"

#include "AnimTestSupport.h"
#include "engine/core/ValueReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

using namespace sw;
using sw::test::EventRecorder;
using Json = nlohmann::json;

namespace {

// A controller read through its schema, its clip names given by `clips`.
AnimatorController ReadController(const char* json, const ClipResolver& clips = {}) {
    // The context gathers errors instead of stopping at the first, so one message can name several
    // faults.
    ValueReadContext ctx;
    AnimatorController c;
    FieldTraits<AnimatorController>::Read(Json::parse(json), c, ctx);
    // Clips are linked only after a clean read; otherwise errors about clip names would be added
    // to those of a half-read controller.
    if (!ctx.ErrorCount()) c.LinkClips(clips, ctx);
    // Thrown only here, after both phases, so errors from reading and from linking reach the
    // caller in the same way.
    ctx.ThrowIfAny();
    return c;
}

std::shared_ptr<const AnimatorController> Controller(const char* json) {
    return std::make_shared<AnimatorController>(ReadController(json));
}

// Runs the animator for `frames` updates of dt, keeping the recorder's clock.
void Step(AnimatorInstance& animator, EventRecorder& events, int frames, float dt) {
    // The clock moves after the update, so an event is stamped with the start of the frame it
    // fires in. At 60 fps an event at 0.3 s may be stamped up to 1/60 s early, which is why the
    // tests below compare times with a tolerance of about one frame.
    for (int i = 0; i < frames; ++i) {
        animator.Update(dt, events);
        events.clock += dt;
    }
}

// One looping state whose clip has a single event.
std::shared_ptr<const AnimatorController> LoopWithEvent(float length, float eventTime) {
    auto controller = std::make_shared<AnimatorController>();
    AnimatorLayer layer;
    AnimatorState state;
    state.name = "Loop";
    // An event time equal to the length is allowed and stands for the end of the loop; the first
    // test below uses both ends.
    state.clip = test::MakeClip("loop", length, true, {test::Event(eventTime, "Tick")});
    layer.states.push_back(state);
    controller->layers.push_back(layer);
    return controller;
}

}  // namespace

TEST(Animator, LoopingEventFiresOncePerLoopAtAnyFrameRate) {
    // 5.5 s of play; expected counts are the event positions e + k*length below 5.5.
    const struct {
        float length, eventTime;
        int expected;
    } clips[] = {
        {1.0f, 0.0f, 6}, {1.0f, 0.25f, 6}, {1.0f, 1.0f, 5},  // start, middle, clip end
        {0.7f, 0.0f, 8}, {0.7f, 0.35f, 8}, {0.7f, 0.7f, 7},  // a length frames never land on
    };
    for (const auto& c : clips) {
        for (int fps : {30, 60, 144}) {
            AnimatorInstance animator(LoopWithEvent(c.length, c.eventTime));
            EventRecorder events;
            const float dt = 1.0f / static_cast<float>(fps);
            // Rounded to a whole number of frames: 165, 330 and 792 for the three rates. No event
            // position lies near 5.5 s, so rounding in the summed dt cannot change the count.
            Step(animator, events, static_cast<int>(std::lround(5.5 * fps)), dt);
            SCOPED_TRACE(testing::Message() << "length " << c.length << " event " << c.eventTime << " fps " << fps);
            EXPECT_EQ(events.Count("Tick"), c.expected);
            // Counts alone would miss two events in one loop and none in the next, so the gaps are
            // checked too. The extra 1% of dt leaves room for float rounding.
            for (size_t i = 1; i < events.at.size(); ++i)
                EXPECT_NEAR(events.at[i] - events.at[i - 1], c.length, dt * 1.01);
        }
    }
}

TEST(Animator, ACycleOffsetParameterShiftsTheLoopWhenTheStateIsEntered) {
    // A 1 s loop with its event at 0.3 s, entered by a trigger with the offset set first:
    // the first event comes (0.3 - offset) mod 1 s after entry, whatever the offset's range.
    const char* json = R"({"parameters":[{"name":"Go","type":"trigger"},{"name":"Phase","type":"float"}],
        "clips":{"loop":{"length":1,"loop":true,"events":[{"time":0.3,"functionName":"Tick"}]}},
        "states":[{"name":"Idle"},{"name":"Loop","clip":"loop","cycleOffsetParameter":"Phase"}],
        "transitions":[{"from":"Any","to":"Loop","canTransitionToSelf":false,"conditions":[{"parameter":"Go"}]}]})";
    const struct {
        // Offsets outside 0 to 1 wrap: 0.9 gives 0.3 - 0.9 = -0.6, which is 0.4 after wrapping,
        // and -0.1 gives 0.4 directly.
        float offset, firstAt;
    } cases[] = {{0.0f, 0.3f}, {0.1f, 0.2f}, {0.2f, 0.1f}, {0.9f, 0.4f}, {1.0f, 0.3f}, {-0.1f, 0.4f}};
    for (const auto& c : cases) {
        AnimatorInstance animator(Controller(json));
        EventRecorder events;
        // The offset must be set before the update that enters Loop, because it is read on entry.
        animator.SetFloat("Phase", c.offset);
        animator.SetTrigger("Go");
        // A step of 0 takes the transition without moving the recorder's clock, so the stamps
        // below count from the moment of entry.
        Step(animator, events, 1, 0.0f);  // the transition enters Loop at its offset
        Step(animator, events, 120, 1.0f / 120.0f);
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        ASSERT_FALSE(events.at.empty());
        EXPECT_NEAR(events.at[0], c.firstAt, 1.01 / 120.0);
    }
}

TEST(Animator, LongStepFiresOncePerLoopCrossed) {
    AnimatorInstance animator(LoopWithEvent(1.0f, 0.25f));
    EventRecorder events;
    animator.Update(3.5f, events);  // crosses 0.25, 1.25, 2.25, 3.25
    EXPECT_EQ(events.Count("Tick"), 4);
    animator.Update(0.5f, events);  // 3.5 .. 4.0 crosses nothing
    EXPECT_EQ(events.Count("Tick"), 4);
    // The normalized time keeps the whole loops in front of the fraction, so four loops read 4.0
    // and not 0.
    EXPECT_NEAR(animator.NormalizedTime(), 4.0f, 1e-5f);
}

// Both layers wait for the same trigger, and within Body two transitions in a row do, so a trigger
// that is not used up at once would show in either place. The three conditions also write the mode
// in different ways: left out, "Trigger" and "If". Face names no default state and starts in its
// first one.
constexpr const char* kJumpController = R"({
    "parameters": [{"name": "Jump", "type": "trigger"}],
    "clips": {"idle": {"length": 1, "loop": true}, "air": {"length": 1, "loop": true}},
    "layers": [
        {"name": "Body", "defaultState": "Idle",
         "states": [{"name": "Idle", "clip": "idle"}, {"name": "Jump", "clip": "air"}, {"name": "Flip", "clip": "air"}],
         "transitions": [{"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump"}]},
                         {"from": "Jump", "to": "Flip", "conditions": [{"parameter": "Jump", "mode": "Trigger"}]}]},
        {"name": "Face",
         "states": [{"name": "Calm"}, {"name": "Surprised"}],
         "transitions": [{"from": "Any", "to": "Surprised", "conditions": [{"parameter": "Jump", "mode": "If"}]}]}
    ]})";

TEST(Animator, TriggerFiresExactlyOneTransition) {
    AnimatorInstance animator(Controller(kJumpController));
    EventRecorder events;
    Step(animator, events, 3, 1.0f / 60.0f);
    EXPECT_EQ(animator.CurrentStateName(0), "Idle");
    EXPECT_EQ(animator.CurrentStateName(1), "Calm");

    animator.SetTrigger("Jump");
    // A trigger can be read as a bool: true while it is pending, false once a transition has used
    // it or it has been reset.
    EXPECT_TRUE(animator.GetBool("Jump"));
    // Five frames, not one, so that a trigger left over from the first frame would have time to
    // move Jump on to Flip.
    Step(animator, events, 5, 1.0f / 60.0f);
    // Neither the chained Jump -> Flip nor the other layer saw the same trigger.
    EXPECT_EQ(animator.CurrentStateName(0), "Jump");
    EXPECT_EQ(animator.CurrentStateName(1), "Calm");
    EXPECT_FALSE(animator.GetBool("Jump"));

    animator.SetTrigger("Jump");
    // Body is served before Face, so this second trigger goes to Jump -> Flip and Face still gets
    // nothing.
    Step(animator, events, 1, 1.0f / 60.0f);
    EXPECT_EQ(animator.CurrentStateName(0), "Flip");

    // Flip has no way out, so the next trigger goes to the other layer; reset clears one.
    animator.SetTrigger("Jump");
    Step(animator, events, 1, 1.0f / 60.0f);
    EXPECT_EQ(animator.CurrentStateName(1), "Surprised");
    animator.SetTrigger("Jump");
    animator.ResetTrigger("Jump");
    EXPECT_FALSE(animator.GetBool("Jump"));
}

TEST(Animator, PlayRestartsTheCurrentState) {
    auto controller = LoopWithEvent(1.0f, 0.0f);
    AnimatorInstance animator(controller);
    EventRecorder events;
    // 36 frames of 1/60 s make 0.6 of the 1 s clip, with the event at 0 fired once by the first
    // frame.
    Step(animator, events, 36, 1.0f / 60.0f);
    EXPECT_EQ(events.Count("Tick"), 1);
    EXPECT_NEAR(animator.NormalizedTime(), 0.6f, 1e-4f);

    // Playing the state that is already running must rewind it, not be ignored. The event at 0
    // then fires again on the next update, which brings the count to 2.
    animator.Play("Loop");
    EXPECT_EQ(animator.NormalizedTime(), 0.0f);
    Step(animator, events, 1, 1.0f / 60.0f);
    EXPECT_EQ(events.Count("Tick"), 2);

    // The third argument is a normalized time, so 0.5 means halfway through the clip whatever its
    // length.
    animator.Play("Loop", 0, 0.5f);
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 0.5f);
    // An unknown state and a layer that does not exist throw different types, so a caller can tell
    // them apart.
    EXPECT_THROW(animator.Play("Swim"), std::runtime_error);
    EXPECT_THROW(animator.Play("Loop", 3), std::out_of_range);
}

TEST(Animator, ExitTimeTransitions) {
    auto controller = Controller(R"({
        "parameters": [{"name": "Done", "type": "bool"}],
        "clips": {"once": {"length": 1, "events": [{"time": 1, "functionName": "End"}]},
                  "loop": {"length": 1, "loop": true}},
        "states": [{"name": "Attack", "clip": "once"}, {"name": "Idle", "clip": "loop"}, {"name": "Rest", "clip": "loop"}],
        "transitions": [{"from": "Attack", "to": "Idle", "hasExitTime": true, "exitTime": 1},
                        {"from": "Idle", "to": "Rest", "hasExitTime": true, "exitTime": 0.5,
                         "conditions": [{"parameter": "Done"}]}]})");
    AnimatorInstance animator(controller);
    EventRecorder events;
    const float dt = 1.0f / 60.0f;
    // 59 frames reach 0.983 s, just short of both the exit time and the End event.
    Step(animator, events, 59, dt);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    EXPECT_EQ(events.Count("End"), 0);
    // Two frames, since sixty additions of a rounded 1/60 may stop slightly below 1. The event on
    // the clip's last instant must still fire although the state is left at that same point.
    Step(animator, events, 2, dt);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_EQ(events.Count("End"), 1);

    // A looping exit time comes round each loop: conditions met after 0.5 wait for 1.5.
    Step(animator, events, 42, dt);  // about 0.7 into Idle
    // Set at about 0.7, after this loop's exit point of 0.5 has gone by. Meeting the condition
    // late must not let the state leave at once.
    animator.SetBool("Done", true);
    Step(animator, events, 42, dt);  // about 1.4
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    Step(animator, events, 12, dt);  // past 1.5
    EXPECT_EQ(animator.CurrentStateName(), "Rest");
}

TEST(Animator, NonLoopingStateStopsAtItsEndAndFiresTheEndOnce) {
    auto controller = std::make_shared<AnimatorController>();
    AnimatorLayer layer;
    AnimatorState once;
    once.name = "Once";
    once.clip = test::MakeClip("once", 0.5f, false, {test::Event(0.0f, "Begin"), test::Event(0.5f, "End")});
    layer.states.push_back(once);
    controller->layers.push_back(layer);

    AnimatorInstance animator(controller);
    EventRecorder events;
    // 120 frames at 144 fps are 0.83 s, well past the 0.5 s clip, so an End that repeated after
    // the clip had stopped would be recorded again.
    Step(animator, events, 120, 1.0f / 144.0f);
    EXPECT_EQ(events.names, (std::vector<std::string>{"Begin", "End"}));
    // Compared exactly: the time is held at 1 and does not run on to 1.67.
    EXPECT_EQ(animator.NormalizedTime(), 1.0f);
}

TEST(Animator, SamplesTracksByPathIntoAReusedBuffer) {
    auto controller = Controller(R"({
        "parameters": [{"name": "Go", "type": "trigger"}],
        "states": [
            {"name": "Open", "speed": 2, "clip": {"length": 2, "tracks": [
                {"path": "Lid", "property": "position", "y": {"keys": [[0, 0, 5, 5], [2, 10, 5, 5]]}},
                {"path": "Lid/Lamp", "property": "active", "curve": {"keys": [[0, 0], [1, 1]]}}]}},
            {"name": "Shut", "clip": {"length": 1, "tracks": [
                {"path": "Lid", "property": "scale", "x": {"keys": [[0, 2]]}, "y": {"keys": [[0, 3]]}, "z": {"keys": [[0, 4]]}}]}}],
        "transitions": [{"from": "Any", "to": "Shut", "conditions": [{"parameter": "Go"}]}]})");
    AnimatorInstance animator(controller);
    // The paths cover all states, with Lid listed once though both states animate it. They are
    // known before the first update, and pathIndex points into this list.
    EXPECT_EQ(animator.Paths(), (std::vector<std::string>{"Lid", "Lid/Lamp"}));
    EventRecorder events;
    animator.SetSpeed(0.5f);          // with the state's speed 2: one clip second per second
    animator.Update(0.25f, events);
    // Kept to show at the end that the output has not been allocated anew when the state and the
    // number of tracks change.
    const AnimatedValue* buffer = animator.Output().data();
    ASSERT_EQ(animator.Output().size(), 2u);
    // This refers into the reused buffer, so the next Update overwrites what it shows; the checks
    // after that read Output() again.
    const AnimatedValue& lid = animator.Output()[0];
    EXPECT_EQ(lid.path, "Lid");
    EXPECT_EQ(lid.pathIndex, 0u);
    EXPECT_EQ(lid.property, TrackProperty::Position);
    EXPECT_EQ(lid.axisMask, 0b010);
    // The position keys rise from 0 to 10 in 2 s with matching tangents of 5, so the curve is a
    // straight line and 0.25 s gives 1.25. The lamp's key at 1 s is not reached yet, so it is
    // still off.
    EXPECT_NEAR(lid.value.y, 1.25f, 1e-5f);
    EXPECT_FALSE(animator.Output()[1].active);

    animator.Update(0.75f, events);
    EXPECT_NEAR(animator.Output()[0].value.y, 5.0f, 1e-5f);
    EXPECT_TRUE(animator.Output()[1].active);
    EXPECT_EQ(animator.Output()[1].pathIndex, 1u);

    animator.SetTrigger("Go");
    // Output describes only the state now playing: Shut has one track, so nothing of Open may
    // remain. Its single keys make the scale (2, 3, 4) at any time.
    animator.Update(0.1f, events);
    ASSERT_EQ(animator.Output().size(), 1u);
    EXPECT_EQ(animator.Output()[0].property, TrackProperty::Scale);
    EXPECT_EQ(animator.Output()[0].value, glm::vec3(2, 3, 4));
    EXPECT_EQ(animator.Output().data(), buffer);
}

TEST(Animator, EventHandlerThatJumpsStatesEndsTheStep) {
    auto controller = std::make_shared<AnimatorController>();
    AnimatorLayer layer;
    AnimatorState a, b;
    a.name = "A";
    a.clip = test::MakeClip("a", 1.0f, true, {test::Event(0.1f, "First"), test::Event(0.2f, "Second")});
    b.name = "B";
    b.clip = test::MakeClip("b", 1.0f, true, {test::Event(0.0f, "EnterB")});
    layer.states = {a, b};
    controller->layers.push_back(layer);

    AnimatorInstance animator(controller);
    EventRecorder events;
    events.onEvent = [&](const AnimationEvent& e) {
        // The step covers 0.5 s, so Second at 0.2 would be due too; after the jump to B the rest
        // of A's step is dropped.
        if (e.functionName == "First") animator.Play("B");
        // An update from inside a handler is refused with an exception, and the outer step must
        // come through that undisturbed.
        EXPECT_THROW(animator.Update(0.1f, events), std::logic_error);
    };
    animator.Update(0.5f, events);
    EXPECT_EQ(events.names, (std::vector<std::string>{"First"}));
    EXPECT_EQ(animator.CurrentStateName(), "B");
    events.onEvent = nullptr;
    // B starts at 0 on this update and not within the interrupted one, so EnterB fires here for
    // the first time.
    animator.Update(0.1f, events);
    EXPECT_EQ(events.names, (std::vector<std::string>{"First", "EnterB"}));
}

TEST(Animator, ParameterAccessChecksNameAndType) {
    AnimatorInstance animator(Controller(R"({
        "parameters": [{"name": "Speed", "type": "float", "default": 1.5}, {"name": "Lives", "type": "int", "default": 3},
                       {"name": "Grounded", "type": "bool", "default": true}],
        "states": [{"name": "Idle"}]})"));
    EXPECT_EQ(animator.GetFloat("Speed"), 1.5f);
    EXPECT_EQ(animator.GetInteger("Lives"), 3);
    EXPECT_TRUE(animator.GetBool("Grounded"));
    animator.SetInteger("Lives", 2);
    EXPECT_EQ(animator.GetInteger("Lives"), 2);
    // The types are strict: an int parameter takes no float, and a bool cannot be set as a
    // trigger, even though a trigger can be read with GetBool.
    EXPECT_THROW(animator.SetFloat("Lives", 1.0f), std::runtime_error);
    EXPECT_THROW(animator.SetTrigger("Grounded"), std::runtime_error);
    EXPECT_THROW(animator.GetBool("Missing"), std::runtime_error);
}

// Walks through the four comparison modes one update at a time, starting from Walk, which is the
// default although Idle is listed first.
TEST(AnimatorController, ConditionModesAndResolvedClips) {
    auto walk = test::MakeClip("walk", 1.0f, true);
    const AnimatorController controller = ReadController(R"({
        "parameters": [{"name": "Speed", "type": "float"}, {"name": "Lane", "type": "int"}],
        "states": [{"name": "Idle", "clip": "anim/walk.json", "loop": false}, {"name": "Walk"}, {"name": "Side"}],
        "defaultState": "Walk",
        "transitions": [
            {"from": "Walk", "to": "Idle", "duration": 0.25, "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0.1}]},
            {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.1}]},
            {"from": "Any", "to": "Side", "canTransitionToSelf": false,
             "conditions": [{"parameter": "Lane", "mode": "NotEqual", "threshold": 0}]},
            {"from": "Side", "to": "Walk", "conditions": [{"parameter": "Lane", "mode": "Equals", "threshold": 0}]}]})",
        [&](const std::string& name) { return name == "anim/walk.json" ? walk : nullptr; });
    // States written at the top level, without "layers", form a single layer.
    ASSERT_EQ(controller.layers.size(), 1u);
    // The state holds the very clip the resolver returned, not a copy.
    EXPECT_EQ(controller.layers[0].states[0].clip, walk);
    EXPECT_FALSE(controller.layers[0].states[0].Loops());  // the state overrides the clip

    AnimatorInstance animator(std::make_shared<AnimatorController>(controller));
    EventRecorder events;
    EXPECT_EQ(animator.CurrentStateName(), "Walk");
    animator.Update(0.1f, events);  // Speed 0 < 0.1
    // The new name shows at once, although the transition has a duration of 0.25 and only 0.1 s
    // was fed.
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    animator.SetFloat("Speed", 1.0f);
    animator.Update(0.1f, events);
    EXPECT_EQ(animator.CurrentStateName(), "Walk");
    animator.SetInteger("Lane", -1);
    animator.Update(0.1f, events);
    EXPECT_EQ(animator.CurrentStateName(), "Side");
    // Lane is still -1, so the condition from Any holds throughout; a restart would set the time
    // back to 0. The state is entered at 0 at the end of the previous update, and with no clip 0.5
    // s advances it by 0.5.
    animator.Update(0.5f, events);  // stays: no restart into itself
    EXPECT_NEAR(animator.NormalizedTime(), 0.5f, 1e-5f);
    animator.SetInteger("Lane", 0);
    // With Lane at 0 the way into Side is closed and the way to Walk is open; Speed is still 1, so
    // Walk is not left for Idle.
    animator.Update(0.1f, events);
    EXPECT_EQ(animator.CurrentStateName(), "Walk");
}

TEST(AnimatorController, BadJsonNamesThePath) {
    // Paths follow the form of the text: states at the top level are named states[0], those in a
    // layer layers[0].states[0]. Since all errors are gathered, a new case must list each one its
    // text causes, in order and separated by newlines.
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"parameters":[{"name":"A","type":"colour"}],"states":[{"name":"S"}]})",
         R"(parameters[0].type: expected one of bool, float, int, trigger, found "colour")"},
        {R"({"parameters":[{"name":"A","type":"bool"},{"name":"A","type":"int"}],"states":[{"name":"S"}]})",
         R"(parameters[1].name: expected a parameter name not used before, found "A")"},
        {R"({"states":[{"name":"S","clip":"nowhere"}]})",
         R"(states[0].clip: expected a clip of the controller (in "clips" or in "Clips"), found "nowhere")"},
        {R"({"states":[{"name":"S","clip":{"tracks":[{"property":"spin"}]}}]})",
         R"(states[0].clip.tracks[0].property: expected position, rotation, scale, active or a component field "Type.field", found "spin")"},
        {R"({"clips":{"w":{"length":"long"}},"states":[{"name":"S"}]})",
         R"(clips.w.length: expected a number, found the string "long")"},
        {R"({"layers":[{"states":[{"name":"S"}],"transitions":[{"from":"S","to":"T","hasExitTime":true}]}]})",
         R"(layers[0].transitions[0].to: expected the name of a state in this layer, found "T")"},
        {R"({"layers":[{"states":[{"name":"S"}]},{"states":[{"name":"S"}],"defaultState":"X"}]})",
         R"(layers[1].defaultState: expected the name of a state in this layer, found "X")"},
        {R"({"states":[{"name":"S"}],"transitions":[{"from":"S","to":"S"}]})",
         "transitions[0]: expected conditions, an exit time, or both, found neither"},
        {R"({"states":[{"name":"S"}],"transitions":[{"from":"Any","to":"S","conditions":[{"parameter":"Nope"}]}]})",
         R"(transitions[0].conditions[0].parameter: expected the name of a declared parameter, found "Nope")"},
        {R"({"parameters":[{"name":"F","type":"float"}],"states":[{"name":"S"}],
            "transitions":[{"from":"Any","to":"S","conditions":[{"parameter":"F","mode":"If"}]}]})",
         "transitions[0].conditions[0].mode: expected Greater or Less for a float parameter, found \"If\"\n"
         "transitions[0].conditions[0]: expected a \"threshold\", found nothing"},
        {R"({"parameters":[{"name":"F","type":"float"}],"states":[{"name":"S"}],
            "transitions":[{"from":"Any","to":"S","conditions":[{"parameter":"F","mode":"Less"}]}]})",
         R"(transitions[0].conditions[0]: expected a "threshold", found nothing)"},
        {R"({"parameters":[{"name":"B","type":"bool","default":1}],"states":[{"name":"S"}]})",
         "parameters[0].default: expected a bool, found the int 1"},
        {R"({"states":[{"name":"S"},{"name":"S"}]})", R"(states[1].name: expected a state name not used before in the layer, found "S")"},
        {R"({"states":[]})", "states: expected at least one state, found none"},
        {R"({"parameters":[{"name":"B","type":"bool"}],"states":[{"name":"S","cycleOffsetParameter":"B"}]})",
         R"(states[0].cycleOffsetParameter: expected the name of a float parameter, found "B")"},
        {R"({"states":[{"name":"Any"}]})", R"(states[0].name: expected a state name other than "" and "Any", found "Any")"},
    };
    for (const auto& c : cases) {
        try {
            // No resolver is passed, so a clip name can match only the controller's own "clips";
            // that is what makes "nowhere" fail.
            ReadController(c.json);
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.json;
        }
    }
}
