// The showroom's UI panel drawn by the GL renderer: the panel, its progress bar (filled
// and unfilled parts at its authored fill amount) and its button, read back as pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/DriverAllocations.h"

namespace sw::test {
namespace {

namespace fs = std::filesystem;

class ShowroomUi : public ::testing::Test {
protected:
    static constexpr int kW = 540, kH = 960;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        data_ = fs::temp_directory_path() / ("sw_showroom_ui_" + std::to_string(::getpid()));
        EngineOptions o;
        o.scene = "showroom";
        o.frames = 3;
        o.windowWidth = kW;
        o.windowHeight = kH;
        o.dataDir = data_.string();
        o.contentDir = std::string(SW_SOURCE_DIR) + "/content";
        o.screenshot = std::string(SW_BINARY_DIR) + "/showroom_ui.png";
        [[maybe_unused]] DriverAllocations driver;
        engine_ = std::make_unique<Engine>(o);
        if (!engine_->Init()) GTEST_SKIP() << "no offscreen GL context on this machine";
        ASSERT_EQ(engine_->Run(), 0);
        ASSERT_TRUE(engine_->world().Service<Renderer>()->ReadPixels(pixels_, w_, h_));
        ASSERT_EQ(w_, kW);
        ASSERT_EQ(h_, kH);
    }
    void TearDown() override {
        [[maybe_unused]] DriverAllocations driver;
        engine_.reset();
        fs::remove_all(data_);
    }

    RectTransform& Rect(const char* path) {
        GameObject* go = engine_->world().Find(path);
        EXPECT_NE(go, nullptr) << path;
        return *go->GetComponent<RectTransform>();
    }
    // The colour at a point given as fractions across a rect (0,0 bottom left).
    glm::vec3 At(RectTransform& rt, float fx, float fy) {
        auto c = rt.GetWorldCorners();
        const float x = c[0].x + (c[2].x - c[0].x) * fx;
        const float y = c[0].y + (c[2].y - c[0].y) * fy;
        const int px = int(x), row = h_ - 1 - int(y);  // pixels are stored top row first
        const uint8_t* p = &pixels_[(size_t(row) * w_ + px) * 4];
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
    static void ExpectNear(glm::vec3 got, glm::vec3 want, float tol, const char* what) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " channel " << i;
    }

    fs::path data_;
    std::unique_ptr<Engine> engine_;
    std::vector<uint8_t> pixels_;
    int w_ = 0, h_ = 0;
};

TEST_F(ShowroomUi, PanelBarAndButtonShowTheirColoursAndTheBarItsFillAmount) {
    RectTransform& fill = Rect("ShowroomUI/Panel/BarTrack/Fill");
    const UiImage* fillImage = fill.gameObject().GetComponent<UiImage>();
    ASSERT_NE(fillImage, nullptr);
    const float amount = fillImage->fillAmount;
    ASSERT_FLOAT_EQ(amount, 0.6f);
    const glm::vec3 green(0.3f, 0.67f, 0.43f), track(0.86f, 0.89f, 0.94f);
    // Filled up to the amount, the track beyond it; the corners are rounded, so sample
    // the straight middle of the bar.
    for (float f : {0.15f, 0.3f, 0.5f, amount - 0.03f}) ExpectNear(At(fill, f, 0.5f), green, 0.03f, "filled part");
    for (float f : {amount + 0.03f, 0.75f, 0.9f}) ExpectNear(At(fill, f, 0.5f), track, 0.03f, "unfilled part");

    // The panel is a near-white card over the scene; its top-right area is empty.
    RectTransform& panel = Rect("ShowroomUI/Panel");
    for (glm::vec2 f : {glm::vec2(0.9f, 0.8f), glm::vec2(0.5f, 0.93f), glm::vec2(0.1f, 0.5f)})
        ExpectNear(At(panel, f.x, f.y), glm::vec3(0.98f, 0.98f, 0.99f), 0.04f, "panel");

    // The button's red around its label.
    ExpectNear(At(Rect("ShowroomUI/Panel/SnowButton"), 0.1f, 0.5f), glm::vec3(0.86f, 0.27f, 0.28f), 0.03f, "button");
}

}  // namespace
}  // namespace sw::test
