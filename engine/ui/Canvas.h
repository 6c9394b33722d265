#pragma once
// The root of a UI tree. A screen-space overlay canvas covers the screen: its units are
// pixels of a reference resolution, scaled to the real screen (matching its width, its
// height or a blend of the two), and
// its Transform maps them to screen pixels (origin bottom left, y up). A world-space
// canvas lives in the 3D world; its rects are in units of its own Transform.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace sw {

class InputState;
class RenderSystem;

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };
// How an overlay canvas scales its reference resolution to the screen: by its width, its
// height or a blend (matchWidthOrHeight), or by the shorter side of each, so that its
// units are as large on a turned screen as on an upright one.
enum class CanvasScaleMode { MatchWidthOrHeight, ShorterSide };

class Canvas : public Behaviour {
    SW_TYPE(Canvas)
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 scales with the screen width, 1 with its height, in between a blend (in log space,
    // so 0.5 treats doubling the width and halving the height alike).
    float matchWidthOrHeight = 0.0f;
    CanvasScaleMode screenMatchMode = CanvasScaleMode::MatchWidthOrHeight;
    // Higher orders draw on top and are hit first.
    int sortingOrder = 0;

    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas rectangle in canvas units (screen-space: the screen divided by the scale).
    glm::vec2 Size() const;
    // Places the canvas Transform over the screen (screen-space only).
    void UpdateTransform();

    // The canvas on this object when no canvas is above it, else null.
    static Canvas* RootOn(const GameObject& go);
    // Layout passes that laid out this canvas's tree (tests and benchmarks).
    uint64_t layoutCount() const { return layout_.count; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<Canvas>& s) {
        s.Field("renderMode", &Canvas::renderMode)
            .Field("referenceResolution", &Canvas::referenceResolution)
            .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
            .Field("screenMatchMode", &Canvas::screenMatchMode)
            .Field("sortingOrder", &Canvas::sortingOrder);
    }

private:
    friend class UiSystem;
    // What the UI service knows of this canvas's layout.
    struct LayoutState {
        bool whole = true;           // its whole tree is to be laid out
        std::vector<ObjectId> roots; // else the subtrees that changed since it was laid out
        glm::vec2 size{-1.0f};       // its size in canvas units then (overlay only)
        uint64_t count = 0;
    };
    LayoutState layout_;
    // UiScreenSize, from services looked up once.
    glm::vec2 ScreenSize() const;
    ServiceRef<InputState> input_;
    ServiceRef<RenderSystem> render_;
};

// Size in pixels of the screen the UI is drawn to: the input's screen, else the render
// viewport, else the reference portrait size.
glm::vec2 UiScreenSize(const World& world);

}  // namespace sw

SW_ENUM_NAMES(sw::CanvasRenderMode, {"ScreenSpaceOverlay", sw::CanvasRenderMode::ScreenSpaceOverlay},
              {"WorldSpace", sw::CanvasRenderMode::WorldSpace})
SW_ENUM_NAMES(sw::CanvasScaleMode, {"MatchWidthOrHeight", sw::CanvasScaleMode::MatchWidthOrHeight},
              {"ShorterSide", sw::CanvasScaleMode::ShorterSide})
