#pragma once
// A hidden offscreen window with a GL renderer for pixel tests; tests skip when the
// machine cannot create an offscreen ES 3.0 context.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/SdlWindow.h"
#include "engine/render/GlRenderer.h"
#include "tests/support/DriverAllocations.h"

namespace sw::test {

class OffscreenGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);  // EGL without a display
        [[maybe_unused]] DriverAllocations driver;
        window_ = new SdlWindow();
        if (window_->Create(kWidth, kHeight, "render test")) renderer_ = GlRenderer::Create().release();
    }
    static void TearDownTestSuite() {
        [[maybe_unused]] DriverAllocations driver;
        delete renderer_;  // before its context goes
        renderer_ = nullptr;
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!renderer_) GTEST_SKIP() << "no offscreen OpenGL ES 3.0 context (SDL offscreen driver + Mesa EGL needed)";
    }

    struct Pixel {
        int r, g, b;
    };
    Pixel At(int x, int y) const {
        const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
        return {p[0], p[1], p[2]};
    }
    void Read() { ASSERT_TRUE(renderer_->ReadPixels(pixels_, width_, height_)); }
    // With SW_RENDER_SHOTS=dir set, keeps the frame as dir/<name>.png for a look by eye.
    void SaveShot(const char* name) {
        if (const char* dir = std::getenv("SW_RENDER_SHOTS"))
            renderer_->SaveScreenshotPng(std::string(dir) + "/" + name + ".png");
    }

    static constexpr int kWidth = 270;
    static constexpr int kHeight = 480;
    static inline SdlWindow* window_ = nullptr;
    static inline GlRenderer* renderer_ = nullptr;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

}  // namespace sw::test
