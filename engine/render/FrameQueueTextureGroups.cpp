// The screen-space quads and the world texts and sprites regrouped so that runs of one
// texture grow while the picture stays as submitted (see GroupByTexture in the header).
#include <algorithm>

#include "engine/render/FrameQueue.h"

namespace sw {

void FrameQueue::SetKeptUi(std::span<const UiQuad> quads) {
    keptUi_.assign(quads.begin(), quads.end());
    GroupUi(keptUi_);
    keptUiSet_ = true;
}

namespace {
// Screen bounds as (min x, min y, max x, max y).
bool Overlap(const glm::vec4& a, const glm::vec4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; }

constexpr uint64_t kFontKey = ~uint64_t(0);
// Bounds that overlap nothing (min beyond max).
constexpr glm::vec4 kNothing{1e30f, 1e30f, -1e30f, -1e30f};
uint64_t KeyOf(TextureHandle t) { return uint64_t(t.index) << 32 | t.generation; }
// How many items of a frame are searched for an earlier group to join.
constexpr size_t kSearched = 256;
}  // namespace

bool FrameQueue::Regroup(size_t count) {
    group_.clear();
    groupKey_.clear();
    groupBounds_.clear();
    groupHead_.clear();
    nextInGroup_.clear();
    for (size_t i = 0; i < count; ++i) {
        // An item may join an earlier group of its texture as long as no item drawn in a
        // later group lies under it: that item would then be drawn over it. So the groups
        // are searched from the last one down, and the search ends at the first group of
        // the item's texture (joined) or the first group holding an item under it (a new
        // group). A group's bounds cover all its items, so most groups are passed at a
        // glance. Past the first kSearched items the search would cost more than the draws
        // it saves: they may only join the last group, which keeps their order.
        const glm::vec4& b = bounds_[i];
        int32_t group = -1;
        for (int32_t g = int32_t(groupKey_.size()) - 1; g >= 0; --g) {
            if (groupKey_[size_t(g)] == keys_[i]) {
                group = g;
                break;
            }
            if (i >= kSearched) break;
            bool under = false;
            if (Overlap(groupBounds_[size_t(g)], b))
                for (int32_t j = groupHead_[size_t(g)]; j >= 0 && !under; j = nextInGroup_[size_t(j)])
                    under = Overlap(bounds_[size_t(j)], b);
            if (under) break;
        }
        if (group < 0) {
            group = int32_t(groupKey_.size());
            groupKey_.push_back(keys_[i]);
            groupBounds_.push_back(b);
            groupHead_.push_back(-1);
        }
        glm::vec4& gb = groupBounds_[size_t(group)];
        gb = {std::min(gb.x, b.x), std::min(gb.y, b.y), std::max(gb.z, b.z), std::max(gb.w, b.w)};
        nextInGroup_.push_back(groupHead_[size_t(group)]);
        groupHead_[size_t(group)] = int32_t(i);
        group_.push_back(group);
    }
    if (groupKey_.size() == count) return false;  // nothing joined: the order stands
    // Where each group starts once the items are laid out group after group.
    groupStart_.assign(groupKey_.size() + 1, 0);
    for (int32_t g : group_) ++groupStart_[size_t(g) + 1];
    for (size_t g = 1; g < groupStart_.size(); ++g) groupStart_[g] += groupStart_[g - 1];
    return true;
}

template <class T>
void FrameQueue::Reorder(std::vector<T>& items, std::vector<T>& scratch) {
    scratch.resize(items.size());
    // Within a group the items keep their submission order.
    for (size_t i = 0; i < items.size(); ++i) scratch[groupStart_[size_t(group_[i])]++] = items[i];
    items.swap(scratch);
}

void FrameQueue::GroupUi(std::vector<UiQuad>& quads) {
    keys_.clear();
    bounds_.clear();
    for (const UiQuad& u : quads) {
        keys_.push_back(u.text ? kFontKey : KeyOf(u.texture));
        bounds_.push_back({u.rect.x, u.rect.y, u.rect.x + u.rect.width, u.rect.y + u.rect.height});
    }
    if (Regroup(quads.size())) Reorder(quads, uiScratch_);
}

void FrameQueue::GroupByTexture() {
    // The kept quads were grouped when they were set; the frame's own are grouped after them.
    uiChanged = keptUiSet_ || hadFrameUi_ || !frameUi.empty();
    if (uiChanged) {
        ui.assign(keptUi_.begin(), keptUi_.end());
        if (!frameUi.empty()) {
            GroupUi(frameUi);
            ui.insert(ui.end(), frameUi.begin(), frameUi.end());
        }
    }
    keptUiSet_ = false;
    hadFrameUi_ = !frameUi.empty();

    // World texts and sprites, by their bounds on screen (in clip space: the same picture).
    const glm::mat4 viewProj = view.ProjectionMatrix() * view.ViewMatrix();
    const glm::vec3 camRight = view.cameraRotation * glm::vec3(view.mirrorX ? -1.0f : 1.0f, 0.0f, 0.0f);
    const glm::vec3 camUp = view.cameraRotation * glm::vec3(0, 1, 0);
    keys_.clear();
    bounds_.clear();
    for (const WorldItem& item : worldItems) {
        glm::vec4 box = kNothing;
        int behind = 0, corners = 0;
        auto add = [&](const glm::vec3& p) {
            const glm::vec4 c = viewProj * glm::vec4(p, 1.0f);
            ++corners;
            if (c.w <= 1e-4f) {
                ++behind;
                return;
            }
            box = {std::min(box.x, c.x / c.w), std::min(box.y, c.y / c.w), std::max(box.z, c.x / c.w), std::max(box.w, c.y / c.w)};
        };
        if (item.sprite) {
            const WorldSprite& sp = worldSprites[item.index];
            keys_.push_back(KeyOf(sp.texture));
            const glm::vec2 h = sp.size * 0.5f;
            for (glm::vec2 c : {glm::vec2(-h.x, -h.y), glm::vec2(h.x, -h.y), glm::vec2(h.x, h.y), glm::vec2(-h.x, h.y)})
                add(glm::vec3(sp.world * glm::vec4(c, 0.0f, 1.0f)));
        } else {
            const WorldText& t = worldTexts[item.index];
            keys_.push_back(kFontKey);
            const glm::vec3 right = t.billboard ? camRight : t.rotation * glm::vec3(1, 0, 0);
            const glm::vec3 up = t.billboard ? camUp : t.rotation * glm::vec3(0, 1, 0);
            glm::vec4 local{1e30f, 1e30f, -1e30f, -1e30f};
            for (uint32_t i = t.firstGlyph; i < t.firstGlyph + t.glyphCount; ++i) {
                const GlyphQuad& g = worldGlyphs[i];
                local = {std::min(local.x, g.x0), std::min(local.y, g.y0), std::max(local.z, g.x1), std::max(local.w, g.y1)};
            }
            if (t.glyphCount > 0)
                for (glm::vec2 c : {glm::vec2(local.x, local.y), glm::vec2(local.z, local.y), glm::vec2(local.z, local.w),
                                    glm::vec2(local.x, local.w)})
                    add(t.position + right * c.x - up * c.y);
        }
        if (behind == corners) {
            box = kNothing;  // wholly behind the camera: never drawn, covers nothing
        } else if (behind > 0) {
            box = {-1e30f, -1e30f, 1e30f, 1e30f};  // partly behind: taken to cover everything
        } else {
            // Only what lies on the screen can cover anything.
            box = {std::max(box.x, -1.0f), std::max(box.y, -1.0f), std::min(box.z, 1.0f), std::min(box.w, 1.0f)};
            if (box.x >= box.z || box.y >= box.w) box = kNothing;
        }
        bounds_.push_back(box);
    }
    if (Regroup(worldItems.size())) Reorder(worldItems, worldScratch_);
}

}  // namespace sw
