/*
 * Decides every frame which world labels may be seen, by claiming screen rectangles in order of
 * priority. LateUpdate first claims the boxes of the active HUD panels, then walks the on-screen
 * labels from nearest to farthest; a label that fits wholly on screen and touches no claimed box
 * claims its own and fades in, and one that does not is hidden. Gather keeps the list of labels
 * current, and the scratch vectors are members so that their storage is reused from frame to
 * frame.
 */
#include "game/presentation/LabelSpacer.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/render/Camera.h"
#include "game/items/PlayerController.h"

SW_DEFINE_TYPE(LabelSpacer)

void LabelSpacer::Describe(sw::Schema<LabelSpacer>& s) {
    s.Field("Hud", &LabelSpacer::Hud)
        .Field("HudRows", &LabelSpacer::HudRows)
        .Field("Margin", &LabelSpacer::Margin)
        .Field("FadeSpeed", &LabelSpacer::FadeSpeed);
}

// Projects the four corners of the text and takes their bounds. A billboard label turns with the
// camera, so its corners are laid out along the camera's axes instead of its own.
bool LabelSpacer::ScreenBox(const sw::WorldText& label, sw::World& world, int w, int h, Box& out) {
    const sw::Camera* cam = sw::Camera::main(world);
    if (!cam || label.text.empty()) return false;
    const sw::Transform& c = cam->transform();
    const glm::vec2 half = label.HalfExtent();
    const glm::vec3 at = label.transform().position();
    const glm::vec3 right = label.billboard ? c.right() : label.transform().right();
    const glm::vec3 up = label.billboard ? c.up() : label.transform().up();
    out = Box(1e9f, 1e9f, -1e9f, -1e9f);
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            const glm::vec3 p = cam->WorldToScreenPoint(at + right * (sx * half.x) + up * (sy * half.y), w, h);
            // One corner at or behind the camera rejects the whole label, since its projection
            // would spoil the bounds.
            if (p.z <= 0.0f) return false;
            out = Box(std::min(out.x, p.x), std::min(out.y, p.y), std::max(out.z, p.x), std::max(out.w, p.y));
        }
    // True even for a label only partly in view; LateUpdate tests separately whether it is cut by
    // an edge.
    return out.z > 0.0f && out.x < static_cast<float>(w) && out.w > 0.0f && out.y < static_cast<float>(h);
}

LabelSpacer::Box LabelSpacer::ScreenBox(sw::RectTransform& rect, int h) {
    const auto c = rect.GetWorldCorners();  // canvas pixels, from the bottom left
    Box b(1e9f, 1e9f, -1e9f, -1e9f);
    for (const glm::vec3& p : c) {
        // Flips y to match the label boxes, which count from the top: on a screen 1080 high, a
        // corner at 1000 becomes 80.
        const float y = static_cast<float>(h) - p.y;
        b = Box(std::min(b.x, p.x), std::min(b.y, y), std::max(b.z, p.x), std::max(b.w, y));
    }
    return b;
}

bool LabelSpacer::Overlap(const Box& a, const Box& b, float margin) {
    // With a margin of 6, a box ending at x 100 still overlaps one starting at 105, but not one
    // starting at 106.
    return a.x < b.z + margin && b.x < a.z + margin && a.y < b.w + margin && b.y < a.w + margin;
}

void LabelSpacer::Start() {
    entries_.reserve(64);
    found_.reserve(64);
    taken_.reserve(64);
    order_.reserve(64);
    Gather();
}

void LabelSpacer::Gather() {
    found_.clear();
    world().FindObjectsOfType(found_);
    for (sw::WorldText* t : found_) {
        const bool known = std::any_of(entries_.begin(), entries_.end(), [t](const Entry& e) { return e.label.Get() == t; });
        // The authored opacity is read once, when the label is first seen. LateUpdate overwrites
        // color.a later, so reading it again would take a faded value for the authored one.
        if (!known) entries_.push_back({sw::Ref<sw::WorldText>(t), t->color.a, 1.0f});
    }
    // Erasing shifts the indices held in order_, which is harmless because LateUpdate rebuilds
    // order_ after gathering.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.label; }), entries_.end());
}

void LabelSpacer::LateUpdate() {
    const float now = world().clock().time;
    // Labels come with buildings as they go up: looked for again a few times a second.
    if (now >= nextGather_) {
        Gather();
        nextGather_ = now + 0.25f;
    }
    const sw::InputState* input = world().Service<sw::InputState>();
    const int w = input ? input->ScreenWidth() : 0, h = input ? input->ScreenHeight() : 0;
    if (w <= 0 || h <= 0) return;
    taken_.clear();
    for (const sw::Ref<sw::RectTransform>& r : Hud)
        if (sw::RectTransform* rect = r.Get(); rect && rect->gameObject().activeInHierarchy()) taken_.push_back(ScreenBox(*rect, h));
    for (const sw::Ref<sw::RectTransform>& r : HudRows)
        if (sw::RectTransform* row = r.Get(); row && row->gameObject().activeInHierarchy())
            for (sw::Transform* child : row->transform().children())
                if (child->gameObject().activeInHierarchy())
                    if (auto* rect = child->gameObject().GetComponent<sw::RectTransform>()) taken_.push_back(ScreenBox(*rect, h));
    const PlayerController* player = PlayerController::Instance.Get();
    const glm::vec3 from = player ? player->transform().position() : glm::vec3(0.0f);
    order_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        const sw::WorldText* t = e.label.Get();
        // A label skipped here claims no space and keeps its last opacity.
        e.onScreen = t && t->enabled() && t->gameObject().activeInHierarchy() && ScreenBox(*t, world(), w, h, e.box);
        if (!e.onScreen) continue;
        // A label already shown keeps its place against one only a little nearer, so two
        // labels do not take turns as the player walks between them.
        e.distance = glm::distance(from, t->transform().position()) - (e.shown > 0.0f ? 3.0f : 0.0f);
        order_.push_back(i);
    }
    // A shown label 12 away sorts as 9, so it still goes before a hidden one 10 away.
    std::sort(order_.begin(), order_.end(), [this](size_t a, size_t b) { return entries_[a].distance < entries_[b].distance; });
    // At a FadeSpeed of 6 and 60 frames a second the step is 0.1, so a hidden label takes ten
    // frames to return.
    const float step = FadeSpeed * world().clock().deltaTime;
    for (size_t i : order_) {
        Entry& e = entries_[i];
        // A name cut by the screen's edge reads as a different word ("GIFT FACTO"): it waits
        // until it is wholly in view.
        const bool whole = e.box.x >= 0.0f && e.box.y >= 0.0f && e.box.z <= float(w) && e.box.w <= float(h);
        // HUD boxes were claimed first, so they win over any label. A label that fails claims
        // nothing, which leaves its place open to one farther away.
        const bool clear = whole && std::none_of(taken_.begin(), taken_.end(), [&](const Box& b) { return Overlap(e.box, b, Margin); });
        // A label in the way goes at once and comes back gently: never two drawn over
        // each other, not even for a frame.
        if (clear) taken_.push_back(e.box);
        e.shown = clear ? std::min(1.0f, e.shown + step) : 0.0f;
        e.label->color.a = e.alpha * e.shown;
    }
}
