// The camera rig's damped follow and the billboards that face the camera.
#include "GameFixture.h"
#include "game/camera/Billboard.h"
#include "game/camera/CameraController.h"

namespace {

// Steps a camera rig that follows a target with damped motion, and labels that turn towards the
// camera, inside the headless world of the game fixture. Rig builds the follower and a target, and
// runs one frame before the rig has been given that target. Each test then places objects, calls
// Step and reads transforms back. Billboards builds on that setup and adds a camera, which labels
// reach through a static pointer, so it is set before a label exists.
class Rig : public GameFixture {
protected:
    CameraController* rig = nullptr;
    sw::GameObject* target = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        rig = world->CreateObject("Rig")->AddComponent<CameraController>();
        rig->FollowSpeed = 0.3f;
        target = world->CreateObject("Player");
        Step();  // the rig's first frame, with no target yet
    }
    // One frame holding one physics step.
    void Step() { world->Step(world->clock().fixedDeltaTime); }
};

TEST_F(Rig, WithoutATargetTheRigStays) {
    rig->transform().SetPosition({1, 2, 3});
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(rig->transform().position(), glm::vec3(1, 2, 3));
}

TEST_F(Rig, FollowsAtItsOffsetWithoutEverPassingTheGoal) {
    rig->transform().SetPosition({0, 10, -8});
    // The offset is taken from where both stand at this call, so the rig is placed before it and
    // the target moved only after it.
    rig->SetTarget(&target->transform(), true);
    EXPECT_EQ(rig->StartOffset, glm::vec3(0, 10, -8));
    target->transform().SetPosition({6, 0, 0});
    float last = 0.0f;
    for (int i = 0; i < 150; ++i) {
        Step();
        const float x = rig->transform().position().x;
        EXPECT_GE(x, last) << i;
        EXPECT_LE(x, 6.0f) << i;
        if (i == 0) {
            // From rest, with a gap of 6, a smoothing time of 0.3 and a step of 0.02 s, a
            // critically damped spring gives 6 - 6.8 * 0.8753 = 0.0477.
            EXPECT_NEAR(x, 0.04774f, 1e-4f);  // the first step of the damped curve
        }
        last = x;
    }
    EXPECT_NEAR(glm::distance(rig->transform().position(), glm::vec3(6, 10, -8)), 0.0f, 1e-2f);
}

TEST_F(Rig, AStepThatWouldOvershootStopsOnTheGoal) {
    rig->SetTarget(&target->transform(), true);  // offset zero
    target->transform().SetPosition({1, 0, 0});
    // The gap is 1, so the step has to clamp to the goal and also drop the velocity, or the rig
    // would shoot past on the next frame.
    rig->Velocity = {500, 0, 0};  // fast enough to pass the goal within one step
    Step();
    EXPECT_EQ(rig->transform().position(), glm::vec3(1, 0, 0));
    EXPECT_EQ(rig->Velocity, glm::vec3(0));
}

class Billboards : public Rig {
protected:
    sw::GameObject* cam = nullptr;
    void SetUp() override {
        Rig::SetUp();
        cam = world->CreateObject("Camera");
        cam->transform().SetPosition({0, 10, -10});
        // This is the direction from the camera to the origin, so a label there should end up with
        // the camera's own forward.
        cam->transform().SetForward(glm::normalize(glm::vec3(0, -1, 1)));
        CameraController::Cam = &cam->transform();
    }
    Billboard* Make(bool update, glm::vec3 at) {
        auto* b = world->CreateObject("Label")->AddComponent<Billboard>();
        b->UpdateRot = update;
        b->transform().SetPosition(at);
        return b;
    }
};

TEST_F(Billboards, FaceTheCameraOnceOrEveryFrameTiltingOnlyAboutX) {
    Billboard* fixed = Make(false, {0, 0, 0});
    Billboard* turning = Make(true, {4, 0, 0});
    Step();
    const glm::vec3 first = cam->transform().forward();
    EXPECT_NEAR(glm::dot(fixed->transform().forward(), first), 1.0f, 1e-5f);
    cam->transform().SetPosition({3, 5, -10});  // x of the camera never matters
    Step();
    EXPECT_NEAR(glm::dot(fixed->transform().forward(), first), 1.0f, 1e-5f);
    // From the camera at (3, 5, -10) to the label at (4, 0, 0) is (1, -5, 10); dropping x leaves
    // this pure tilt.
    const glm::vec3 away = glm::normalize(glm::vec3(0, -5, 10));
    EXPECT_NEAR(glm::dot(turning->transform().forward(), away), 1.0f, 1e-5f);
}

}  // namespace
