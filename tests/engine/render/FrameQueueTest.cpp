#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/render/FrameQueue.h"

namespace sw {
namespace {

// A blob shadow covers what stands on the ground: a long bench gets a long shadow that
// turns with it, not a disc as wide as its longest side.
TEST(FrameQueue, BlobShadowFollowsTheFootprintAndItsTurn) {
    ResourcePool<MeshInfo, MeshHandle> meshes;
    ResourcePool<MaterialDesc, MaterialHandle> materials;
    const MeshHandle bench = meshes.Insert({{-2.0f, 0.0f, -0.5f}, {2.0f, 1.0f, 0.5f}, 12, false});
    const MaterialHandle plain = materials.Insert({});
    FrameQueue q;
    q.Begin({});
    const glm::mat4 turned = glm::rotate(glm::translate(glm::mat4(1), {3, 0, 5}), glm::radians(90.0f), {0, 1, 0});
    q.draws.push_back({bench, plain, turned, {true, {}}});
    q.Finish(meshes, materials);
    ASSERT_EQ(q.shadows.size(), 1u);
    const FrameQueue::Shadow& s = q.shadows[0];
    EXPECT_NEAR(s.x, 3.0f, 1e-4f);
    EXPECT_NEAR(s.z, 5.0f, 1e-4f);
    const glm::vec2 along(s.ax, s.az), across(s.bx, s.bz);
    // Turned a quarter, the bench's length lies along the world's z.
    EXPECT_NEAR(std::abs(along.y), glm::length(along), 1e-4f);
    EXPECT_GT(glm::length(along), 2.0f);    // at least half its length of 4
    EXPECT_LT(glm::length(across), 1.0f);   // about half its depth of 1
    EXPECT_GT(glm::length(across), 0.5f);
    EXPECT_GT(s.strength, 0.9f);            // standing on the ground
}


// Tags each quad by its red channel so the order after grouping can be read back.
std::string Order(const std::vector<FrameQueue::UiQuad>& ui, const std::string& names) {
    std::string out;
    for (const auto& u : ui) out += names[size_t(u.colour.r)];
    return out;
}

// UI quads of one texture are drawn together where no quad of a later group lies under
// them; where one does, the submitted order stands, so the picture never changes.
TEST(FrameQueue, UiQuadsOfOneTextureJoinUnlessSomethingBetweenCoversThem) {
    const TextureHandle panel{1, 1}, gift{2, 1}, food{3, 1};
    struct Quad {
        char name;
        TextureHandle texture;
        bool text;
        UiRect rect;
    };
    struct Case {
        const char* what;
        std::vector<Quad> quads;
        const char* drawn;
    };
    const UiRect left{0, 0, 100, 40}, right{120, 0, 100, 40}, leftIcon{5, 5, 30, 30}, rightIcon{125, 5, 30, 30};
    const UiRect leftCount{40, 5, 55, 30}, rightCount{160, 5, 55, 30};
    const Case cases[] = {
        {"two tabs side by side: backs, then icons and counts",
         {{'a', panel, false, left}, {'b', gift, false, leftIcon}, {'c', {}, true, leftCount},
          {'d', panel, false, right}, {'e', food, false, rightIcon}, {'f', {}, true, rightCount}},
         "adbcfe"},
        {"a panel over an icon over a panel: nothing moves",
         {{'a', panel, false, left}, {'b', gift, false, leftIcon}, {'c', panel, false, leftIcon}},
         "abc"},
        {"apart, the same texture draws in one run",
         {{'a', panel, false, left}, {'b', gift, false, leftIcon}, {'c', panel, false, right}},
         "acb"},
    };
    ResourcePool<MeshInfo, MeshHandle> meshes;
    ResourcePool<MaterialDesc, MaterialHandle> materials;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameQueue q;
        q.Begin({});
        std::string names;
        for (const Quad& quad : c.quads) {
            FrameQueue::UiQuad u;
            u.rect = quad.rect;
            u.texture = quad.texture;
            u.text = quad.text;
            u.colour.r = float(names.size());
            names += quad.name;
            q.ui.push_back(u);
        }
        q.Finish(meshes, materials);
        EXPECT_EQ(Order(q.ui, names), c.drawn);
    }
}

// World panels are grouped by where they fall on screen: two panels apart draw their
// backs together and their counts together; a panel in front of another's count keeps
// its place after that count; one behind the camera, never drawn, separates nothing.
TEST(FrameQueue, WorldPanelsGroupByTheirPlaceOnScreen) {
    const TextureHandle back{1, 1}, other{2, 1};
    ResourcePool<MeshInfo, MeshHandle> meshes;
    ResourcePool<MaterialDesc, MaterialHandle> materials;
    FrameView view;  // at (0, 10, 10) looking along -z
    auto sprite = [](FrameQueue& q, glm::vec3 at, TextureHandle t) {
        FrameQueue::WorldSprite s;
        s.world = glm::translate(glm::mat4(1.0f), at);
        s.size = {2, 1};
        s.texture = t;
        q.worldItems.push_back({true, uint32_t(q.worldSprites.size())});
        q.worldSprites.push_back(s);
    };
    auto build = [&](FrameQueue& q, float secondX, bool behindBetween) {
        q.Begin(view);
        q.worldGlyphs.push_back({-0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 1, 1});
        for (float x : {0.0f, secondX}) {
            if (x != 0.0f && behindBetween) sprite(q, {0, 10, 30}, other);
            sprite(q, {x, 10, 0}, back);
            FrameQueue::WorldText t;
            t.firstGlyph = 0;
            t.glyphCount = 1;
            t.position = {x, 10, 0.01f};
            q.worldItems.push_back({false, uint32_t(q.worldTexts.size())});
            q.worldTexts.push_back(t);
        }
        q.Finish(meshes, materials);
    };
    auto kinds = [](const FrameQueue& q) {
        std::string out;
        for (const auto& item : q.worldItems)
            out += !item.sprite ? 'T' : q.worldSprites[item.index].texture == TextureHandle{1, 1} ? 'S' : 'B';
        return out;
    };
    FrameQueue apart, covering, behind;
    build(apart, 2.5f, false);
    EXPECT_EQ(kinds(apart), "SSTT");
    build(covering, 0.5f, false);
    EXPECT_EQ(kinds(covering), "STST");
    build(behind, 2.5f, true);
    EXPECT_EQ(kinds(behind), "SSTTB");
}

}  // namespace
}  // namespace sw
