#pragma once
// A headless world with the animation service, controller and clip assets made from
// JSON text, and a behaviour that receives animation events.
#include "engine/anim/AnimAssets.h"
#include "engine/anim/AnimSystem.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/RegisterAnimTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/ValueReader.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sw::test {

// Counts the events it is sent; "Boom" throws when `throws` is set, "Hide" deactivates
// its object (as a hide animation's last event does).
class EventReceiver : public Behaviour {
    SW_TYPE(EventReceiver)
public:
    int ticks = 0;
    int booms = 0;
    bool throws = false;
    void Tick() { ++ticks; }
    void Boom() {
        ++booms;
        if (throws) throw std::runtime_error("boom handler failed");
    }
    void Hide() { gameObject().SetActive(false); }
    static void Describe(Schema<EventReceiver>& s) {
        s.Op("Tick", &EventReceiver::Tick).Op("Boom", &EventReceiver::Boom).Op("Hide", &EventReceiver::Hide);
    }
};

class AnimWorld : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAnimTypes();
        InstallAnim(world);
        world.BeginScene(1, "anim");
    }
    // An asset parsed from JSON text through Loaded, as the loader does.
    AnimatorControllerAsset& ControllerAsset(const char* data) {
        auto asset = std::make_unique<AnimatorControllerAsset>();
        asset->SetPath("test/controller.json");
        ReadAsset(*asset, {{"Data", nlohmann::json::parse(data)}});
        controllers.push_back(std::move(asset));
        return *controllers.back();
    }
    AnimationClipAsset& ClipAsset(const char* name, const char* data) {
        auto asset = std::make_unique<AnimationClipAsset>();
        asset->SetName(name);
        asset->SetPath(std::string("test/") + name + ".json");
        ReadAsset(*asset, {{"Data", nlohmann::json::parse(data)}});
        clips.push_back(std::move(asset));
        return *clips.back();
    }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }

    // Declared before the world so that they outlive the objects referring to them.
    std::vector<std::unique_ptr<AnimatorControllerAsset>> controllers;
    std::vector<std::unique_ptr<AnimationClipAsset>> clips;
    World world;
};

}  // namespace sw::test
