/*
 * Builds a few models, textures and a snowfall, draws them all in one frame with world text and a
 * user interface on top, and reads the pixels back. The offscreen fixture supplies the window and
 * renderer. Everything is created before BeginFrame, the draws lie between it and EndFrame, and
 * reading, saving and checking follow once the frame is finished. The checks cover the radial
 * fill, the number of draw calls and the snowflake count.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/ModelBuilder.h"
#include "engine/render/Particles.h"
#include "engine/render/ProceduralTextures.h"
#include "tests/engine/render/OffscreenGl.h"

namespace sw::test {
namespace {

// A small workshop yard with every kind of draw at once: the frame the game's look is
// judged by (SW_RENDER_SHOTS keeps it), plus checks on the parts only it exercises.
class ShowcaseTest : public OffscreenGl {};

// The size comes before the rotation here but after it in Primitive, so that most parts can leave
// the rotation out. Swapping the two in the list below would still compile, as both are vec3.
Primitive P(PrimitiveShape s, glm::vec4 c, glm::vec3 pos, glm::vec3 size, glm::vec3 rot = {0, 0, 0}, int seg = 8) {
    return {s, c, pos, rot, size, seg};
}

TEST_F(ShowcaseTest, YardWithModelsParticlesTextAndUi) {
    // The fixture's SetUp skips the test when there is no renderer, so the pointer is set by the
    // time the body runs.
    Renderer& r = *renderer_;
    const glm::vec4 pine{0.42f, 0.68f, 0.58f, 1}, bark{0.6f, 0.45f, 0.38f, 1}, rose{0.94f, 0.56f, 0.6f, 1},
        cream{0.98f, 0.93f, 0.82f, 1}, sky{0.55f, 0.7f, 0.93f, 1}, plum{0.5f, 0.42f, 0.62f, 1};
    // Heights are chosen for parts centred on their position: a trunk 0.6 high at 0.3 stands on y
    // = 0, and the upper cone starts at 1.15, inside the lower one that ends at 1.5.
    ModelDesc tree{{P(PrimitiveShape::Cylinder, bark, {0, 0.3f, 0}, {0.3f, 0.6f, 0.3f}, {}, 6),
                    P(PrimitiveShape::Cone, pine, {0, 1.0f, 0}, {1.4f, 1.0f, 1.4f}, {}, 7),
                    P(PrimitiveShape::Cone, pine, {0, 1.6f, 0}, {1.0f, 0.9f, 1.0f}, {}, 7)}};
    // The ribbons measure 0.52 around a box of 0.5, so they stand out 0.01 on each side; at equal
    // size their faces would lie in the same plane as the box and flicker.
    ModelDesc gift{{P(PrimitiveShape::Box, rose, {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f}),
                    P(PrimitiveShape::Box, cream, {0, 0.25f, 0}, {0.52f, 0.52f, 0.1f}),
                    P(PrimitiveShape::Box, cream, {0, 0.25f, 0}, {0.1f, 0.52f, 0.52f})}};
    ModelDesc elf{{P(PrimitiveShape::Capsule, sky, {0, 0.55f, 0}, {0.5f, 1.1f, 0.5f}),
                   P(PrimitiveShape::Sphere, cream, {0, 1.3f, 0}, {0.42f, 0.42f, 0.42f}),
                   P(PrimitiveShape::Cone, rose, {0, 1.62f, 0}, {0.36f, 0.4f, 0.36f})}};
    ModelDesc machine{{P(PrimitiveShape::Box, plum, {0, 0.5f, 0}, {1.4f, 1.0f, 1.0f}),
                       P(PrimitiveShape::Cylinder, cream, {0.3f, 1.15f, 0}, {0.3f, 0.3f, 0.3f})}};
    MeshHandle treeMesh = r.CreateMesh(BuildModel(tree));
    MeshHandle giftMesh = r.CreateMesh(BuildModel(gift));
    MeshHandle elfMesh = r.CreateMesh(BuildModel(elf));
    MeshHandle machineMesh = r.CreateMesh(BuildModel(machine));
    // A slab 0.1 thick centred at -0.05 has its top at y = 0, where the models stand.
    MeshHandle groundMesh = r.CreateMesh(BuildModel({{P(PrimitiveShape::Box, glm::vec4(1), {0, -0.05f, 0}, {40, 0.1f, 40})}}));
    TextureHandle snow = r.CreateTexture(MakeNoise(256, NoiseLook{1, 4, glm::vec3(246, 250, 255) / 255.0f, 0.045f, 0.035f, glm::vec3(6, 3, 0) / 255.0f}), true, true);
    TextureHandle panel = r.CreateTexture(MakeRoundedBox(64, 64, 18), false, true);
    TextureHandle ring = r.CreateTexture(MakeRing(64, 10), false, true);
    TextureHandle giftIcon = r.CreateTexture(MakeGlyph(Glyph::Star, 64), false, true);
    std::vector<TextureHandle> icons;
    for (Glyph g : {Glyph::Star, Glyph::Arrow, Glyph::Check, Glyph::Plus})
        icons.push_back(r.CreateTexture(MakeGlyph(g, 64), false, true));
    MaterialDesc groundDesc;
    groundDesc.texture = snow;
    groundDesc.textureScale = {0.2f, 0.2f};
    MaterialHandle groundMat = r.CreateMaterial(groundDesc);
    MaterialHandle plain = r.CreateMaterial({});

    ParticleEmitterDesc flakes;
    flakes.maxParticles = 300;
    flakes.rateOverTime = 120;
    flakes.lifetime = {2.5f, 3.5f};
    flakes.shape = EmitterShape::Sphere;
    flakes.radius = 6;
    flakes.startSpeed = {0.1f, 0.3f};
    flakes.startSize = {0.06f, 0.12f};
    flakes.gravity = {0.0f, -0.4f, 0.0f};
    // Alpha rises from 0 to 0.9 in the first 15% of life and falls back to 0, so flakes fade in
    // and out rather than popping.
    flakes.colourOverLife = {{0, {1, 1, 1, 0}}, {0.15f, {1, 1, 1, 0.9f}}, {1, {1, 1, 1, 0}}};
    ParticleSystemSim snowfall(flakes);
    snowfall.Play();
    const glm::mat4 above = glm::translate(glm::mat4(1), {0, 4, 0});
    // Two seconds are run ahead of the single frame so that it shows a sky already full of snow.
    // At 120 a second that makes about 240 flakes, below the cap of 300, and none has reached the
    // shortest lifetime of 2.5 s.
    for (int i = 0; i < 120; ++i) snowfall.Simulate(1.0f / 60, above);

    FrameView view;
    view.cameraPosition = {0, 7.5f, 7.5f};
    // Looking along -Z and pitched 45 degrees down from equal height and distance, the camera
    // points at the origin.
    view.cameraRotation = glm::angleAxis(glm::radians(-45.0f), glm::vec3(1, 0, 0));
    view.fieldOfViewDegrees = 50;
    view.clearColour = {0.80f, 0.87f, 0.95f, 1};
    view.fogDensity = 0.02f;
    view.viewportWidth = kWidth;
    view.viewportHeight = kHeight;

    // The turn is applied before the move, so a model spins about its own axis and not about the
    // middle of the yard. The yaw is in degrees.
    auto at = [](float x, float z, float yaw = 0) {
        return glm::rotate(glm::translate(glm::mat4(1), {x, 0, z}), glm::radians(yaw), glm::vec3(0, 1, 0));
    };
    r.BeginFrame(view);
    r.DrawMesh(groundMesh, groundMat, glm::mat4(1), {false, {}});
    for (glm::vec2 t : {glm::vec2(-2.2f, -2.5f), glm::vec2(2.4f, -3.0f), glm::vec2(-2.8f, 1.0f), glm::vec2(0.4f, -4.5f)})
        r.DrawMesh(treeMesh, plain, at(t.x, t.y, t.x * 40));
    // The flags ask for a shadow and for a yellow outline 0.06 wide; the ground above casts no
    // shadow.
    r.DrawMesh(machineMesh, plain, at(1.4f, -0.6f, -15), {true, {true, {1.0f, 0.86f, 0.35f, 1}, 0.06f}});
    r.DrawMesh(elfMesh, plain, at(-0.4f, 1.2f, 20));
    // Steps of 0.5 match the height of a gift, so the three form a stack in front of the elf.
    for (int i = 0; i < 3; ++i) r.DrawMesh(giftMesh, plain, glm::translate(at(-0.4f, 1.2f + 0.0f), {0, 1.05f + i * 0.5f, -0.35f}));
    for (int i = 0; i < 4; ++i) r.DrawMesh(giftMesh, plain, at(1.0f + i * 0.6f, 1.6f, i * 25.0f));
    r.DrawParticles(snowfall.Particles());
    r.DrawWorldText("Wrapping", {1.0f, 2.0f, -0.6f}, 0.45f, {0.3f, 0.25f, 0.45f, 1});

    const glm::vec4 ink{0.28f, 0.24f, 0.4f, 1};
    r.DrawUiRect({12, 12, 246, 56}, {1, 1, 1, 0.85f}, panel, {0, 0, 1, 1});
    r.DrawUiRect({20, 18, 44, 44}, {0.94f, 0.56f, 0.6f, 1}, giftIcon);
    r.DrawUiText("Gifts 128", {72, 12, 180, 56}, 26, ink, TextAlign::Left);
    r.DrawUiRect({30, 400, 210, 26}, {0.85f, 0.86f, 0.92f, 1}, panel);
    // Drawn over the full-length track at the same place; a fill of 0.65 covers about 136 of its
    // 210 pixels.
    r.DrawUiRect({30, 400, 210, 26}, {0.55f, 0.82f, 0.7f, 1}, panel, {0, 0, 1, 1}, {FillMode::Horizontal, 0.65f, 0});
    r.DrawUiText("Level 2", {30, 370, 210, 26}, 18, ink, TextAlign::Center);
    r.DrawUiRect({200, 90, 56, 56}, {0.85f, 0.86f, 0.92f, 1}, ring);
    r.DrawUiRect({200, 90, 56, 56}, {0.94f, 0.56f, 0.6f, 1}, ring, {0, 0, 1, 1}, {FillMode::Radial, 0.25f, 0});
    for (size_t i = 0; i < icons.size(); ++i)
        r.DrawUiRect({14 + float(i) * 36, 440, 32, 32}, {0.45f, 0.4f, 0.6f, 1}, icons[i]);
    r.EndFrame();
    Read();
    SaveShot("showcase");

    // Radial fill from the top, a quarter turn clockwise: only the upper right quadrant.
    Pixel quarter = At(200 + 48, 90 + 14), rest = At(200 + 8, 90 + 42);
    // Both samples lie about 24 pixels from the ring's centre at (228, 118), on opposite sides.
    // The filled part has red about 97 above green, while the pale track has red and blue only
    // about 18 apart, so 40 separates the two.
    EXPECT_GT(quarter.r, quarter.g + 40);
    EXPECT_LT(std::abs(rest.r - rest.b), 40);
    // The frame is made of 28 mesh, particle, text and rectangle calls besides shadows and the
    // outline, so staying under 25 needs batching.
    EXPECT_LT(r.Stats().draw_calls, 25);
    EXPECT_GT(snowfall.Count(), 150);

    // The renderer belongs to the whole suite and outlives this test, so its meshes and textures
    // are given back here.
    for (MeshHandle m : {treeMesh, giftMesh, elfMesh, machineMesh, groundMesh}) r.DestroyMesh(m);
    for (TextureHandle t : {snow, panel, ring, giftIcon}) r.DestroyTexture(t);
    for (TextureHandle t : icons) r.DestroyTexture(t);
}

}  // namespace
}  // namespace sw::test
