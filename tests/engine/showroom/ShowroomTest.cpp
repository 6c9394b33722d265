#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "engine/content/Content.h"
#include "tests/engine/render/OffscreenGl.h"
#include "tests/engine/showroom/RenderWorld.h"
#include "tests/support/FileText.h"

namespace sw::test {
namespace {

namespace fs = std::filesystem;

// ---- the renderer's world sprites, on the GPU ------------------------------------

class WorldSprites : public OffscreenGl {};

TEST_F(WorldSprites, DrawInSubmissionOrderWithFillAndCountLikeTheNullRenderer) {
    FrameView view;  // looking down -Z at the origin from z = 5
    view.cameraPosition = {0, 0, 5};
    view.clearColour = {0, 0, 0, 1};
    view.viewportWidth = kWidth;
    view.viewportHeight = kHeight;
    const glm::mat4 at = glm::mat4(1.0f);
    const glm::mat4 over = glm::translate(glm::mat4(1.0f), {-0.5f, 0.5f, 0.0f});
    NullRenderer null;
    for (Renderer* r : {static_cast<Renderer*>(renderer_), static_cast<Renderer*>(&null)}) {
        r->BeginFrame(view);
        // A red square half filled from the left, then a green one in the same plane over
        // its filled half: later sprites draw over earlier ones.
        r->DrawWorldSprite({}, {0, 0, 1, 1}, at, {2, 2}, {1, 0, 0, 1}, {FillMode::Horizontal, 0.5f, 0});
        r->DrawWorldText("A", {0, -1.5f, 0}, 0.5f, {1, 1, 1, 1});
        r->DrawWorldSprite({}, {0, 0, 1, 1}, over, {0.4f, 0.4f}, {0, 1, 0, 1});
        r->DrawWorldSprite({}, {0, 0, 1, 1}, at, {1, 1}, {0, 0, 1, 1}, {FillMode::Horizontal, 0.0f, 0});  // empty
        r->EndFrame();
    }
    EXPECT_EQ(renderer_->Stats().draw_calls, null.Stats().draw_calls);
    // The text lies clear of the squares, so the three plain sprites share one run after it
    // would have split them: two runs.
    EXPECT_EQ(renderer_->Stats().draw_calls, 2);
    EXPECT_EQ(null.Submitted().worldSprites, 2);
    Read();
    SaveShot("world_sprites");
    auto project = [&](glm::vec3 p) {
        glm::vec4 c = view.ProjectionMatrix() * view.ViewMatrix() * glm::vec4(p, 1);
        return glm::ivec2(int((c.x / c.w * 0.5f + 0.5f) * kWidth), int((0.5f - c.y / c.w * 0.5f) * kHeight));
    };
    const glm::ivec2 left = project({-0.6f, -0.5f, 0}), right = project({0.6f, -0.5f, 0}), corner = project({-0.5f, 0.5f, 0});
    EXPECT_GT(At(left.x, left.y).r, 200);   // filled half
    EXPECT_LT(At(right.x, right.y).r, 30);  // unfilled half
    EXPECT_GT(At(corner.x, corner.y).g, 200);
    EXPECT_LT(At(corner.x, corner.y).r, 30);
}

// ---- a thousand models on the GPU --------------------------------------------------

class ThousandModels : public OffscreenGl {};

TEST_F(ThousandModels, InViewStayAFewDrawCalls) {
    std::vector<std::unique_ptr<ModelAsset>> keep;
    World world;
    RegisterRenderTypes();
    world.AttachService<Renderer>(renderer_);
    auto* rs = world.AddService(std::make_unique<RenderSystem>(*renderer_));
    rs->SetViewport(kWidth, kHeight);
    keep.push_back(std::make_unique<ModelAsset>());
    ModelDesc crate = BoxModel({0.5f, 0.5f, 0.5f});
    crate.parts[0].colour = {0.86f, 0.66f, 0.5f, 1};
    keep.back()->SetModel(crate);
    for (int i = 0; i < 1000; ++i) {
        GameObject* go = world.CreateObject("Crate");
        go->transform().SetLocalPosition({(i % 25 - 12) * 0.8f, 0, (i / 25 - 20) * 0.8f});
        go->AddComponent<MeshRenderer>()->Model = keep.back().get();
    }
    GameObject* cam = world.CreateObject("Camera");
    cam->transform().SetLocalPosition({0, 44, 16});
    cam->transform().SetLocalEulerAngles({70, 180, 0});
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 0.5f, 1};
    world.Step(1.0f / 60);
    EXPECT_LE(renderer_->Stats().draw_calls, 3);
    EXPECT_GE(renderer_->Stats().triangles, 12000);
    Read();
    SaveShot("thousand_models");
    int crates = 0;
    for (int y = 0; y < height_; y += 4)
        for (int x = 0; x < width_; x += 4) crates += At(x, y).r > 100;
    EXPECT_GT(crates, (width_ / 4) * (height_ / 4) / 10);  // a field of crates, not a blue screen
}

// ---- the showroom through the real program ------------------------------------------

// Runs the built program; skips when it has not been built in this tree.
class ShowroomRun : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = fs::path(SW_BINARY_DIR) / "app" / "sleighworks";
        if (!fs::exists(binary_)) GTEST_SKIP() << "the program is not built: " << binary_;
        dir_ = fs::temp_directory_path() / ("sw_showroom_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    int Run(const std::string& env, const std::string& args) {
        const std::string cmd = env + " '" + binary_.string() + "' --content '" + SW_SOURCE_DIR "/content' --data-dir '" +
                                (dir_ / "data").string() + "' --report '" + (dir_ / "report.json").string() + "' " +
                                args + " > '" + (dir_ / "out.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    nlohmann::json Report() {
        std::ifstream in(dir_ / "report.json");
        return in ? nlohmann::json::parse(in) : nlohmann::json();
    }
    std::string Output() { return ReadFile(dir_ / "out.txt"); }
    fs::path binary_, dir_;
};

TEST_F(ShowroomRun, OffscreenScreenshotShowsTheSnowAndTheModels) {
    const fs::path shot = dir_ / "s.png";
    std::string env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's software driver keeps a few hundred bytes in its globals and is unloaded at
    // exit, so the leak checker sees them with no module left to name (and no suppression
    // can match). The headless run below and the in-process GPU tests keep leak checking
    // on for our code.
    env += " ASAN_OPTIONS=detect_leaks=0";
#endif
    ASSERT_EQ(Run(env,
                  "--scene showroom --frames 60 --window 540x960 --screenshot '" + shot.string() + "'"),
              0)
        << Output();
    EXPECT_EQ(Report()["errors"].size(), 0u) << Report().dump(2);
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << Output();
    ASSERT_EQ(w, 540);
    ASSERT_EQ(h, 960);
    struct Rgb {
        int r, g, b;
    };
    // The average of a small square, so that a falling snowflake cannot flip a check.
    auto at = [&](int cx, int cy) {
        Rgb s{0, 0, 0};
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x) {
                const stbi_uc* p = px + (size_t(y) * w + x) * 3;
                s.r += p[0], s.g += p[1], s.b += p[2];
            }
        return Rgb{s.r / 49, s.g / 49, s.b / 49};
    };
    const Rgb snow = at(380, 900), pond = at(420, 720), wall = at(300, 400), tree = at(25, 420);
    stbi_image_free(px);
    EXPECT_GT(snow.r, 200);  // bright, cool snow near the bottom
    EXPECT_GE(snow.b, snow.r);
    EXPECT_GT(pond.b, pond.r + 15);  // the icy pond
    EXPECT_GT(wall.r, wall.g + 40);  // the workshop's rose wall
    EXPECT_GT(tree.g, tree.r + 30);  // a pine at the left edge
}

TEST_F(ShowroomRun, HeadlessNeedsNoDisplay) {
    // No display and a video driver that does not exist: headless must not touch either.
    ASSERT_EQ(Run("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=none", "--headless --scene showroom --frames 30"), 0)
        << Output();
    const nlohmann::json report = Report();
    EXPECT_EQ(report["frames"], 30);
    EXPECT_EQ(report["errors"].size(), 0u) << report.dump(2);
    EXPECT_GT(report["render"]["draw_calls"].get<int>(), 5);
    EXPECT_GT(report["render"]["triangles"].get<int>(), 1000);
}

TEST(ShowroomContent, LoadsWithEveryReferenceResolved) {
    World world;
    RegisterRenderTypes();
    auto* content = world.AddService(std::make_unique<Content>(fs::path(SW_SOURCE_DIR) / "content", world));
    // The scene alone, without the UI template another module provides.
    std::ifstream in(fs::path(SW_SOURCE_DIR) / "content/scenes/showroom.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    nlohmann::json objects = nlohmann::json::array();
    for (const nlohmann::json& o : scene["objects"])
        if (!o.contains("template")) objects.push_back(o);
    scene["objects"] = objects;
    const fs::path dir = fs::temp_directory_path() / ("sw_showroom_scene_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "showroom_alone.json") << scene.dump();
    content->AddSearchRoot(dir);
    EXPECT_TRUE(content->LoadSceneByName("showroom_alone"));
    fs::remove_all(dir);
    for (const std::string& e : content->Errors()) ADD_FAILURE() << e;
    std::vector<MeshRenderer*> renderers;
    world.FindObjectsOfType(renderers);
    EXPECT_GT(renderers.size(), 15u);
    for (MeshRenderer* r : renderers) EXPECT_TRUE(r->Model) << r->transform().Path();
    EXPECT_NE(world.FindObjectOfType<Camera>(), nullptr);
    EXPECT_NE(world.FindObjectOfType<ParticleSystem>(), nullptr);
}

}  // namespace
}  // namespace sw::test
