#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include "engine/render/ModelBuilder.h"
#include "engine/render/ProceduralTextures.h"
#include "tests/engine/render/OffscreenGl.h"

namespace sw::test {
namespace {

FrameView Camera(int w, int h) {
    FrameView v;
    v.cameraPosition = {0.0f, 6.0f, 8.0f};
    v.cameraRotation = glm::angleAxis(glm::radians(-35.0f), glm::vec3(1, 0, 0));
    v.clearColour = {0.6f, 0.75f, 0.9f, 1.0f};
    v.viewportWidth = w;
    v.viewportHeight = h;
    return v;
}

// Where a world point lands in ReadPixels coordinates (origin top-left).
glm::ivec2 ScreenOf(const FrameView& v, glm::vec3 p) {
    glm::vec3 s = glm::project(p, v.ViewMatrix(), v.ProjectionMatrix(),
                               glm::vec4(0, 0, v.viewportWidth, v.viewportHeight));
    return {int(s.x), v.viewportHeight - 1 - int(s.y)};
}

MeshData Box(glm::vec3 size, glm::vec4 colour = glm::vec4(1.0f)) {
    ModelDesc m;
    m.parts.push_back({PrimitiveShape::Box, colour, {0, 0, 0}, {0, 0, 0}, size, 8});
    return BuildModel(m);
}

const DrawFlags kNoShadow{false, {}};

MaterialDesc Colour(glm::vec4 c) {
    MaterialDesc m;
    m.colour = c;
    return m;
}

class GlRendererTest : public OffscreenGl {};

// The reference scene: sky, snow ground, a red box, a UI rect, a half-filled bar.
TEST_F(GlRendererTest, SceneRegionsHaveTheirColours) {
    Renderer& r = *renderer_;
    MeshHandle ground = r.CreateMesh(Box({20, 0.1f, 20}));
    MeshHandle box = r.CreateMesh(Box({1, 1, 1}, {0.9f, 0.25f, 0.25f, 1}));
    TextureHandle snow = r.CreateTexture(MakeNoise(128, NoiseLook{1, 4, glm::vec3(246, 250, 255) / 255.0f, 0.045f, 0.035f, glm::vec3(6, 3, 0) / 255.0f}), true, true);
    MaterialDesc groundDesc;
    groundDesc.texture = snow;
    groundDesc.textureScale = {0.25f, 0.25f};
    MaterialHandle groundMat = r.CreateMaterial(groundDesc);
    MaterialHandle plain = r.CreateMaterial({});

    const FrameView view = Camera(kWidth, kHeight);
    r.BeginFrame(view);
    r.DrawMesh(ground, groundMat, glm::translate(glm::mat4(1), {0, -0.05f, 0}), kNoShadow);
    r.DrawMesh(box, plain, glm::translate(glm::mat4(1), {0, 0.5f, 0}));
    r.DrawUiRect({10, 10, 60, 30}, {0, 0, 1, 1});
    r.DrawUiRect({20, 400, 200, 20}, {0.2f, 0.2f, 0.2f, 1});
    r.DrawUiRect({20, 400, 200, 20}, {0, 1, 0, 1}, {}, {0, 0, 1, 1}, {FillMode::Horizontal, 0.5f, 0});
    r.EndFrame();
    Read();
    SaveShot("scene");
    ASSERT_EQ(width_, kWidth);
    ASSERT_EQ(height_, kHeight);

    Pixel sky = At(kWidth / 2, 2);
    EXPECT_NEAR(sky.r, 153, 2);
    EXPECT_NEAR(sky.g, 191, 2);
    EXPECT_NEAR(sky.b, 230, 2);

    glm::ivec2 boxFront = ScreenOf(view, {0, 0.5f, 0.5f});
    Pixel red = At(boxFront.x, boxFront.y);
    EXPECT_GT(red.r, red.g + 60) << "box front at " << boxFront.x << "," << boxFront.y;
    EXPECT_GT(red.r, red.b + 60);

    glm::ivec2 snowAt = ScreenOf(view, {2.5f, 0, 3.0f});
    Pixel g = At(snowAt.x, snowAt.y);
    EXPECT_GT(g.r, 150);
    EXPECT_GT(g.b, 170);
    EXPECT_LE(g.r, g.b);  // snow leans blue, never warm

    // Ground under the box, just beside it on the light-facing side, is darkened by the blob.
    glm::ivec2 shade = ScreenOf(view, {0, 0, 0.58f});
    Pixel s = At(shade.x, shade.y);
    Pixel open = At(ScreenOf(view, {3.5f, 0, 0.58f}).x, shade.y);
    EXPECT_LT(s.r + s.g + s.b, open.r + open.g + open.b - 20);

    Pixel ui = At(40, 25);
    EXPECT_EQ(ui.r, 0);
    EXPECT_EQ(ui.g, 0);
    EXPECT_EQ(ui.b, 255);

    Pixel filled = At(60, 410), empty = At(180, 410);
    EXPECT_EQ(filled.g, 255);
    EXPECT_EQ(filled.r, 0);
    EXPECT_NEAR(empty.g, 51, 1);
    EXPECT_NEAR(empty.r, 51, 1);
    // The fill edge sits at the middle of the bar.
    EXPECT_EQ(At(118, 410).g, 255);
    EXPECT_NEAR(At(122, 410).g, 51, 1);

    for (auto h : {ground, box}) r.DestroyMesh(h);
    r.DestroyTexture(snow);
}

TEST_F(GlRendererTest, IdenticalMeshesShareOneInstancedCall) {
    Renderer& r = *renderer_;
    MeshHandle box = r.CreateMesh(Box({0.3f, 0.3f, 0.3f}));
    MaterialHandle a = r.CreateMaterial(Colour({0.8f, 0.6f, 0.9f, 1}));
    MaterialHandle b = r.CreateMaterial(Colour({0.6f, 0.9f, 0.8f, 1}));
    r.BeginFrame(Camera(kWidth, kHeight));
    for (int i = 0; i < 1000; ++i) {
        glm::mat4 m = glm::translate(glm::mat4(1), {float(i % 40) * 0.1f - 2, 0.15f, float(i / 40) * -0.1f + 2});
        r.DrawMesh(box, i % 2 ? a : b, m, kNoShadow);
    }
    r.EndFrame();
    EXPECT_EQ(r.Stats().draw_calls, 2);
    EXPECT_EQ(r.Stats().triangles, 12000);

    // With shadows on, the blobs add one more instanced call, not a thousand.
    r.BeginFrame(Camera(kWidth, kHeight));
    for (int i = 0; i < 1000; ++i) r.DrawMesh(box, a, glm::translate(glm::mat4(1), {float(i % 40) * 0.4f, 0, 0}));
    r.EndFrame();
    EXPECT_LT(r.Stats().draw_calls, 10);
    r.DestroyMesh(box);
}

TEST_F(GlRendererTest, OutlineShowsAroundTheMeshOnly) {
    Renderer& r = *renderer_;
    MeshHandle box = r.CreateMesh(Box({1, 1, 1}, {0.3f, 0.3f, 0.9f, 1}));
    MaterialHandle m = r.CreateMaterial({});
    const FrameView view = Camera(kWidth, kHeight);
    DrawFlags flags{.castShadow = false, .outline = {true, {1, 1, 0, 1}, 0.08f}};
    r.BeginFrame(view);
    r.DrawMesh(box, m, glm::translate(glm::mat4(1), {0, 0.5f, 0}), flags);
    r.EndFrame();
    Read();
    // Just past the box's right edge the outline colour shows; the box face stays blue.
    glm::ivec2 edge = ScreenOf(view, {0.5f, 0.5f, 0.5f});
    bool yellowNearEdge = false;
    for (int dx = 1; dx <= 6; ++dx) {
        Pixel p = At(edge.x + dx, edge.y);
        yellowNearEdge |= p.r > 200 && p.g > 200 && p.b < 80;
    }
    EXPECT_TRUE(yellowNearEdge);
    glm::ivec2 face = ScreenOf(view, {0, 0.5f, 0.5f});
    Pixel f = At(face.x, face.y);
    EXPECT_GT(f.b, f.r + 40);
    r.DestroyMesh(box);
}

// Kept draws leave their matrices, shadows and outlines on the GPU and write only what a
// frame changed, and what is out of view is not drawn: each frame looks exactly as the
// same scene drawn afresh, whole, by a renderer of its own.
TEST_F(GlRendererTest, KeptDrawsLookAsTheSameSceneDrawnAfresh) {
    Renderer& r = *renderer_;
    const MeshData boxData = Box({0.6f, 0.6f, 0.6f}, {0.9f, 0.5f, 0.3f, 1}), groundData = Box({20, 0.1f, 20});
    const MaterialDesc plainDesc{}, mintDesc = Colour({0.6f, 0.9f, 0.8f, 1});
    MeshHandle box = r.CreateMesh(boxData);
    MeshHandle ground = r.CreateMesh(groundData);
    MaterialHandle plain = r.CreateMaterial(plainDesc);
    MaterialHandle mint = r.CreateMaterial(mintDesc);
    struct Draw {
        MeshHandle mesh;
        MaterialHandle material;
        glm::mat4 world;
        DrawFlags flags;
    };
    std::vector<Draw> scene{{ground, plain, glm::translate(glm::mat4(1), {0, -0.05f, 0}), kNoShadow}};
    for (int i = 0; i < 40; ++i)
        scene.push_back({box, i % 3 ? plain : mint,
                         glm::translate(glm::mat4(1), {float(i % 8) - 3.5f, 0.3f, float(i / 8) * -1.2f + 1}), {}});
    const DrawFlags glow{true, {true, {1, 1, 0, 1}, 0.06f}};
    // The rows of boxes reach past both sides of the view.
    const std::vector<std::function<void(std::vector<Draw>&, FrameView&)>> changes = {
        [](auto&, auto&) {},
        [](auto& s, auto&) { s[4].world = glm::translate(s[4].world, {0.2f, 0, 0.3f}); },
        [](auto& s, auto&) {  // far apart in the buffer
            s[1].world = glm::translate(s[1].world, {0, 0.5f, 0});
            s[40].world = glm::translate(s[40].world, {-0.3f, 0, 0});
        },
        [](auto& s, auto&) { s[10].world = glm::translate(s[10].world, {0, 6, 0}); },  // too high for a shadow
        [glow](auto& s, auto&) { s[12].flags = s[13].flags = glow; },
        [](auto& s, auto&) { s[12].world = glm::translate(s[12].world, {0.4f, 0, 0}); },  // an outlined one moves
        [](auto& s, auto&) { s[10].world = glm::translate(s[10].world, {0, -6, 0}); },
        [](auto& s, auto&) { s[12].world = glm::translate(s[12].world, {9, 0, 0}); },  // out of view
        [](auto& s, auto&) { s[5].world = glm::translate(s[5].world, {-9, 0, 0}); },
        [](auto&, auto& v) { v.cameraPosition.x += 4; },  // the camera moves: others go and come
        [](auto& s, auto&) { s[12].world = glm::translate(s[12].world, {-4, 0, 0}); },  // back across the edge
        [](auto&, auto& v) { v.cameraPosition.x -= 6; },
        [](auto&, auto&) {},
    };
    FrameView view = Camera(kWidth, kHeight);
    r.SetCullMargin(0.0f);  // what leaves the view is left out at once
    std::vector<DrawHandle> kept;
    for (size_t i = 0; i < scene.size(); ++i)
        kept.push_back(r.CreateDraw(scene[i].mesh, scene[i].material, scene[i].world, scene[i].flags, uint32_t(i)));

    int freshTriangles = 0, framesCulled = 0;
    // The same frame from a new renderer, its resources made in the order of the slots
    // they have here so that batches sort alike.
    auto afresh = [&](const std::vector<Draw>& draws, std::vector<uint8_t>& out) {
        [[maybe_unused]] DriverAllocations driver;
        std::unique_ptr<GlRenderer> fresh = GlRenderer::Create();
        ASSERT_NE(fresh, nullptr);
        struct MeshOf {
            MeshHandle here;
            const MeshData* data;
        };
        struct LookOf {
            MaterialHandle here;
            const MaterialDesc* desc;
        };
        MeshOf meshOrder[2] = {{box, &boxData}, {ground, &groundData}};
        LookOf lookOrder[2] = {{plain, &plainDesc}, {mint, &mintDesc}};
        if (ground.index < box.index) std::swap(meshOrder[0], meshOrder[1]);
        if (mint.index < plain.index) std::swap(lookOrder[0], lookOrder[1]);
        MeshHandle meshes[2];
        MaterialHandle looks[2];
        for (int k = 0; k < 2; ++k) {
            meshes[k] = fresh->CreateMesh(*meshOrder[k].data);
            looks[k] = fresh->CreateMaterial(*lookOrder[k].desc);
        }
        fresh->SetCullMargin(1e9f);  // nothing left out
        fresh->BeginFrame(view);
        for (const Draw& d : draws)
            fresh->DrawMesh(meshes[d.mesh == meshOrder[0].here ? 0 : 1], looks[d.material == lookOrder[0].here ? 0 : 1],
                            d.world, d.flags);
        fresh->EndFrame();
        freshTriangles = fresh->Stats().triangles;
        int w = 0, h = 0;
        ASSERT_TRUE(fresh->ReadPixels(out, w, h));
    };
    for (size_t f = 0; f < changes.size(); ++f) {
        changes[f](scene, view);
        for (size_t i = 0; i < scene.size(); ++i)
            r.SetDraw(kept[i], scene[i].mesh, scene[i].material, scene[i].world, scene[i].flags, uint32_t(i));
        r.BeginFrame(view);
        r.EndFrame();
        Read();
        std::vector<uint8_t> expected;
        afresh(scene, expected);
        size_t differing = 0;
        for (size_t i = 0; i < pixels_.size() && i < expected.size(); i += 4)
            differing += std::memcmp(&pixels_[i], &expected[i], 4) != 0;
        EXPECT_TRUE(pixels_ == expected) << "frame " << f << " differs from the scene drawn afresh in " << differing
                                         << " pixels";
        framesCulled += r.Stats().triangles < freshTriangles;
    }
    EXPECT_EQ(framesCulled, int(changes.size())) << "every frame leaves something out of view undrawn";
    r.SetCullMargin(FrameQueue::kDefaultCullMargin);
    for (DrawHandle h : kept) r.DestroyDraw(h);
    for (auto h : {box, ground}) r.DestroyMesh(h);
}

// Screen quads kept across frames are drawn from the buffer they were written to until set
// again: each frame matches a new renderer given the same quads in its first frame, while
// world text before them and quads growing, shrinking and emptying change the buffers.
TEST_F(GlRendererTest, KeptUiQuadsLookAsTheSameQuadsSetAfresh) {
    Renderer& r = *renderer_;
    auto panel = [&](float y, glm::vec4 colour, const char* text) {
        std::vector<FrameQueue::UiQuad> q{{UiRect{20, y, 230, 70}, {0, 0, 1, 1}, colour, {}, {}, false}};
        r.LayoutUiText(text, {20, y, 230, 70}, 32, {0.1f, 0.1f, 0.2f, 1}, TextAlign::Center, q);
        return q;
    };
    const std::vector<FrameQueue::UiQuad> one = panel(40, {1, 0.8f, 0.3f, 1}, "12 gifts");
    std::vector<FrameQueue::UiQuad> two = panel(40, {0.3f, 0.8f, 1, 1}, "7");
    const std::vector<FrameQueue::UiQuad> low = panel(300, {0.9f, 0.4f, 0.6f, 0.8f}, "Upgrade now");
    two.insert(two.end(), low.begin(), low.end());
    struct Step {
        const std::vector<FrameQueue::UiQuad>* set;  // null: keep what was set
        bool worldText;
    };
    const std::vector<FrameQueue::UiQuad> none;
    const Step steps[] = {{&one, false}, {nullptr, false}, {nullptr, true}, {&two, true}, {nullptr, false},
                          {&one, false}, {&none, true}, {nullptr, false}};
    const FrameView view = Camera(kWidth, kHeight);
    const std::vector<FrameQueue::UiQuad>* shown = nullptr;
    for (size_t f = 0; f < std::size(steps); ++f) {
        const Step& s = steps[f];
        if (s.set) shown = s.set;
        auto frame = [&](Renderer& to, bool set) {
            to.BeginFrame(view);
            if (set) to.SetUiQuads(*shown);
            if (s.worldText) to.DrawWorldText("North pole", {0, 1, 0}, 0.8f, {1, 1, 1, 1});
            to.EndFrame();
        };
        frame(r, s.set != nullptr);
        Read();
        std::vector<uint8_t> expected;
        {
            [[maybe_unused]] DriverAllocations driver;
            std::unique_ptr<GlRenderer> fresh = GlRenderer::Create();
            ASSERT_NE(fresh, nullptr);
            std::vector<FrameQueue::UiQuad> scratch;  // bakes the glyphs the quads sample
            for (const char* text : {"12 gifts", "7", "Upgrade now"}) fresh->LayoutUiText(text, {}, 32, {}, {}, scratch);
            frame(*fresh, true);
            int w = 0, h = 0;
            ASSERT_TRUE(fresh->ReadPixels(expected, w, h));
        }
        EXPECT_TRUE(pixels_ == expected) << "frame " << f;
    }
}

// A batch sets only the material uniforms that differ from the batch before it. Boxes whose
// materials differ in one thing each (texture or not, its offset and scale, unlit, colour)
// drawn together in one frame must look, pixel for pixel, as each drawn alone in a frame of
// its own, where nothing is left over from another batch.
TEST_F(GlRendererTest, MaterialsDrawnTogetherLookAsEachDrawnAlone) {
    Renderer& r = *renderer_;
    const Image stripes = [] {
        Image im;
        im.width = im.height = 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t v = x < 4 ? 255 : 60;
                im.rgba.insert(im.rgba.end(), {v, uint8_t(y < 4 ? 255 : 120), 200, 255});
            }
        return im;
    }();
    TextureHandle tex = r.CreateTexture(stripes, true, false);
    MeshHandle box = r.CreateMesh(Box({0.9f, 0.9f, 0.9f}));
    std::vector<MaterialDesc> looks(6);
    looks[0].colour = {0.9f, 0.4f, 0.3f, 1};
    looks[1] = looks[0];
    looks[1].texture = tex;
    looks[2] = looks[1];
    looks[2].textureOffset = {0.5f, 0.25f};
    looks[3] = looks[2];
    looks[3].textureScale = {3, 3};
    looks[4] = looks[0];
    looks[4].unlit = true;
    looks[5] = looks[4];
    looks[5].colour = {0.3f, 0.5f, 0.9f, 1};
    std::vector<MaterialHandle> materials;
    for (const MaterialDesc& d : looks) materials.push_back(r.CreateMaterial(d));
    const FrameView view = Camera(kWidth, kHeight);
    auto at = [](size_t i) { return glm::translate(glm::mat4(1), {float(i % 3) * 1.8f - 1.8f, 0.5f, float(i / 3) * -3.5f + 1.0f}); };
    auto frame = [&](std::initializer_list<size_t> which) {
        r.BeginFrame(view);
        for (size_t i : which) r.DrawMesh(box, materials[i], at(i), kNoShadow);
        r.EndFrame();
        Read();
        return pixels_;
    };
    const std::vector<uint8_t> empty = frame({});
    const std::vector<uint8_t> together = frame({0, 1, 2, 3, 4, 5});
    for (size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE("material " + std::to_string(i));
        const std::vector<uint8_t> alone = frame({i});
        size_t covered = 0, differing = 0;
        for (size_t p = 0; p < alone.size(); p += 4) {
            if (std::memcmp(&alone[p], &empty[p], 4) == 0) continue;  // not this box's pixel
            ++covered;
            differing += std::memcmp(&alone[p], &together[p], 4) != 0;
        }
        EXPECT_GT(covered, 200u);
        EXPECT_EQ(differing, 0u);
    }
    for (MaterialHandle m : materials) r.DestroyMaterial(m);
    r.DestroyMesh(box);
    r.DestroyTexture(tex);
}

// The screen quads' calls are made again only when the quads change, or when a texture
// they may sample is made or destroyed: a kept quad whose texture is destroyed draws as a
// plain colour from the next frame on, as the same quad set afresh does, and one whose
// texture slot is taken by a new texture keeps drawing plain (its handle is stale).
TEST_F(GlRendererTest, KeptUiQuadsFollowTheirTextureGoing) {
    Renderer& r = *renderer_;
    const uint8_t dark[4] = {20, 30, 40, 255}, green[4] = {40, 200, 60, 255};
    TextureHandle tex = r.CreateTexture(1, 1, dark, false, false);
    const std::vector<FrameQueue::UiQuad> quads{{UiRect{30, 30, 120, 120}, {0, 0, 1, 1}, {1, 1, 1, 1}, tex, {}, false}};
    const FrameView view = Camera(kWidth, kHeight);
    auto frame = [&](bool set) {
        r.BeginFrame(view);
        if (set) r.SetUiQuads(quads);
        r.EndFrame();
        Read();
        return At(90, 90);
    };
    const Pixel before = frame(true);
    EXPECT_LT(before.g, 60) << "the texture is drawn";
    r.DestroyTexture(tex);
    const Pixel gone = frame(false);
    EXPECT_GT(gone.g, 240) << "a destroyed texture is not sampled (white under a white colour)";
    TextureHandle other = r.CreateTexture(1, 1, green, false, false);  // may take the freed slot
    const Pixel stale = frame(false);
    EXPECT_GT(stale.r, 240) << "the old handle does not reach the new texture";
    const Pixel again = frame(true);
    EXPECT_EQ(again.r, stale.r);
    EXPECT_EQ(again.g, stale.g);
    r.BeginFrame(view);
    r.SetUiQuads({});
    r.EndFrame();
    r.DestroyTexture(other);
}

TEST_F(GlRendererTest, TextAndScreenshotRoundTrip) {
    Renderer& r = *renderer_;
    FrameView view = Camera(kWidth, kHeight);
    r.BeginFrame(view);
    r.DrawUiRect({0, 0, float(kWidth), 60}, {1, 0, 0, 1});  // red band at the top
    r.DrawUiText("Sleigh 42", {10, 100, 250, 60}, 40, {0.1f, 0.1f, 0.1f, 1}, TextAlign::Center);
    r.EndFrame();
    Read();
    int dark = 0;
    for (int y = 100; y < 160; ++y)
        for (int x = 10; x < 260; ++x) dark += At(x, y).r < 60 ? 1 : 0;
    EXPECT_GT(dark, 300) << "glyphs drawn";
    EXPECT_EQ(At(5, 130).r, 153) << "nothing drawn outside the text";

    const std::string path = std::string(SW_BINARY_DIR) + "/render_text_test.png";
    ASSERT_TRUE(r.SaveScreenshotPng(path));
    int w = 0, h = 0, n = 0;
    stbi_uc* png = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(png[0], 255) << "first row of the file is the top of the screen";
    EXPECT_EQ(png[(size_t(h - 1) * w) * 4], 153);
    stbi_image_free(png);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace sw::test
