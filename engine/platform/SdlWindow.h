#pragma once
// The game's SDL2 window with an OpenGL ES 3.0 context: portrait, resizable, high-DPI
// aware. Works on a desktop, under Xvfb, and with SDL_VIDEODRIVER=offscreen (EGL, no
// display). Event pumping is the shell's job, not this class's.
#include <glm/glm.hpp>

struct SDL_Window;

namespace sw {

class SdlWindow {
public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    SdlWindow() = default;
    ~SdlWindow() { Destroy(); }
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens the window and makes its context current; false (error logged) on failure.
    bool Create(int width = kDefaultWidth, int height = kDefaultHeight, const char* title = "Game");
    void Destroy();
    bool IsOpen() const { return window_ != nullptr; }

    // Size in pixels of what GL draws to (larger than the window size on high-DPI screens).
    glm::ivec2 DrawableSize() const;
    glm::ivec2 WindowSize() const;
    void Swap();
    // The refresh rate of the window's display in Hz, 0 when unknown.
    int RefreshRate() const;

    SDL_Window* Handle() const { return window_; }

private:
    bool TryCreate(int width, int height, const char* title, int samples);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool ownsVideo_ = false;
};

}  // namespace sw
