#pragma once
// The UI service: lays out every canvas, routes the primary finger to the topmost
// raycast target, and draws the canvases after the 3D scene.
//
// Layout runs at the start of each frame (before pointer routing, first-frame calls and
// Update) and again just before drawing, so the screen shows what Update and LateUpdate
// set, and code reading UI positions in a frame sees at least the previous frame's
// layout. Rect setters and adopted Transform moves take effect at once in between.
// Either pass lays out only the canvases whose tree changed since the last one: a rect
// set or moved, a UI element enabled or disabled, the tree around them changed (the
// world notes where), the canvas's size, or the sprite of a child that a layout group
// sizes; a new screen size lays out every canvas. Within a canvas only the subtrees
// below what changed are laid out (from the object of the layout group around it, if
// any), unless the canvas itself or many places in it changed. What is drawn and hit is a list kept
// until the world's UI elements stamp moves.
//
// Each graphic keeps what it drew (screen quads with text laid out, or its world sprite or
// world text) and the inputs that made it; a frame compares the inputs and makes again
// only what differs, and hands the renderer its screen-space quads only when one of them
// changed, so a UI at rest costs a few comparisons per graphic.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

namespace sw {

class AspectRatioFitter;
class Canvas;
class Graphic;
class InputState;
class LayoutGroup;
class RectTransform;
class SpriteAsset;
class Text;
class UiImage;

class UiSystem : public WorldSystem, public RenderPass {
public:
    // Canvases register themselves while enabled.
    void AddCanvas(Canvas& c);
    void RemoveCanvas(Canvas& c);
    // Layout groups register themselves while enabled.
    void AddGroup(LayoutGroup& g);
    void RemoveGroup(LayoutGroup& g);
    void AddFitter(AspectRatioFitter& f);
    void RemoveFitter(AspectRatioFitter& f);
    // Layout passes that did work (tests and benchmarks).
    uint64_t layoutCount() const { return layoutCount_; }
    // Rects laid out by all passes so far (tests and benchmarks).
    uint64_t rectsLaidOut() const { return rectsLaidOut_; }
    // What the last Submit did: graphics whose drawing was made again, and whether the
    // screen-space quads were handed to the renderer anew.
    struct DrawWork {
        uint32_t remade = 0;
        bool quadsSet = false;
    };
    const DrawWork& LastDrawWork() const { return drawWork_; }
    // Drops every kept drawing, so the next frame makes each one afresh (tests compare a
    // kept frame with a fresh one).
    void ForgetDrawings();

    // The routed finger (the one finger the UI follows) in UI pixels, origin bottom left:
    // where it is, or where it was last seen. Code that follows the finger reads it here,
    // never the raw touches, so everyone follows the same finger.
    glm::vec2 PointerPosition() const { return pointer_; }
    bool PointerHeld() const { return primaryActive_; }
    // The pointer event being delivered right now (inside a down, up or click handler and
    // the bindings it calls), or null.
    const PointerEventData* CurrentEvent() const { return currentEvent_; }

    void Layout(World& world);
    // The topmost raycast target under a point of the screen, or null.
    Graphic* Raycast(glm::vec2 pixel);
    // Pointer events as the finger would cause them (tools and tests call these too).
    void PointerDown(glm::vec2 pixel);
    void PointerUp(glm::vec2 pixel);

    Phase phase() const override { return Phase::Ui; }
    void DeliverInput(World& world) override;
    void Submit(World& world, Renderer& renderer) override;

private:
    // Enabled root canvases, lowest sorting order first (stable in enable order).
    const std::vector<Canvas*>& SortedCanvases();
    void LayoutTree(Transform& t);
    // Marks the canvases whose trees the world noted changes in, and those holding a
    // layout group or fitter that changed; true when every canvas is to be laid out.
    bool NoteChangedCanvases(World& world);
    // Notes the subtree of a canvas that a change at `t` is to lay out again.
    void NoteChange(Transform& t);
    // Beyond this many changed subtrees a canvas is laid out whole.
    static constexpr size_t kLayoutRoots = 16;
    // The root canvas of the tree that holds `t`, or null.
    static Canvas* CanvasOf(Transform& t);
    // What the canvases draw and hit, in drawing order.
    struct Drawn {
        Graphic* graphic;
        RectTransform* rect;
        UiImage* image;  // or
        Text* text;
        Canvas* canvas;
    };
    const std::vector<Drawn>& DrawList(World& world);
    template <class F>
    void ForEachGraphic(Transform& t, F&& f);
    static GameObject* HandlerObject(GameObject* hit);
    template <class Event>
    void Send(GameObject& target, const PointerEventData& data, Event event);

    // The sprite's texture from the render system's cache; null when it cannot be made.
    const RenderSystem::LoadedTexture* TextureFor(const SpriteAsset& sprite, World& world);
    // UiScreenSize, with the input looked up once.
    glm::vec2 ScreenSize(World& world) const;
    // Compares a graphic's inputs with those of its kept drawing and makes the drawing
    // again when one differs; true when it did.
    bool Refresh(const Drawn& d, bool overlay, float screenHeight, World& world, Renderer& renderer);
    void MakeImage(UiImage& image, RectTransform& rt, Graphic::Drawing& k, World& world);
    void MakeText(Text& text, RectTransform& rt, Graphic::Drawing& k, Renderer& renderer);
    void MakeWorldImage(UiImage& image, Graphic::Drawing& k, World& world);
    void MakeWorldText(Text& text, Graphic::Drawing& k, Renderer& renderer);

    std::vector<Ref<Canvas>> canvases_;
    std::vector<Canvas*> sorted_;
    uint64_t sortedStamp_ = 0;
    std::vector<Ref<LayoutGroup>> groups_;
    std::vector<Ref<AspectRatioFitter>> fitters_;
    World* world_ = nullptr;  // the world whose canvases registered
    ServiceRef<InputState> input_;
    ServiceRef<RenderSystem> render_;
    std::vector<Drawn> drawn_;
    std::vector<Canvas*> drawnCanvases_;
    uint64_t drawnStamp_ = 0;
    uint64_t drawnVersion_ = 0;                 // rises with every rebuild of drawn_
    uint64_t submittedVersion_ = ~uint64_t(0);  // drawn_ as last submitted
    const Renderer* submittedTo_ = nullptr;
    std::vector<FrameQueue::UiQuad> screenQuads_;
    DrawWork drawWork_;
    std::vector<ObjectId> noted_;  // the world's layout changes, taken each pass
    glm::vec2 laidOutScreen_{-1.0f};
    uint64_t layoutCount_ = 0;
    uint64_t rectsLaidOut_ = 0;
    Ref<GameObject> pressed_;
    int64_t primaryId_ = 0;
    bool primaryActive_ = false;
    glm::vec2 pointer_{0.0f};
    const PointerEventData* currentEvent_ = nullptr;
};

// Adds the UI service to a world and its drawing to the world's render system.
void InstallUi(World& world);

}  // namespace sw
