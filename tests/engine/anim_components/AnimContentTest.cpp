// Animation assets and components authored in JSON and read by the content loader.
#include "AnimComponentSupport.h"

#include "engine/anim/AnimationCurve.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"

#include <filesystem>

namespace sw::test {

class CurveHolder : public Behaviour {
    SW_TYPE(CurveHolder)
public:
    AnimationCurve Curve;
    static void Describe(Schema<CurveHolder>& s) { s.Field("Curve", &CurveHolder::Curve); }
};
SW_DEFINE_TYPE(CurveHolder)

namespace {

class AnimContent : public AnimWorld {
protected:
    void SetUp() override {
        AnimWorld::SetUp();
        TypeRegistry::Instance().Ensure<EventReceiver>();
        TypeRegistry::Instance().Ensure<CurveHolder>();
    }
    // An error that starts with `fragment`: the file, then the JSON path.
    bool ErrorsContain(const std::string& fragment) const {
        for (const std::string& e : content.Errors())
            if (e.rfind(fragment, 0) == 0) return true;
        return false;
    }
    Content content{std::filesystem::path(SW_SOURCE_DIR) / "tests/scenarios/anim", world};
};

TEST_F(AnimContent, SceneAnimatesWithControllerAndClipAssets) {
    ASSERT_TRUE(content.LoadScene("scenes/anim.json")) << ::testing::PrintToString(content.Errors());
    GameObject* pole = world.Find("Pole");
    GameObject* crate = world.Find("Crate");
    ASSERT_TRUE(pole && crate);
    auto* animator = pole->GetComponent<Animator>();
    auto* poleEvents = pole->GetComponent<EventReceiver>();
    Transform& flag = *pole->transform().Find("Flag");

    Frames(30);
    EXPECT_TRUE(animator->IsInState("Still"));
    animator->SetBool("Waving", true);  // a state playing a clip asset named by path
    Frames(35);  // the transition at the end of the first frame, then 34 frames of waving
    EXPECT_TRUE(animator->IsInState("Wave"));
    EXPECT_NEAR(flag.localPosition().y, 2.0f, 0.1f);
    EXPECT_EQ(poleEvents->ticks, 1);
    animator->Play("WaveFast");  // the same clip named by asset name, at twice the speed
    Frames(20);
    EXPECT_EQ(poleEvents->ticks, 2);

    // The crate played its default clip on its own.
    EXPECT_FLOAT_EQ(crate->transform().Find("Box")->localPosition().x, 1.0f);
    EXPECT_EQ(crate->GetComponent<EventReceiver>()->ticks, 1);
    const Animation* crateAnimation = crate->GetComponent<Animation>();
    ASSERT_NE(crateAnimation, nullptr);
    EXPECT_FALSE(crateAnimation->isPlaying());

    const AnimationCurve& curve = world.Find("Shaper")->GetComponent<CurveHolder>()->Curve;
    EXPECT_NEAR(curve.Evaluate(1.0f), 1.0f, 1e-5f);
}

TEST_F(AnimContent, AuthoringErrorsNameTheFileAndTheJsonPath) {
    ScopedLogCapture log;
    EXPECT_FALSE(content.LoadScene("scenes/bad_curve.json"));
    EXPECT_TRUE(ErrorsContain("scenes/bad_curve.json: objects[0].components[0].Curve.keys[1][1]: expected a number"))
        << ::testing::PrintToString(content.Errors());

    EXPECT_FALSE(content.LoadScene("scenes/bad_assets.json"));
    EXPECT_TRUE(ErrorsContain("controllers/unlisted_clip.json: Data.states[0].clip: expected a clip of the controller (in \"clips\" or in \"Clips\"), found \"clips/wave.json\""))
        << ::testing::PrintToString(content.Errors());
    EXPECT_TRUE(ErrorsContain("clips/bad_track.json: Data.tracks[0].property: expected position, rotation, scale, active or a component field \"Type.field\", found \"colour\""))
        << ::testing::PrintToString(content.Errors());
}

// An event is received on the animated object or, failing that, the nearest ancestor that
// has the operation (Owner/Model is fine); the others are load errors.
TEST_F(AnimContent, ClipEventsWithoutAReceiverOnTheAnimatedObjectOrAboveAreLoadErrors) {
    ScopedLogCapture log;
    EXPECT_FALSE(content.LoadScene("scenes/deaf.json"));
    const char* calls = " with the operation \"Tick\" that the event at 0.5 s of ";
    EXPECT_EQ(content.Errors(),
              (std::vector<std::string>{
                  std::string("scenes/deaf.json: objects[0].components[0].Controller: expected a behaviour on Pole or above it") + calls +
                      "the state \"Wave\" of controllers/flag.json calls, found none",
                  std::string("scenes/deaf.json: objects[1].components[0].clips[0]: expected a behaviour on Crate or above it") + calls +
                      "clips/wave.json calls, found none",
                  std::string("scenes/deaf.json: objects[1].components[0].clips[1]: expected a behaviour on Crate or above it") + calls +
                      "clips/drop.json calls, found none"}));
}

}  // namespace
}  // namespace sw::test
