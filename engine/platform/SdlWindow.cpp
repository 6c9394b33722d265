/*
 * Builds the window and its GL context as a pair and takes them down together. Create clears what
 * was open, starts SDL video if nobody has, then tries TryCreate with and without multisampling; a
 * failed try leaves both handles null. Destroy acts only on what is set, so it may run at any
 * stage and more than once. The size and rate queries return zero while no window is open.
 */
#include "engine/platform/SdlWindow.h"

#include <SDL.h>

#include <string>

#include "engine/core/Log.h"

namespace sw {

bool SdlWindow::Create(int width, int height, const char* title) {
    Destroy();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("window: cannot start SDL video: ") + SDL_GetError());
            return false;
        }
        // Stays false when the caller started video first, as Engine::Init does; Destroy then
        // leaves the subsystem running for that caller.
        ownsVideo_ = true;
    }
    // Multisampling makes the low-poly edges clean; drivers without it get a plain context.
    if (!TryCreate(width, height, title, 4) && !TryCreate(width, height, title, 0)) {
        // The failed tries removed their own handles; this gives back the video subsystem if it
        // was started above.
        Destroy();
        return false;
    }
    // The interval applies to the current context, so this must come after TryCreate.
    if (SDL_GL_SetSwapInterval(1) != 0) Log::Debug("window: vsync unavailable");
    // The size the window got, which need not be the one asked for (a page sizes its
    // canvas itself).
    const glm::ivec2 got = WindowSize(), d = DrawableSize();
    Log::Info("window: " + std::to_string(got.x) + "x" + std::to_string(got.y) + ", drawable " + std::to_string(d.x) +
              "x" + std::to_string(d.y) + " (" + SDL_GetCurrentVideoDriver() + ")");
    return true;
}

bool SdlWindow::TryCreate(int width, int height, const char* title, int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Attributes persist between tries: 4 samples sets 1 and 4 here, and the retry with 0 must
    // reset both to 0.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);

    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        Log::Warning(std::string("window: cannot create window: ") + SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        Log::Warning(std::string("window: cannot create an OpenGL ES 3.0 context") +
                     (samples ? " with multisampling" : "") + ": " + SDL_GetError());
        // The pixel format is tied to the window, so a retry with other samples needs a new one.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        Log::Warning(std::string("window: cannot make the context current: ") + SDL_GetError());
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        return false;
    }
    return true;
}

void SdlWindow::Destroy() {
    if (context_) {
        // The context is released and deleted while its window still exists, and video stops last.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (ownsVideo_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo_ = false;
    }
}

glm::ivec2 SdlWindow::DrawableSize() const {
    glm::ivec2 s(0);
    if (window_) SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
    return s;
}

glm::ivec2 SdlWindow::WindowSize() const {
    glm::ivec2 s(0);
    if (window_) SDL_GetWindowSize(window_, &s.x, &s.y);
    return s;
}

int SdlWindow::RefreshRate() const {
    SDL_DisplayMode mode{};
    // On 0 Engine::RunFrames paces frames for 60 Hz.
    if (!window_ || SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void SdlWindow::Swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace sw
