/*
 * Turns changes in the object tree into placed rectangles, pointer events and quads for the
 * renderer. Change notes gathered per canvas tell Layout which subtrees to place again; the sorted
 * root canvases are then flattened into one list of graphics in drawing order. Raycast reads that
 * list for the topmost hit, and Submit reads it to rebuild only drawings whose inputs differ from
 * those they were made from. DeliverInput and Submit both run Layout first, so hits and quads use
 * current rectangles. The canvas and draw lists hold raw pointers and are kept between calls, with
 * the world's UI element stamp deciding when they are rebuilt.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/core/SmallRefs.h"
#include "engine/input/InputState.h"
#include "engine/ui/RatioFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RegisterUiTypes.h"
#include "engine/ui/SpriteAsset.h"
#include "engine/ui/Text.h"

namespace sw {

namespace {

// Screen pixels (y up) of a rect's world corners to a renderer rect (top-left origin).
UiRect ScreenRect(const std::array<glm::vec3, 4>& c, float screenHeight) {
    // Starting from a real corner rather than zero gives the true bounds, and a rotated rect
    // yields the upright box around it.
    glm::vec2 lo(c[0]), hi(c[0]);
    for (const glm::vec3& p : c) {
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    // The flip puts the top edge first: with a screen height of 1080 and corners from y 100 to
    // 300, y becomes 780 and the height 200.
    return UiRect{lo.x, screenHeight - hi.y, hi.x - lo.x, hi.y - lo.y};
}

// Mode None pins the amount to 1, so a leftover fillAmount neither hides the image nor makes
// Refresh see a change.
UiFill FillOf(const UiImage& img) {
    UiFill f;
    f.amount = glm::clamp(img.fillAmount, 0.0f, 1.0f);
    f.origin = img.fillOrigin;
    switch (img.fillMethod) {
        case FillMethod::None: f.mode = FillMode::None; f.amount = 1.0f; break;
        case FillMethod::Horizontal: f.mode = FillMode::Horizontal; break;
        case FillMethod::Vertical: f.mode = FillMode::Vertical; break;
        case FillMethod::Radial360: f.mode = FillMode::Radial; break;
    }
    return f;
}

// Shrinks `r` to the sprite's aspect, centred.
UiRect PreserveAspect(UiRect r, glm::ivec2 spriteSize) {
    // An empty sprite or rect has no usable aspect, and going on would divide by zero.
    if (spriteSize.x <= 0 || spriteSize.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    const float aspect = float(spriteSize.x) / float(spriteSize.y);
    // A 200x100 rect with a square sprite is too wide (2 > 1): the width becomes 100 and x moves
    // right by 50. A 100x200 rect takes the other branch and y moves by 50 instead.
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        r.x += (r.width - w) * 0.5f;
        r.width = w;
    } else {
        const float h = r.width / aspect;
        r.y += (r.height - h) * 0.5f;
        r.height = h;
    }
    return r;
}

// Nine-slice: corners keep their size, edges and centre stretch. A horizontal or
// vertical fill clips the pieces (with their uvs) instead of asking the renderer to.
void Sliced(std::vector<FrameQueue::UiQuad>& out, const UiRect& r, glm::vec4 spriteBorder, float scale,
            glm::ivec2 texSize, TextureHandle tex, const glm::vec4& colour, const UiFill& fill) {
    // spriteBorder: left, bottom, right, top in sprite pixels; on screen each is `scale`
    // pixels, shrunk when the rect is smaller than two borders.
    const glm::vec4 border = spriteBorder * scale;
    // Borders of 30 and 30 in a width of 40 are scaled by 40/60 to 20 each, leaving a middle
    // column of no width. Borders that fit keep a factor of 1, which also avoids dividing by a
    // zero sum.
    const float sx = border.x + border.z > r.width ? r.width / (border.x + border.z) : 1.0f;
    const float sy = border.y + border.w > r.height ? r.height / (border.y + border.w) : 1.0f;
    const float l = border.x * sx, rt = border.z * sx, b = border.y * sy, t = border.w * sy;
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    // Screen y grows downward here, so the top border comes first; vs below follows the same
    // order.
    const float ys[4] = {r.y, r.y + t, r.y + r.height - b, r.y + r.height};  // top to bottom
    const glm::vec2 ts(std::max(texSize.x, 1), std::max(texSize.y, 1));
    // Uses the unscaled border, because uvs depend on texture pixels alone: 16 pixels of a 64
    // pixel texture is 0.25 at whatever screen scale.
    const glm::vec4 bu = spriteBorder / glm::vec4(ts.x, ts.y, ts.x, ts.y);  // border in uv
    const float us[4] = {0.0f, bu.x, 1.0f - bu.z, 1.0f};
    const float vs[4] = {0.0f, bu.w, 1.0f - bu.y, 1.0f};

    // The clip window starts as the whole rect, and a fill moves one of its edges inward.
    float cx0 = r.x, cx1 = r.x + r.width, cy0 = r.y, cy1 = r.y + r.height;
    if (fill.mode == FillMode::Horizontal) {
        // With a width of 200 and an amount of 0.25, origin 0 keeps the left 50 pixels and another
        // origin the right 50.
        if (fill.origin == 0) cx1 = r.x + r.width * fill.amount;
        else cx0 = r.x + r.width * (1.0f - fill.amount);
    } else if (fill.mode == FillMode::Vertical) {
        // Origin 0 fills from the bottom, so the top edge moves down: a height of 100 at 0.3
        // starts 70 below the top.
        if (fill.origin == 0) cy0 = r.y + r.height * (1.0f - fill.amount);
        else cy1 = r.y + r.height * fill.amount;
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const float x0 = std::max(xs[i], cx0), x1 = std::min(xs[i + 1], cx1);
            const float y0 = std::max(ys[j], cy0), y1 = std::min(ys[j + 1], cy1);
            // Drops columns and rows of zero border as well as pieces wholly outside the clip
            // window, whose extent comes out negative.
            if (x1 - x0 <= 1e-4f || y1 - y0 <= 1e-4f) continue;
            // Interpolates the uv at the clipped edge so that a cut piece shows part of its
            // texture instead of squeezing all of it in. A piece from x 0 to 10 with u 0 to 0.25,
            // cut at 5, ends at u 0.125.
            auto u = [&](float x) {
                const float w = xs[i + 1] - xs[i];
                return us[i] + (us[i + 1] - us[i]) * (w > 0 ? (x - xs[i]) / w : 0.0f);
            };
            auto v = [&](float y) {
                const float h = ys[j + 1] - ys[j];
                return vs[j] + (vs[j + 1] - vs[j]) * (h > 0 ? (y - ys[j]) / h : 0.0f);
            };
            // The fill passed on is empty because the clipping above has already applied it.
            out.push_back({UiRect{x0, y0, x1 - x0, y1 - y0}, {u(x0), v(y0), u(x1), v(y1)}, colour, tex, UiFill{}, false});
        }
}

// A handler must be an active, enabled Behaviour that also implements PointerHandler; the cross
// cast finds that second base.
bool IsHandler(const Component& c) {
    auto* b = dynamic_cast<const Behaviour*>(&c);
    return b && b->isActiveAndEnabled() && dynamic_cast<const PointerHandler*>(&c);
}
}  // namespace

// ---- canvases and layout ------------------------------------------------------------

void UiSystem::AddCanvas(Canvas& c) {
    world_ = &c.world();
    // Adding a canvas twice keeps one entry.
    if (std::find(canvases_.begin(), canvases_.end(), Ref<Canvas>(&c)) == canvases_.end()) canvases_.emplace_back(&c);
    // A canvas that joins has no earlier layout to build on, so its first pass covers the whole
    // tree.
    c.layout_.whole = true;
    world_->NoteUiElementsChange(c.transform());
}

void UiSystem::RemoveCanvas(Canvas& c) {
    std::erase(canvases_, Ref<Canvas>(&c));
    // sorted_ and drawn_ may still hold raw pointers to this canvas or its graphics; this note is
    // what gets them rebuilt before their next use.
    c.world().NoteUiElementsChange(c.transform());
}

void UiSystem::AddGroup(LayoutGroup& g) {
    if (std::find(groups_.begin(), groups_.end(), Ref<LayoutGroup>(&g)) == groups_.end()) groups_.emplace_back(&g);
}

void UiSystem::RemoveGroup(LayoutGroup& g) { std::erase(groups_, Ref<LayoutGroup>(&g)); }

void UiSystem::AddFitter(AspectRatioFitter& f) {
    if (std::find(fitters_.begin(), fitters_.end(), Ref<AspectRatioFitter>(&f)) == fitters_.end()) fitters_.emplace_back(&f);
}

void UiSystem::RemoveFitter(AspectRatioFitter& f) { std::erase(fitters_, Ref<AspectRatioFitter>(&f)); }

const std::vector<Canvas*>& UiSystem::SortedCanvases() {
    // Which canvases are roots changes with the tree and with canvases enabled or
    // disabled; the order is checked every time, as code may change a sorting order.
    const uint64_t stamp = world_ ? world_->uiElementsStamp() : 0;
    // A zero stamp, as when no world is known yet, does not count as sorted, so the list is
    // rebuilt.
    bool sorted = stamp == sortedStamp_ && stamp != 0;
    for (size_t i = 1; sorted && i < sorted_.size(); ++i) sorted = sorted_[i - 1]->sortingOrder <= sorted_[i]->sortingOrder;
    if (sorted) return sorted_;
    sortedStamp_ = stamp;
    // Dead refs must go first, since the loop below uses r.Get() without a null check.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    sorted_.clear();
    // Canvases that are not roots are left out; their graphics are reached by walking down from
    // the root above them.
    for (const Ref<Canvas>& r : canvases_)
        if (Canvas* c = r.Get(); c->isActiveAndEnabled() && Canvas::RootOn(c->gameObject())) sorted_.push_back(c);
    // A stable insertion sort: a scene has a handful of canvases, and std::stable_sort
    // would take a temporary buffer from the heap.
    for (size_t i = 1; i < sorted_.size(); ++i)
        for (size_t j = i; j > 0 && sorted_[j]->sortingOrder < sorted_[j - 1]->sortingOrder; --j)
            std::swap(sorted_[j], sorted_[j - 1]);
    return sorted_;
}

// Places a subtree from the top down. A rect is anchored in its parent's rectangle, so the parent
// must be finished before its children are visited. An inactive object ends the walk for
// everything below it.
void UiSystem::LayoutTree(Transform& t) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    // Fitters and groups only act on a rect, so an object without one just passes on.
    if (auto* rt = static_cast<RectTransform*>(t.layoutRect())) {
        // The order matters: the fitter may change the rectangle, ApplyLayout writes the result to
        // the Transform, and the group then arranges children inside the final size before the
        // recursion reaches them.
        const RectTransform::Links& links = rt->links();
        if (AspectRatioFitter* fitter = links.fitter; fitter && fitter->isActiveAndEnabled()) fitter->Fit();
        rt->ApplyLayout();
        ++rectsLaidOut_;
        // Fit may have changed the tree's stamp; the group is looked up again then.
        if (LayoutGroup* group = rt->links().group; group && group->isActiveAndEnabled()) group->Arrange();
    } else if (auto* own = go.GetComponent<RectTransform>()) {
        // The repeated call below depends on links() having made layoutRect() non-null; without
        // that it would enter this branch again and not end.
        own->links();  // joins the layout, so the next pass finds it directly
        LayoutTree(t);
        return;
    }
    for (Transform* child : t.children()) LayoutTree(*child);
}

namespace {
// What an overlay canvas's layout depends on beyond its tree: its size in canvas units.
glm::vec2 OverlaySize(const Canvas& c) {
    // Canvases that are not overlays get a constant, so comparing sizes between passes does not
    // trigger a layout for them.
    return c.renderMode == CanvasRenderMode::ScreenSpaceOverlay ? c.Size() : glm::vec2(-1.0f);
}
}  // namespace

glm::vec2 UiSystem::ScreenSize(World& world) const {
    // The input state's size is preferred, which keeps layout in the same pixels as the touches
    // tested against it.
    if (const InputState* in = input_.Get(world)) return {float(in->ScreenWidth()), float(in->ScreenHeight())};
    return UiScreenSize(world);
}

Canvas* UiSystem::CanvasOf(Transform& t) {
    // A rect knows whether it holds the root canvas; an object without one is asked.
    Canvas* root = nullptr;
    // Without a cached answer the climb goes on to the top and overwrites root, so the outermost
    // canvas wins over nested ones.
    for (Transform* p = &t; p; p = p->parent()) {
        if (auto* rt = static_cast<RectTransform*>(p->layoutRect())) {
            if (Canvas* c = rt->links().rootCanvas) return c;
        } else if (auto* c = p->gameObject().GetComponent<Canvas>()) {
            root = c;
        }
    }
    return root;
}

// Records the smallest subtree that must be laid out for a change at t. Layout consumes the
// record, and a change outside any canvas is ignored.
void UiSystem::NoteChange(Transform& t) {
    Canvas* c = CanvasOf(t);
    if (!c) return;
    Canvas::LayoutState& s = c->layout_;
    if (s.whole) return;
    // Laying out a rect places what lies inside it, and reads nothing outside it but its
    // parent's rectangle; a layout group, though, places its children by each other, so a
    // changed child lays out its group's object.
    Transform* root = &t;
    if (Transform* p = t.parent()) {
        auto* rect = static_cast<RectTransform*>(p->layoutRect());
        if (rect ? rect->links().group != nullptr : p->gameObject().GetComponent<LayoutGroup>() != nullptr) root = p;
    }
    // A change on the canvas object itself covers everything, and a full list is cheaper to
    // replace than to grow. Either way the single roots are no longer needed.
    if (&root->gameObject() == &c->gameObject() || s.roots.size() >= kLayoutRoots) {
        s.whole = true;
        s.roots.clear();
        return;
    }
    // Ids are stored instead of pointers, as an object may be destroyed before the next layout;
    // Resolve then gives null and the entry is skipped.
    if (std::find(s.roots.begin(), s.roots.end(), root->Id()) == s.roots.end()) {
        if (s.roots.capacity() < kLayoutRoots) s.roots.reserve(kLayoutRoots);  // grown once, to its bound
        s.roots.push_back(root->Id());
    }
}

// Sorts pending changes into their canvases and returns true when all canvases need a full layout,
// either because the world says so or because the screen size changed.
bool UiSystem::NoteChangedCanvases(World& world) {
    bool all = world.TakeLayoutChanges(noted_);
    for (ObjectId id : noted_)
        if (auto* t = static_cast<Transform*>(Object::Resolve(id))) NoteChange(*t);
    // Groups and fitters are asked directly whether they changed since they last ran, in addition
    // to the changes the world lists.
    for (const Ref<LayoutGroup>& r : groups_)
        if (LayoutGroup* g = r.Get(); g && g->isActiveAndEnabled() && g->ChangedSinceArrange()) NoteChange(g->transform());
    for (const Ref<AspectRatioFitter>& r : fitters_)
        if (AspectRatioFitter* f = r.Get(); f && f->isActiveAndEnabled() && f->ChangedSinceFit()) NoteChange(f->transform());
    const glm::vec2 screen = ScreenSize(world);
    if (screen != laidOutScreen_) all = true;
    laidOutScreen_ = screen;
    return all;
}

void UiSystem::Layout(World& world) {
    world_ = &world;
    const bool all = NoteChangedCanvases(world);
    // Rects keep their result until the rect stamp rises, so those anchored to the old size must
    // be made stale before they are read.
    if (all) world.NoteRectResize();
    bool any = false;
    // What the pass itself writes is laid out by it, so the world need not list it.
    struct Paused {
        // The destructor resumes the notes on every way out, including an exception during layout.
        World& w;
        explicit Paused(World& on) : w(on) { w.PauseLayoutNotes(true); }
        ~Paused() { w.PauseLayoutNotes(false); }
    } paused(world);
    for (Canvas* c : SortedCanvases()) {
        Canvas::LayoutState& s = c->layout_;
        const glm::vec2 size = OverlaySize(*c);
        // The canvas's root rect is as large as the canvas.
        if (size != s.size) world.NoteRectResize();
        const bool whole = all || s.whole || size != s.size;
        // Nothing was noted for this canvas and its size is the same, so its placed rects still
        // hold.
        if (!whole && s.roots.empty()) continue;
        // The canvas transform is brought up to date before the rects inside it are placed.
        c->UpdateTransform();
        if (whole) {
            LayoutTree(c->transform());
        } else {
            // An object may have died or moved under another canvas since it was noted, so both
            // are checked before laying it out here.
            for (ObjectId id : s.roots)
                if (auto* t = static_cast<Transform*>(Object::Resolve(id)); t && CanvasOf(*t) == c) LayoutTree(*t);
        }
        s.whole = false;
        s.roots.clear();
        s.size = size;
        ++s.count;
        any = true;
    }
    if (any) ++layoutCount_;
}

const std::vector<UiSystem::Drawn>& UiSystem::DrawList(World& world) {
    world_ = &world;
    const std::vector<Canvas*>& canvases = SortedCanvases();
    const uint64_t stamp = world.uiElementsStamp();
    // The canvases are compared as well as the stamp, because a changed sortingOrder reorders them
    // without needing a new stamp.
    if (stamp == drawnStamp_ && drawnCanvases_ == canvases) return drawn_;
    drawnStamp_ = stamp;
    drawnCanvases_ = canvases;
    // Submit compares this version to learn that the list was rebuilt, even when no single drawing
    // changed.
    ++drawnVersion_;
    drawn_.clear();
    for (Canvas* c : canvases) {
        ForEachGraphic(c->transform(), [&](Graphic& g) {
            // The casts are done once here; the image and text pointers are null when the graphic
            // is of another kind.
            drawn_.push_back({&g, g.rectTransform(), dynamic_cast<UiImage*>(&g), dynamic_cast<Text*>(&g), c});
        });
    }
    return drawn_;
}

// ---- pointer routing ----------------------------------------------------------------

template <class F>
void UiSystem::ForEachGraphic(Transform& t, F&& f) {
    // Visits an object's own graphics before its children, in child order, which makes the list
    // run from back to front.
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    for (const auto& c : go.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) f(*g);
    for (Transform* child : t.children()) ForEachGraphic(*child, f);
}

Graphic* UiSystem::Raycast(glm::vec2 pixel) {
    Graphic* top = nullptr;
    if (!world_) return top;
    // Later in drawing order is drawn later, so the last hit is the topmost.
    for (const Drawn& d : DrawList(*world_)) {
        Graphic& g = *d.graphic;
        if (d.canvas->renderMode != CanvasRenderMode::ScreenSpaceOverlay || !g.raycastTarget || !d.rect ||
            !g.isActiveAndEnabled())
            continue;
        // Overlay world space is screen pixels, so the inverse matrix takes the pixel into the
        // space of rect(). A rect turned in the screen plane is thus tested by its real shape, not
        // by its bounding box.
        const glm::vec4 local = g.transform().worldToLocalMatrix() * glm::vec4(pixel, 0.0f, 1.0f);
        if (d.rect->rect().Contains(glm::vec2(local))) top = &g;
    }
    return top;
}

// The hit object or its nearest ancestor with an enabled pointer handler.
GameObject* UiSystem::HandlerObject(GameObject* hit) {
    // Starting at the hit itself and climbing lets a raycast on a child image reach the button
    // above it.
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (IsHandler(*c)) return &t->gameObject();
    return nullptr;
}

template <class Event>
void UiSystem::Send(GameObject& target, const PointerEventData& data, Event event) {
    // Collect first: a handler may add or remove components.
    SmallRefs<Behaviour> handlers;
    for (const auto& c : target.components())
        if (IsHandler(*c)) handlers.push_back(dynamic_cast<Behaviour*>(c.get()));
    // Saved and put back so that a handler which sends another event finds its own data current
    // again afterwards.
    const PointerEventData* outer = currentEvent_;
    currentEvent_ = &data;
    handlers.ForEach([&](const Ref<Behaviour>& h) {
        Behaviour* b = h.Get();
        // An earlier handler may have destroyed or disabled this one since the list was collected.
        if (!b || !b->isActiveAndEnabled()) return;
        if (auto* handler = dynamic_cast<PointerHandler*>(b))
            b->world().Guard(*b, "pointer event", [&] { event(*handler); });
    });
    currentEvent_ = outer;
}

void UiSystem::PointerDown(glm::vec2 pixel) {
    pointer_ = pixel;
    Graphic* hit = Raycast(pixel);
    GameObject* target = HandlerObject(hit ? &hit->gameObject() : nullptr);
    // Stored even when null, so a press over nothing also forgets the previous target.
    pressed_ = target;
    if (!target) return;
    const PointerEventData e{pixel, primaryId_};
    Send(*target, e, [&](PointerHandler& h) { h.OnPointerDown(e); });
}

void UiSystem::PointerUp(glm::vec2 pixel) {
    pointer_ = pixel;
    GameObject* target = pressed_.Get();
    // Cleared before handlers run. A target destroyed since the press resolves to null and gets
    // neither the up nor the click.
    pressed_.Reset();
    if (!target) return;
    const PointerEventData e{pixel, primaryId_};
    Send(*target, e, [&](PointerHandler& h) { h.OnPointerUp(e); });
    // A click needs the release over the object that got the press.
    Graphic* hit = Raycast(pixel);
    // Handler objects are compared, not graphics, so pressing one child of a button and releasing
    // over another still clicks. The raycast follows OnPointerUp, so what that handler disabled is
    // taken into account.
    if (hit && HandlerObject(&hit->gameObject()) == target)
        Send(*target, e, [&](PointerHandler& h) { h.OnPointerClick(e); });
}

void UiSystem::DeliverInput(World& world) {
    Layout(world);
    const InputState* in = input_.Get(world);
    if (!in) return;
    // One finger at a time drives the UI; others are passed over while it is held.
    if (primaryActive_) {
        const Touch* t = in->FindTouch(primaryId_);
        // When the finger is gone, pointer_ keeps its last known position and the release is sent
        // there.
        if (t) pointer_ = in->ScreenToBottomLeft(t->position);
        // A finger that vanished (focus loss releases every touch) counts as lifted, and so
        // does one that began again (its lift was lost), so a press is never left hanging.
        if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled || t->phase == TouchPhase::Began) {
            primaryActive_ = false;
            PointerUp(pointer_);
        }
    }
    // Tested again rather than as an else, so a finger released above because it began again is
    // pressed anew in the same call.
    if (!primaryActive_) {
        for (int i = 0; i < in->touchCount(); ++i) {
            const Touch& t = in->GetTouch(i);
            // A finger already resting on the screen when the primary one lifts is not adopted; it
            // has to begin a new touch.
            if (t.phase != TouchPhase::Began) continue;
            // Set before PointerDown, which copies the id into the event it sends.
            primaryId_ = t.fingerId;
            primaryActive_ = true;
            PointerDown(in->ScreenToBottomLeft(t.position));
            break;
        }
    }
}

// ---- drawing ------------------------------------------------------------------------

const RenderSystem::LoadedTexture* UiSystem::TextureFor(const SpriteAsset& sprite, World& world) {
    RenderSystem* system = render_.Get(world);
    if (!system) return nullptr;
    const RenderSystem::LoadedTexture& t = system->TextureEntry(sprite, world);
    return t.failed ? nullptr : &t;
}

// Compares a graphic's kept drawing with the values it was made from, and remakes it when one
// differs. Returns true if it was remade. A new input that affects the drawing must be added both
// to the comparison and to the stored values.
bool UiSystem::Refresh(const Drawn& d, bool overlay, float screenHeight, World& world, Renderer& renderer) {
    Graphic& g = *d.graphic;
    Graphic::Drawing& k = g.drawing_;
    const glm::vec4 colour = g.drawColor();
    const uint32_t stamp = g.transform().worldStamp();
    const bool hasRect = d.rect != nullptr;
    const Rect rect = hasRect ? d.rect->rect() : Rect{};
    // The screen height matters only to overlays, whose y is flipped by it.
    bool same = k.made && k.overlay == overlay && k.worldStamp == stamp && k.hasRect == hasRect && k.rect == rect &&
                k.colour == colour && (!overlay || k.screenHeight == screenHeight);
    const SpriteAsset* sprite = nullptr;
    UiFill fill;
    if (d.image) {
        const UiImage& img = *d.image;
        sprite = img.sprite.Get();
        fill = FillOf(img);
        // Both the id and the resolved pointer are compared, so a ref that keeps its id but
        // resolves differently counts as changed. A texture the renderer no longer holds forces a
        // remake, while an empty handle does not, so an untextured image is not remade each time.
        same = same && k.spriteId == img.sprite.Id() && k.sprite == sprite && k.fill.mode == fill.mode &&
               k.fill.amount == fill.amount && k.fill.origin == fill.origin && k.preserveAspect == img.preserveAspect &&
               (!sprite || k.sliceBorder == sprite->sliceBorder) && (k.texture.IsEmpty() || renderer.IsValid(k.texture));
    } else if (d.text) {
        const Text& t = *d.text;
        same = same && k.fontSize == t.fontSize && k.alignment == int(t.alignment) && k.text == t.text;
    }
    if (same) return false;

    // The values are stored before the Make methods run, because those read the rect, colour, fill
    // and screen height from k.
    k.made = true;
    k.overlay = overlay;
    k.worldStamp = stamp;
    k.hasRect = hasRect;
    k.rect = rect;
    k.colour = colour;
    k.screenHeight = screenHeight;
    k.quads.clear();
    k.glyphs.clear();
    k.inWorld = false;
    k.texture = {};
    if (d.image) {
        k.spriteId = d.image->sprite.Id();
        k.sprite = sprite;
        k.sliceBorder = sprite ? sprite->sliceBorder : glm::vec4(0.0f);
        k.fill = fill;
        k.preserveAspect = d.image->preserveAspect;
        // A fully transparent image leaves no quads yet still counts as made, so it costs nothing
        // more until an input such as its colour changes.
        if (hasRect && colour.a > 0.0f)
            overlay ? MakeImage(*d.image, *d.rect, k, world) : MakeWorldImage(*d.image, k, world);
    } else if (d.text) {
        k.text = d.text->text;
        k.fontSize = d.text->fontSize;
        k.alignment = int(d.text->alignment);
        if (hasRect && colour.a > 0.0f && !k.text.empty())
            overlay ? MakeText(*d.text, *d.rect, k, renderer) : MakeWorldText(*d.text, k, renderer);
    }
    return true;
}

void UiSystem::MakeImage(UiImage& img, RectTransform& rt, Graphic::Drawing& k, World& world) {
    UiRect r = ScreenRect(rt.GetWorldCorners(), k.screenHeight);
    // Mode None has an amount of 1 and does not stop here.
    if (k.fill.mode != FillMode::None && k.fill.amount <= 0.0f) return;
    const RenderSystem::LoadedTexture* tex = k.sprite ? TextureFor(*k.sprite, world) : nullptr;
    if (tex) k.texture = tex->texture;
    if (tex && img.preserveAspect) r = PreserveAspect(r, tex->size);
    // A radial fill cannot be cut into rectangles, so such a sprite is drawn as one unsliced quad
    // and the renderer applies the fill.
    if (tex && k.sprite->sliced() && k.fill.mode != FillMode::Radial) {
        // Screen pixels per local unit: a rect 100 units wide covering 300 pixels gives 3, so a
        // border of 10 is drawn 30 pixels wide.
        const float scale = k.rect.width > 0.0f ? r.width / k.rect.width : 1.0f;
        Sliced(k.quads, r, k.sprite->sliceBorder, scale, tex->size, tex->texture, k.colour, k.fill);
        return;
    }
    k.quads.push_back({r, {0, 0, 1, 1}, k.colour, k.texture, k.fill, false});
}

void UiSystem::MakeText(Text& text, RectTransform& rt, Graphic::Drawing& k, Renderer& renderer) {
    const UiRect r = ScreenRect(rt.GetWorldCorners(), k.screenHeight);
    // The absolute value keeps the font size positive under a mirrored scale; size 40 at scale 1.5
    // is laid out at 60 pixels.
    const float scale = std::abs(text.transform().lossyScale().y);
    // TextAnchor and TextAlign list the nine placements in the same order.
    renderer.LayoutUiText(k.text, r, k.fontSize * scale, k.colour, static_cast<TextAlign>(k.alignment), k.quads);
}

void UiSystem::MakeWorldImage(UiImage& img, Graphic::Drawing& k, World& world) {
    const RenderSystem::LoadedTexture* tex = k.sprite ? TextureFor(*k.sprite, world) : nullptr;
    if (tex) k.texture = tex->texture;
    // The local origin is the pivot, so the matrix is moved to the rect's centre. With pivot (0,
    // 0) and size 100x50 that is (50, 25). The size stays unscaled, as the matrix already carries
    // the scale.
    k.spriteWorld = glm::translate(img.transform().localToWorldMatrix(), glm::vec3(k.rect.center(), 0.0f));
    k.spriteSize = k.rect.size();
    k.inWorld = true;
}

void UiSystem::MakeWorldText(Text& text, Graphic::Drawing& k, Renderer& renderer) {
    const Rect& r = k.rect;
    const int i = k.alignment;
    // Measured at the unscaled font size, since the position below is worked out in local units
    // and scaled by TransformPoint.
    const float width = renderer.MeasureText(k.text, k.fontSize).x;
    const float em = k.fontSize;
    glm::vec2 at;
    // Alignment counts row by row, so the remainder by 3 is the column and the quotient the row:
    // LowerRight is 8, giving column 2 and row 2. The point is the text's centre, hence half a
    // width or half an em in from the edge.
    at.x = i % 3 == 0 ? r.x + width * 0.5f : i % 3 == 1 ? r.center().x : r.x + r.width - width * 0.5f;
    at.y = i / 3 == 0 ? r.y + r.height - em * 0.5f : i / 3 == 1 ? r.center().y : r.y + em * 0.5f;
    const Transform& t = text.transform();
    k.textPosition = t.TransformPoint({at, 0.0f});
    k.textRotation = t.rotation();
    renderer.LayoutWorldText(k.text, em * std::abs(t.lossyScale().y), k.glyphs);
    k.inWorld = !k.glyphs.empty();
}

// Makes the next Submit rebuild each listed drawing it shows and hand the screen quads over again,
// since no renderer matches a null submittedTo_.
void UiSystem::ForgetDrawings() {
    if (!world_) return;
    for (const Drawn& d : DrawList(*world_)) d.graphic->drawing_.made = false;
    submittedTo_ = nullptr;
}

void UiSystem::Submit(World& world, Renderer& renderer) {
    Layout(world);
    const float screenHeight = ScreenSize(world).y;
    const std::vector<Drawn>& list = DrawList(world);
    // The screen-space quads the renderer keeps are handed over again only when one of
    // them changed, or the list of what is drawn did.
    bool screenChanged = submittedVersion_ != drawnVersion_ || submittedTo_ != &renderer;
    submittedVersion_ = drawnVersion_;
    submittedTo_ = &renderer;
    drawWork_ = {};
    for (const Drawn& d : list) {
        Graphic& g = *d.graphic;
        Graphic::Drawing& k = g.drawing_;
        const bool overlay = d.canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
        const bool shown = g.isActiveAndEnabled();
        // k.overlay still tells how the drawing was last made, so a change of visibility counts if
        // the graphic is or was on an overlay.
        if (shown != k.shown) screenChanged = screenChanged || overlay || k.overlay;
        k.shown = shown;
        // A hidden graphic keeps its drawing and can be shown again without a remake if nothing
        // else changed.
        if (!shown) continue;
        if (Refresh(d, overlay, screenHeight, world, renderer)) {
            ++drawWork_.remade;
            if (overlay) screenChanged = true;
        }
        // World drawings are passed to the renderer on every call, unlike the screen quads it
        // keeps.
        if (!k.inWorld) continue;
        if (d.image)
            renderer.DrawWorldSprite(k.texture, {0, 0, 1, 1}, k.spriteWorld, k.spriteSize, k.colour, k.fill);
        else
            renderer.DrawWorldGlyphs(k.glyphs, k.textPosition, k.textRotation, false, k.colour);
    }
    if (!screenChanged) return;
    screenQuads_.clear();
    // Quads are joined in list order, so later graphics stay on top.
    for (const Drawn& d : list)
        if (const Graphic::Drawing& k = d.graphic->drawing_; k.shown && k.overlay)
            screenQuads_.insert(screenQuads_.end(), k.quads.begin(), k.quads.end());
    renderer.SetUiQuads(screenQuads_);
    drawWork_.quadsSet = true;
}

void InstallUi(World& world) {
    RegisterUiTypes();
    // A second call stops here, so neither the service nor the pass is added twice.
    if (world.Service<UiSystem>()) return;
    UiSystem* ui = world.AddService(std::make_unique<UiSystem>());
    // The pass is added only if the RenderSystem service already exists, so it has to be installed
    // before the UI.
    if (auto* rs = world.Service<RenderSystem>()) rs->AddPass(ui);
}

}  // namespace sw
