#pragma once
// Finger and key input as a timed script, so a session seen in a window can be played
// again headless. One event per line, times in game seconds, '#' starts a comment:
//
//   <seconds> down <finger> <x> <y>     finger touches the screen
//   <seconds> move <finger> <x> <y>     finger moves
//   <seconds> up   <finger> <x> <y>     finger lifts
//   <seconds> keydown <key>             key pressed (SDL key name: B, Space, Escape...)
//   <seconds> keyup <key>               key released
//
// x and y are fractions of the screen's width and height (0..1, top-left origin), so a
// script recorded in a 540x960 window replays on any screen size. Times never go back.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <glm/vec2.hpp>
#include <iosfwd>
#include <string>
#include <vector>

namespace sw {

class InputState;

struct InputEvent {
    enum class Kind { Down, Move, Up, KeyDown, KeyUp };
    double time = 0.0;
    Kind kind = Kind::Down;
    int64_t finger = 0;
    glm::vec2 position{0.0f};  // screen fractions, top-left origin
    SDL_Keycode key = SDLK_UNKNOWN;
};

// Reads a script; false with `error` naming the line and what is wrong.
bool ParseInputScript(std::istream& in, std::vector<InputEvent>& out, std::string& error);
std::string FormatInputEvent(const InputEvent& e);

// Feeds a script into the input state as its times come due on the game clock.
class InputReplay {
public:
    explicit InputReplay(std::vector<InputEvent> events) : events_(std::move(events)) {}
    // Delivers every event due at `now` (game seconds, before the frame steps).
    void Deliver(double now, InputState& input);
    bool Finished() const { return next_ >= events_.size(); }

private:
    std::vector<InputEvent> events_;
    size_t next_ = 0;
};

// Writes the finger and key events a window receives, each stamped with the game time
// of the frame that handles it.
class InputRecorder {
public:
    // False when the file cannot be opened for writing.
    bool Open(const std::string& path);
    ~InputRecorder();
    // Writes the event if it is one the script format holds.
    void Observe(const SDL_Event& e, double now);
    // False when a write failed.
    bool Close();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace sw
