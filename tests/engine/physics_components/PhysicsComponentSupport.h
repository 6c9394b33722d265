#pragma once
// A world with the physics and navigation services, objects made in code, and a
// behaviour that writes every trigger message it gets into a shared log.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Body.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RegisterPhysicsTypes.h"

namespace sw::test {

// Logs "<own object>+<other object>" on enter and "<own object>-<other object>" on exit,
// then runs the optional reaction.
class TriggerLog : public Behaviour {
    SW_TYPE(TriggerLog)
public:
    std::vector<std::string>* log = nullptr;
    std::function<void(Collider&)> onEnter;
    void OnTriggerEnter(Collider& other) override {
        if (log) log->push_back(name() + "+" + other.name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override {
        if (log) log->push_back(name() + "-" + other.name());
    }
    static void Describe(Schema<TriggerLog>&) {}
};

class PhysicsScene : public ::testing::Test {
public:  // table-driven tests drive a fixture of their own
    void SetUp() override {
        RegisterPhysicsTypes();
        InstallNav(world);
        world.BeginScene(1, "physics");
    }

    TriggerLog& Listen(GameObject& go) {
        auto* l = go.AddComponent<TriggerLog>();
        l->log = &log;
        return *l;
    }
    // A static trigger box of side 2 centred on `at`.
    GameObject& Zone(const std::string& name, glm::vec3 at, Transform* parent = nullptr) {
        GameObject* go = world.CreateObject(name, parent);
        go->transform().SetPosition(at);
        auto* box = go->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = glm::vec3(2.0f);
        Listen(*go);
        return *go;
    }
    // A moving object: a body with a solid capsule, feet at the object's origin.
    GameObject& Walker(const std::string& name, glm::vec3 at) {
        GameObject* go = world.CreateObject(name);
        go->transform().SetPosition(at);
        go->AddComponent<CharacterBody>();
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->radius = 0.4f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        Listen(*go);
        return *go;
    }
    // One frame holding exactly one physics step; returns that step's messages in order.
    std::vector<std::string> Step() {
        log.clear();
        world.Step(world.clock().fixedDeltaTime);
        return log;
    }

    std::vector<std::string> log;
    World world;
};

}  // namespace sw::test
