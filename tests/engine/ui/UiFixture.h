#pragma once
// A headless world with input, a recording renderer and the UI system, plus helpers that
// build UI objects in code.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RegisterUiTypes.h"
#include "engine/ui/UiSystem.h"

namespace sw::test {

// Keeps the UI quads of the last frame.
class RecordingRenderer final : public Renderer {
public:
    std::vector<FrameQueue::UiQuad> ui;
    std::vector<FrameQueue::WorldSprite> worldSprites;
    std::vector<FrameQueue::WorldText> worldTexts;
    std::vector<GlyphQuad> worldGlyphs;
    bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }

private:
    void UploadMesh(uint32_t, const MeshData&) override {}
    void ReleaseMesh(uint32_t) override {}
    void UploadTexture(uint32_t, int, int, const uint8_t*, bool, bool) override {}
    void ReleaseTexture(uint32_t) override {}
    void Render(const FrameQueue& q, RenderStats&) override {
        ui = q.ui;
        worldSprites = q.worldSprites;
        worldTexts = q.worldTexts;
        worldGlyphs = q.worldGlyphs;
    }
};

// Receives bound operations, as the game's input manager does.
class UiProbe : public Behaviour {
    SW_TYPE(UiProbe)
public:
    int downs = 0, ups = 0, clicks = 0;
    void TouchDown() { ++downs; }
    void TouchUp() { ++ups; }
    void Clicked() { ++clicks; }
    static void Describe(Schema<UiProbe>& s) {
        s.Op("TouchDown", &UiProbe::TouchDown).Op("TouchUp", &UiProbe::TouchUp).Op("Clicked", &UiProbe::Clicked);
    }
};
// An asset with an operation, as the game's event channels have.
class UiChannel : public Asset {
    SW_TYPE(UiChannel)
public:
    int raised = 0;
    void Raise() { ++raised; }
    static void Describe(Schema<UiChannel>& s) { s.Op("Raise", &UiChannel::Raise); }
};

// A sprite of a recipe kind with its default parameters.
inline std::shared_ptr<SpriteAsset> Sprite(const char* kind, int side, glm::vec4 slice = glm::vec4(0.0f)) {
    auto s = std::make_shared<SpriteAsset>();
    s->procedural = ImageRecipe::Of(kind, side);
    s->sliceBorder = slice;
    return s;
}

struct RectSpec {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, sizeDelta{100.0f}, anchoredPosition{0.0f};
};

class UiWorld : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        RegisterUiTypes();
        input = world.AddService(std::make_unique<InputState>());
        input->SetScreenSize(1080, 1920);
        renderer = world.AddService<Renderer>(std::make_unique<RecordingRenderer>());
        world.AddService(std::make_unique<RenderSystem>(*renderer));
        InstallUi(world);
        ui = world.Service<UiSystem>();
        world.BeginScene(0, "ui");
    }

    RecordingRenderer& recorded() { return static_cast<RecordingRenderer&>(*renderer); }

    void SetScreen(int w, int h) {
        input->SetScreenSize(w, h);
        if (auto* rs = world.Service<RenderSystem>()) rs->SetViewport(w, h);
    }

    Canvas* MakeCanvas(const char* name, int sortingOrder = 0, float match = 0.0f) {
        GameObject* go = world.CreateObject(name);
        go->AddComponent<RectTransform>();
        auto* c = go->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        c->matchWidthOrHeight = match;
        return c;
    }

    RectTransform* MakeRect(const char* name, Component& parent, const RectSpec& s) {
        GameObject* go = world.CreateObject(name, &parent.transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin(s.anchorMin);
        rt->SetAnchorMax(s.anchorMax);
        rt->SetPivot(s.pivot);
        rt->SetSizeDelta(s.sizeDelta);
        rt->SetAnchoredPosition(s.anchoredPosition);
        return rt;
    }

    UiImage* MakeImage(const char* name, Component& parent, const RectSpec& s, glm::vec4 colour = glm::vec4(1.0f)) {
        auto* img = MakeRect(name, parent, s)->gameObject().AddComponent<UiImage>();
        img->color = colour;
        return img;
    }

    // Screen rectangle (pixels, origin bottom left) as {x, y, width, height}.
    static glm::vec4 ScreenRect(RectTransform& rt) {
        auto c = rt.GetWorldCorners();
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }

    // One frame as the engine runs it: input starts its frame, events arrive, the world steps.
    template <class Events>
    void Frame(Events&& events) {
        input->BeginFrame();
        events();
        world.Step(kFrame);
    }
    void Frame() {
        Frame([] {});
    }
    // Finger events at points given in UI pixels (origin bottom left).
    void Finger(TouchPhase phase, glm::vec2 p) {
        Frame([&] { input->InjectTouch(1, phase, {p.x, float(input->ScreenHeight()) - p.y}); });
    }
    void Press(glm::vec2 p) { Finger(TouchPhase::Began, p); }
    void Release(glm::vec2 p) { Finger(TouchPhase::Ended, p); }
    void Tap(glm::vec2 p) {
        Press(p);
        Release(p);
    }

    World world;
    InputState* input = nullptr;
    Renderer* renderer = nullptr;
    UiSystem* ui = nullptr;
};

}  // namespace sw::test
