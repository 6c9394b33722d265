#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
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
    for (const Case& c : cases)
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (kept ? ", kept across frames" : ", for one frame"));
            FrameQueue q;
            q.Begin({});
            std::string names;
            std::vector<FrameQueue::UiQuad> quads;
            for (const Quad& quad : c.quads) {
                FrameQueue::UiQuad u;
                u.rect = quad.rect;
                u.texture = quad.texture;
                u.text = quad.text;
                u.colour.r = float(names.size());
                names += quad.name;
                quads.push_back(u);
            }
            if (kept)
                q.SetKeptUi(quads);
            else
                q.frameUi = quads;
            q.Finish(meshes, materials);
            EXPECT_EQ(Order(q.ui, names), c.drawn);
            // The next frame draws the kept quads again, untouched, and drops the frame's own.
            q.Begin({});
            q.Finish(meshes, materials);
            EXPECT_EQ(q.uiChanged, !kept);
            EXPECT_EQ(Order(q.ui, names), kept ? c.drawn : "");
        }
}

// Over a crowd of quads (more than are searched for an earlier group), the grouping
// agrees with the rule spelled out plainly: a quad joins the last group of its texture
// at or above the highest group holding an earlier quad under it (past the searched
// ones, only the last group), else it starts a group; groups are drawn in order.
TEST(FrameQueue, UiGroupingAgreesWithThePlainRuleOnACrowd) {
    ResourcePool<MeshInfo, MeshHandle> meshes;
    ResourcePool<MaterialDesc, MaterialHandle> materials;
    uint32_t seed = 7;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (const size_t count : {size_t(12), size_t(90), size_t(300)}) {
        SCOPED_TRACE(count);
        std::vector<FrameQueue::UiQuad> quads(count);
        for (size_t i = 0; i < count; ++i) {
            FrameQueue::UiQuad& u = quads[i];
            u.rect = {float(next(400)), float(next(400)), float(5 + next(90)), float(5 + next(60))};
            const uint32_t kind = next(5);
            u.text = kind == 4;
            if (!u.text) u.texture = {kind + 1, 1};
            u.colour.r = float(i);
        }
        auto overlap = [](const UiRect& a, const UiRect& b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        };
        auto key = [](const FrameQueue::UiQuad& u) { return u.text ? ~uint64_t(0) : uint64_t(u.texture.index); };
        std::vector<int> group(count);
        std::vector<uint64_t> groupKey;
        for (size_t i = 0; i < count; ++i) {
            int lowest = groupKey.empty() ? 0 : int(groupKey.size()) - 1;
            if (i < 256) {
                lowest = 0;
                for (size_t j = 0; j < i; ++j)
                    if (overlap(quads[j].rect, quads[i].rect)) lowest = std::max(lowest, group[j]);
            }
            group[i] = -1;
            for (int g = int(groupKey.size()) - 1; g >= lowest && group[i] < 0; --g)
                if (groupKey[size_t(g)] == key(quads[i])) group[i] = g;
            if (group[i] < 0) {
                group[i] = int(groupKey.size());
                groupKey.push_back(key(quads[i]));
            }
        }
        std::vector<size_t> expected(count);
        for (size_t i = 0; i < count; ++i) expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return group[a] < group[b]; });

        FrameQueue q;
        q.Begin({});
        q.frameUi = quads;
        q.Finish(meshes, materials);
        ASSERT_EQ(q.ui.size(), count);
        std::vector<size_t> drawn;
        for (const auto& u : q.ui) drawn.push_back(size_t(u.colour.r));
        EXPECT_EQ(drawn, expected);
        EXPECT_LT(groupKey.size(), count) << "some quads joined, so the order was worked out";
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


// Retained draws against the same scene submitted for the frame alone: after every kind
// of change, the frame's batches, instances, shadows and outlines are the same, and a
// backend that keeps its copies and applies only what the frame says changed holds the
// same arrays too.
class RetainedScene {
public:
    RetainedScene() {
        box = meshes.Insert({{-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 12, false});
        tall = meshes.Insert({{-0.5f, 0.0f, -0.5f}, {0.5f, 3.0f, 0.5f}, 20, false});
        MaterialDesc look;
        look.colour = {1, 0, 0, 1};
        red = materials.Insert(look);
        look.colour = {0, 0, 1, 1};
        blue = materials.Insert(look);
        for (int i = 0; i < 12; ++i)
            Add({i % 3 ? box : tall, i % 4 ? red : blue, At(float(i), 0, float(i % 5)), {true, {}}});
    }
    static glm::mat4 At(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }
    void Add(const FrameQueue::MeshDraw& d) {
        const uint32_t order = uint32_t(draws.size());
        draws.push_back({d, queue.AddDraw(d, order), order, true});
    }
    void Set(size_t i, const FrameQueue::MeshDraw& d) {
        draws[i].draw = d;
        EXPECT_TRUE(queue.SetDraw(draws[i].handle, d, draws[i].order));
    }
    void Move(size_t i, const glm::mat4& world) {
        FrameQueue::MeshDraw d = draws[i].draw;
        d.world = world;
        Set(i, d);
    }
    // Places a draw elsewhere among those of its mesh and material.
    void Reorder(size_t i, uint32_t order) {
        draws[i].order = order;
        ++reordered;
        Set(i, draws[i].draw);
    }
    void Remove(size_t i) {
        queue.RemoveDraw(draws[i].handle);
        draws[i].alive = false;
    }
    void SetAlphaAndRed(MaterialHandle m, float alpha, float r) {
        queue.NoteMaterialEdited(m);
        if (MaterialDesc* desc = materials.Get(m)) desc->colour = {r, 0, 0, alpha};
    }

    // One frame: the retained queue, the same draws submitted for the frame alone, and
    // the backend's copies brought up to date from what the frame says changed.
    void Frame() {
        queue.Begin({});
        queue.Finish(meshes, materials);
        FrameQueue immediate;
        immediate.Begin({});
        std::vector<const Entry*> live;
        for (const Entry& e : draws)
            if (e.alive) live.push_back(&e);
        std::stable_sort(live.begin(), live.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
        for (const Entry* e : live) immediate.draws.push_back(e->draw);
        immediate.Finish(meshes, materials);
        ExpectSame(queue, immediate);

        // As the GL backend keeps its instance buffer: written whole only when it grows.
        if (queue.instances.size() > gpuCapacity) {
            gpuCapacity = std::max(queue.instances.size(), 2 * gpuCapacity);
            gpuInstances = queue.instances;
        }
        gpuInstances.resize(queue.instances.size());
        for (const FrameQueue::Span& s : queue.changedInstances) {
            ASSERT_LE(s.first + s.count, queue.instances.size());
            std::copy_n(queue.instances.begin() + s.first, s.count, gpuInstances.begin() + s.first);
        }
        EXPECT_EQ(gpuInstances, queue.instances) << "an instance changed outside the changed spans";
        if (queue.shadowsChanged) gpuShadows = queue.shadows;
        EXPECT_TRUE(SameShadows(gpuShadows, queue.shadows)) << "shadows changed without saying so";
        if (queue.outlinesChanged) gpuOutlines = queue.outlines;
        EXPECT_EQ(gpuOutlines.size(), queue.outlines.size()) << "outlines changed without saying so";
        for (size_t i = 0; i < gpuOutlines.size() && i < queue.outlines.size(); ++i)
            EXPECT_EQ(gpuOutlines[i].world, queue.outlines[i].world) << "outline " << i;
    }

    static bool SameShadows(const std::vector<FrameQueue::Shadow>& a, const std::vector<FrameQueue::Shadow>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    }
    static void ExpectSame(const FrameQueue& a, const FrameQueue& b) {
        EXPECT_EQ(a.instances, b.instances);
        ASSERT_EQ(a.batches.size(), b.batches.size());
        for (size_t i = 0; i < a.batches.size(); ++i) {
            SCOPED_TRACE("batch " + std::to_string(i));
            EXPECT_EQ(a.batches[i].mesh, b.batches[i].mesh);
            EXPECT_EQ(a.batches[i].material, b.batches[i].material);
            EXPECT_EQ(a.batches[i].firstInstance, b.batches[i].firstInstance);
            EXPECT_EQ(a.batches[i].count, b.batches[i].count);
            EXPECT_EQ(a.batches[i].transparent, b.batches[i].transparent);
        }
        EXPECT_TRUE(SameShadows(a.shadows, b.shadows));
        ASSERT_EQ(a.outlines.size(), b.outlines.size());
        for (size_t i = 0; i < a.outlines.size(); ++i) {
            EXPECT_EQ(a.outlines[i].world, b.outlines[i].world);
            EXPECT_EQ(a.outlines[i].colour, b.outlines[i].colour);
        }
        ASSERT_EQ(a.outlineBatches.size(), b.outlineBatches.size());
        for (size_t i = 0; i < a.outlineBatches.size(); ++i) {
            EXPECT_EQ(a.outlineBatches[i].mesh, b.outlineBatches[i].mesh);
            EXPECT_EQ(a.outlineBatches[i].first, b.outlineBatches[i].first);
            EXPECT_EQ(a.outlineBatches[i].count, b.outlineBatches[i].count);
        }
        EXPECT_EQ(a.triangles, b.triangles);
    }

    struct Entry {
        FrameQueue::MeshDraw draw;
        DrawHandle handle;
        uint32_t order;
        bool alive;
    };
    ResourcePool<MeshInfo, MeshHandle> meshes;
    ResourcePool<MaterialDesc, MaterialHandle> materials;
    MeshHandle box, tall;
    MaterialHandle red, blue;
    FrameQueue queue;
    std::vector<Entry> draws;
    std::vector<glm::mat4> gpuInstances;
    size_t gpuCapacity = 0;
    size_t reordered = 0;
    std::vector<FrameQueue::Shadow> gpuShadows;
    std::vector<FrameQueue::OutlineInstance> gpuOutlines;
};

TEST(FrameQueue, RetainedDrawsShowEveryChangeInItsFrame) {
    using S = RetainedScene;
    // What the frame did: patched the moved draws in place, merged added or removed ones
    // into the kept order, or sorted everything.
    enum Work { Patched, Merged, Sorted };
    struct Case {
        const char* what;
        std::function<void(S&)> change;
        Work work;
        uint32_t visited;  // when patched: draws looked at
    };
    OutlineFlags glow{true, {1, 1, 0, 1}, 0.1f};
    const Case cases[] = {
        {"nothing changes", [](S&) {}, Patched, 0},
        {"one moves", [](S& s) { s.Move(4, S::At(4, 0, 9)); }, Patched, 1},
        {"set again where it stands", [](S& s) { s.Move(4, S::At(4, 0, 9)); }, Patched, 0},
        {"two far apart move, one twice",
         [](S& s) {
             s.Move(0, S::At(0, 0.5f, 1));
             s.Move(11, S::At(1, 1, 1));
             s.Move(0, S::At(0, 0.6f, 1));
         },
         Patched, 2},
        {"lifted too high for a shadow", [](S& s) { s.Move(5, S::At(5, 9, 0)); }, Patched, 1},
        {"back on the ground", [](S& s) { s.Move(5, S::At(5, 0.2f, 0)); }, Patched, 1},
        {"mesh swapped", [](S& s) { auto d = s.draws[1].draw; d.mesh = s.tall; s.Set(1, d); }, Sorted, 0},
        {"material swapped", [](S& s) { auto d = s.draws[2].draw; d.material = s.blue; s.Set(2, d); }, Sorted, 0},
        {"outline on", [glow](S& s) { auto d = s.draws[3].draw; d.flags.outline = glow; s.Set(3, d); }, Sorted, 0},
        {"outlined one moves", [](S& s) { s.Move(3, S::At(3, 0, -2)); }, Patched, 1},
        {"outline recoloured",
         [](S& s) { auto d = s.draws[3].draw; d.flags.outline.colour = {0, 1, 1, 1}; s.Set(3, d); }, Sorted, 0},
        {"outline off", [](S& s) { auto d = s.draws[3].draw; d.flags.outline.enabled = false; s.Set(3, d); }, Sorted, 0},
        {"shadow off", [](S& s) { auto d = s.draws[6].draw; d.flags.castShadow = false; s.Set(6, d); }, Sorted, 0},
        {"a material turns transparent", [](S& s) { s.SetAlphaAndRed(s.red, 0.5f, 1); }, Sorted, 0},
        {"its colour changes but it stays transparent", [](S& s) { s.SetAlphaAndRed(s.red, 0.5f, 0.5f); }, Patched, 0},
        {"and opaque again", [](S& s) { s.SetAlphaAndRed(s.red, 1, 0.5f); }, Sorted, 0},
        {"one removed", [](S& s) { s.Remove(7); }, Merged, 0},
        {"one placed last among its kind", [](S& s) { s.Reorder(0, 1000); }, Merged, 0},
        {"placed again and moved", [](S& s) {
             s.Reorder(0, 500);
             s.Move(0, S::At(0, 0, -3));
         }, Merged, 0},
        {"one added", [](S& s) { s.Add({s.box, s.blue, S::At(-3, 0, 0), {true, {}}}); }, Merged, 0},
        {"two added, one removed and one moved",
         [](S& s) {
             s.Add({s.tall, s.red, S::At(-4, 0, 0), {true, {}}});
             s.Add({s.box, s.red, S::At(-5, 0, 1), {true, {}}});
             s.Remove(1);
             s.Move(11, S::At(2, 0, 7));
         },
         Merged, 0},
        {"the one added last removed", [](S& s) { s.Remove(s.draws.size() - 1); }, Merged, 0},
        {"moved and removed in one frame",
         [](S& s) {
             s.Move(8, S::At(8, 0, 8));
             s.Remove(8);
         },
         Merged, 0},
        {"one added at the end of the order", [](S& s) { s.Add({s.tall, s.blue, S::At(-6, 0, 2), {true, {}}}); },
         Merged, 0},
        {"one early in the order moves as one is added later in it",
         [](S& s) {
             s.Move(5, S::At(5, 0, -1));
             s.Add({s.box, s.blue, S::At(-6, 0, 3), {true, {}}});
         },
         Merged, 0},
        {"a material destroyed", [](S& s) { s.materials.Remove(s.blue); s.queue.NoteResourcesChanged(); }, Sorted, 0},
        {"one naming the destroyed material moves", [](S& s) { s.Move(0, S::At(0, 0, 3)); }, Patched, 1},
        {"a mesh gone unannounced while one of it moves",
         [](S& s) {
             s.meshes.Remove(s.tall);
             s.Move(9, S::At(9, 0, 0));
         },
         Sorted, 0},
    };
    S scene;
    scene.Frame();
    EXPECT_TRUE(scene.queue.LastWork().rebuilt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = scene.draws.size() + scene.reordered;
        c.change(scene);
        const size_t added = scene.draws.size() + scene.reordered - before;  // and placed again
        scene.Frame();
        const FrameQueue::Work& work = scene.queue.LastWork();
        EXPECT_EQ(work.rebuilt, c.work != Patched);
        if (c.work == Patched) {
            EXPECT_EQ(work.visited, c.visited);
        } else {
            EXPECT_EQ(work.sorted, c.work == Merged ? added : scene.queue.instances.size());
        }
    }
}

// Draws submitted for one frame are drawn with the retained ones of their batch, after
// them, and leave nothing behind.
TEST(FrameQueue, DrawsForOneFrameJoinTheRetainedOnes) {
    RetainedScene scene;
    scene.Frame();
    const size_t retained = scene.queue.instances.size();
    scene.queue.Begin({});
    const glm::mat4 extra = RetainedScene::At(50, 0, 0);
    scene.queue.draws.push_back({scene.box, scene.red, extra, {false, {}}});
    scene.queue.Finish(scene.meshes, scene.materials);
    ASSERT_EQ(scene.queue.instances.size(), retained + 1);
    const auto& batch = scene.queue.batches[0];  // red boxes come first
    ASSERT_EQ(batch.mesh, scene.box);
    ASSERT_EQ(batch.material, scene.red);
    EXPECT_EQ(scene.queue.instances[batch.firstInstance + batch.count - 1], extra);
    scene.Frame();  // the next frame has it no more
    EXPECT_EQ(scene.queue.instances.size(), retained);
}


// Draws out of the camera's view are left out of what is drawn, their batch's kept arrays
// staying whole; what is drawn follows draws and the camera moving in and out, and the
// backend's copy of the compacted draws stays in step through the changed spans alone.
class CulledScene {
public:
    CulledScene() {
        box = meshes.Insert({{-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 12, false});
        plain = materials.Insert({});
        MaterialDesc green;
        green.colour = {0, 1, 0, 1};
        other = materials.Insert(green);
        // Straight down from 10 up with a square 90 degree view: the ground is in view
        // for |x|, |z| <= 10, the top of a unit box for |x|, |z| <= 9.
        view.cameraPosition = {0, 10, 0};
        view.cameraRotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
        view.fieldOfViewDegrees = 90.0f;
        view.viewportWidth = view.viewportHeight = 100;
        queue.SetCullMargin(0.0f);
    }
    // Draws are ordered as they are added.
    DrawHandle Add(glm::vec3 at, MaterialHandle m = {}) {
        return queue.AddDraw({box, m ? m : plain, glm::translate(glm::mat4(1), at), {true, {}}}, added++);
    }
    void Move(DrawHandle h, glm::vec3 to, uint32_t order) {
        const FrameQueue::MeshDraw* d = queue.FindDraw(h);
        ASSERT_NE(d, nullptr);
        FrameQueue::MeshDraw moved = *d;
        moved.world = glm::translate(glm::mat4(1), to);
        queue.SetDraw(h, moved, order);
    }
    void Frame() {
        queue.Begin(view);
        queue.Finish(meshes, materials);
        const auto& drawn = queue.DrawnInstances();
        // As the GL backend keeps its copy of the compacted draws.
        gpu.resize(std::max(gpu.size(), drawn.compacted.size()));
        for (const FrameQueue::Span& s : drawn.changedCompacted)
            std::copy_n(drawn.compacted.begin() + s.first, s.count, gpu.begin() + s.first);
        for (size_t i = 0; i < drawn.compacted.size(); ++i)
            EXPECT_EQ(gpu[i], drawn.compacted[i]) << "compacted draw " << i << " changed outside the changed spans";
    }
    // The draws drawn, by where they stand, in draw order: "x,z" each.
    std::string Drawn() const {
        std::string out;
        const auto& drawn = queue.DrawnInstances();
        for (const auto& d : drawn.drawn)
            for (uint32_t i = d.first; i < d.first + d.count; ++i) {
                const glm::mat4& m = d.compacted ? drawn.compacted[i] : queue.instances[i];
                out += (out.empty() ? "" : " ") + std::to_string(int(std::lround(m[3].x))) + "," +
                       std::to_string(int(std::lround(m[3].z)));
            }
        return out;
    }
    // The blob shadows drawn, by their centres.
    std::string Shadows() const {
        std::string out;
        const auto& drawn = queue.DrawnShadows();
        for (const auto& d : drawn.drawn)
            for (uint32_t i = d.first; i < d.first + d.count; ++i) {
                const FrameQueue::Shadow& s = d.compacted ? drawn.compacted[i] : queue.shadows[i];
                out += (out.empty() ? "" : " ") + std::to_string(int(std::lround(s.x))) + "," +
                       std::to_string(int(std::lround(s.z)));
            }
        return out;
    }

    ResourcePool<MeshInfo, MeshHandle> meshes;
    ResourcePool<MaterialDesc, MaterialHandle> materials;
    MeshHandle box;
    MaterialHandle plain, other;
    FrameView view;
    FrameQueue queue;
    uint32_t added = 0;
    std::vector<glm::mat4> gpu;
};

TEST(FrameQueue, DrawsOutOfViewAreNotDrawnAndFollowEveryMove) {
    CulledScene s;
    s.Add({0, 0, 0});                    // in the middle
    const DrawHandle far = s.Add({30, 0, 0});  // far outside
    s.Add({10, 0, 0});                   // across the edge
    // Its box ends 0.1 beyond the view's edge on the ground; its blob reaches 0.2 further
    // out than its box on every side, so back into view.
    const DrawHandle beyond = s.Add({-10.6f, 0, 0});
    s.Add({0, 20, 0});                   // above the camera
    s.Add({0, 0, -30}, s.other);         // in another batch, out of view
    s.Frame();
    EXPECT_EQ(s.Drawn(), "0,0 10,0");
    EXPECT_EQ(s.Shadows(), "0,0 10,0 -11,0") << "a blob in view is drawn though its caster is not";
    EXPECT_EQ(s.queue.DrawnInstances().drawn.size(), 1u) << "a batch with nothing in view is not drawn";
    EXPECT_EQ(s.queue.instances.size(), 6u) << "the kept arrays stay whole";
    EXPECT_EQ(s.queue.drawnTriangles, 2 * 12);

    constexpr uint32_t kAll = UINT32_MAX;
    struct Step {
        const char* what;
        std::function<void(CulledScene&)> change;
        const char* drawn;
        const char* shadows;
        uint32_t tested;  // boxes tested against the view, shadows included (kAll: every one)
    };
    const Step steps[] = {
        {"nothing changes", [](CulledScene&) {}, "0,0 10,0", "0,0 10,0 -11,0", 0},
        {"one moves into view", [far](CulledScene& c) { c.Move(far, {5, 0, 5}, 1); }, "0,0 5,5 10,0",
         "0,0 5,5 10,0 -11,0", 2},
        {"it moves within view", [far](CulledScene& c) { c.Move(far, {-5, 0, 5}, 1); }, "0,0 -5,5 10,0",
         "0,0 -5,5 10,0 -11,0", 2},
        {"one moves out", [beyond](CulledScene& c) { c.Move(beyond, {-40, 0, 0}, 3); }, "0,0 -5,5 10,0",
         "0,0 -5,5 10,0", 2},
        {"and back across the edge", [beyond](CulledScene& c) { c.Move(beyond, {-9.8f, 0, 0}, 3); },
         "0,0 -5,5 10,0 -10,0", "0,0 -5,5 10,0 -10,0", 2},
        {"the camera moves", [](CulledScene& c) { c.view.cameraPosition.x += 15; }, "10,0", "10,0", kAll},
        {"the camera moves back", [](CulledScene& c) { c.view.cameraPosition.x -= 15; }, "0,0 -5,5 10,0 -10,0",
         "0,0 -5,5 10,0 -10,0", kAll},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(s);
        s.Frame();
        EXPECT_EQ(s.Drawn(), step.drawn);
        EXPECT_EQ(s.Shadows(), step.shadows);
        EXPECT_FALSE(s.queue.LastWork().rebuilt) << "moving alone never sorts again";
        const uint32_t all = uint32_t(s.queue.instances.size() + s.queue.shadows.size());
        EXPECT_EQ(s.queue.LastWork().tested, step.tested == kAll ? all : step.tested);
    }

    // A draw added is laid out with the rest, but only it is tested: the others keep
    // what they knew.
    s.Add({50, 0, 0});
    s.Frame();
    EXPECT_TRUE(s.queue.LastWork().rebuilt);
    EXPECT_EQ(s.queue.LastWork().tested, 2u);
    EXPECT_EQ(s.Drawn(), "0,0 -5,5 10,0 -10,0");
}

// Within the margin the camera moves without anything being tested again; what it then
// draws is a little more than what is in view, never less.
TEST(FrameQueue, TheCameraMovesWithinTheMarginWithoutTestingAgain) {
    CulledScene s;
    s.queue.SetCullMargin(2.0f);
    s.Add({0, 0, 0});   // in view
    s.Add({11, 0, 0});  // just out of view
    s.Add({20, 0, 0});  // out of view
    s.Frame();
    EXPECT_EQ(s.Drawn(), "0,0 11,0");
    s.view.cameraPosition.x += 1.5f;  // 11 now in view; 20 still far from it
    s.Frame();
    EXPECT_EQ(s.queue.LastWork().tested, 0u);
    EXPECT_EQ(s.Drawn(), "0,0 11,0");
    s.view.cameraPosition.x += 1.0f;  // past the margin
    s.Frame();
    EXPECT_GT(s.queue.LastWork().tested, 0u);
    EXPECT_EQ(s.Drawn(), "0,0 11,0");
    s.view.cameraPosition.x += 12.0f;  // 0 leaves the view, 20 comes in
    s.Frame();
    EXPECT_EQ(s.Drawn(), "11,0 20,0");
    s.view.cameraRotation = glm::angleAxis(glm::radians(-80.0f), glm::vec3(1, 0, 0));  // turning tests again
    s.Frame();
    EXPECT_GT(s.queue.LastWork().tested, 0u);
}

}  // namespace
}  // namespace sw
