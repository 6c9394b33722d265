/*
 * Gives render tests a world they can step without a GPU: the constructor registers the render
 * types, then adds a NullRenderer and a RenderSystem that draws through it. Tests make models with
 * BoxModel and Model, place them with AddRenderer, look at them with Overlook and step with Frame,
 * then ask null() what was submitted.
 */
#pragma once
// A headless world with the render system on a null renderer, and models made in code.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/WorldText.h"

namespace sw::test {

inline ModelDesc BoxModel(glm::vec3 size = glm::vec3(1.0f)) {
    Primitive p;
    p.size = size;
    // Raised by half its height, so that a box centred on its position rests on y = 0: a height of
    // 2 gives y = 1.
    p.position = {0, size.y * 0.5f, 0};
    return {{p}};
}

class RenderWorldTest : public ::testing::Test {
protected:
    RenderWorldTest() {
        RegisterRenderTypes();
        renderer = world.AddService<Renderer>(std::make_unique<NullRenderer>());
        system = world.AddService(std::make_unique<RenderSystem>(*renderer));
    }
    // The cast is unchecked; it holds because the constructor installs a NullRenderer.
    NullRenderer& null() { return static_cast<NullRenderer&>(*renderer); }

    ModelAsset* Model(const ModelDesc& desc) {
        // Held by pointer, so that addresses already handed out stay valid when the vector grows.
        models.push_back(std::make_unique<ModelAsset>());
        models.back()->SetModel(desc);
        return models.back().get();
    }
    MeshRenderer* AddRenderer(const std::string& name, ModelAsset* model, glm::vec3 position = {},
                              Transform* parent = nullptr) {
        GameObject* go = world.CreateObject(name, parent);
        go->transform().SetLocalPosition(position);
        auto* r = go->AddComponent<MeshRenderer>();
        r->Model = model;
        return r;
    }
    void Frame() { world.Step(1.0f / 60.0f); }
    // A camera straight above `centre`, `height` up, so that what stands around it is in view.
    Camera* Overlook(glm::vec3 centre, float height) {
        GameObject* go = world.CreateObject("Overlook");
        go->transform().SetLocalPosition(centre + glm::vec3(0, height, 0));
        // A quarter turn about x takes local +Z to world -Y, which is straight down.
        go->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
        auto* camera = go->AddComponent<Camera>();
        camera->fieldOfView = 90.0f;
        return camera;
    }

    std::vector<std::unique_ptr<ModelAsset>> models;  // outlive the world: declared first
    World world;
    Renderer* renderer = nullptr;
    RenderSystem* system = nullptr;
};

}  // namespace sw::test
