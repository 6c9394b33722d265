/*
 * Turns SDL events and injected touches into a per-frame picture of fingers, mouse and keys.
 * BeginFrame has to run before a frame's events are fed in, because it drops finished touches and
 * clears the press and release marks. Finger changes, whether from HandleEvent, InjectTouch or
 * ReleaseEverything, go through Apply, which changes the live touch or queues the change so that
 * BeginFrame can replay it a frame later. Mouse and key changes take effect at once, without a
 * queue.
 */
#include "engine/input/InputState.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sw {

// Keys carry SDL's keycodes and buttons SDL's numbers.
static_assert(static_cast<SDL_Keycode>(Key::B) == SDLK_b && static_cast<SDL_Keycode>(Key::Space) == SDLK_SPACE &&
              static_cast<SDL_Keycode>(Key::Escape) == SDLK_ESCAPE && static_cast<SDL_Keycode>(Key::Return) == SDLK_RETURN &&
              static_cast<SDL_Keycode>(Key::Backspace) == SDLK_BACKSPACE && static_cast<SDL_Keycode>(Key::Tab) == SDLK_TAB &&
              static_cast<SDL_Keycode>(Key::Z) == SDLK_z && static_cast<SDL_Keycode>(Key::Right) == SDLK_RIGHT &&
              static_cast<SDL_Keycode>(Key::Left) == SDLK_LEFT && static_cast<SDL_Keycode>(Key::Down) == SDLK_DOWN &&
              static_cast<SDL_Keycode>(Key::Up) == SDLK_UP);
static_assert(static_cast<int>(MouseButton::Left) == SDL_BUTTON_LEFT && static_cast<int>(MouseButton::Middle) == SDL_BUTTON_MIDDLE &&
              static_cast<int>(MouseButton::Right) == SDL_BUTTON_RIGHT && static_cast<int>(MouseButton::X1) == SDL_BUTTON_X1 &&
              static_cast<int>(MouseButton::X2) == SDL_BUTTON_X2);

namespace {
bool IsOver(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

void Remove(std::vector<Key>& keys, Key key) { std::erase(keys, key); }
// A plain cast, with no lookup table, so it depends on the asserts above; a keycode without a
// named Key still passes through as its number.
Key KeyOf(const SDL_Event& event) { return static_cast<Key>(event.key.keysym.sym); }
}  // namespace

bool InputState::Contains(const std::vector<Key>& keys, Key key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void InputState::SetScreenSize(int width, int height) {
    // Negative sizes become 0, which puts every finger at the origin until a real size is set.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

glm::vec2 InputState::FingerToPixels(float x, float y) const {
    // SDL gives finger positions as fractions of the window: on a 540x960 screen, (0.5, 0.25)
    // becomes (270, 240).
    return {x * static_cast<float>(width_), y * static_cast<float>(height_)};
}

void InputState::BeginFrame() {
    // Finished touches stay listed for the rest of the frame they ended in and go here, so indices
    // may shift between frames while fingerId stays the same.
    std::erase_if(touches_, [](const Touch& t) { return IsOver(t.phase); });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }
    mouseDown_ = mouseUp_ = 0;
    keysDown_.clear();
    keysUp_.clear();

    // Apply may queue events again while this loop runs, and it holds back any finger found in
    // pending_. Replaying from a second, swapped list keeps the walk valid and lets the first
    // event of each finger through.
    replay_.swap(pending_);
    pending_.clear();
    // Runs after the reset above, or replayed phases would be overwritten with Stationary. A down,
    // up, down, up within one frame shows as Began, Ended, Began, Ended over four frames.
    for (const PendingTouch& p : replay_) Apply(p.fingerId, p.phase, p.position);
    replay_.clear();
}

Touch* InputState::Find(int64_t fingerId) {
    for (Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

const Touch* InputState::FindTouch(int64_t fingerId) const {
    for (const Touch& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// The reference points into touches_, so don't keep it past the next touch event or BeginFrame.
const Touch& InputState::GetTouch(int index) const {
    if (index < 0 || index >= touchCount())
        throw std::out_of_range("GetTouch(" + std::to_string(index) + ") with " + std::to_string(touchCount()) +
                                " touches");
    return touches_[static_cast<size_t>(index)];
}

void InputState::InjectTouch(int64_t fingerId, TouchPhase phase, glm::vec2 pixelPosition) {
    Apply(fingerId, phase, pixelPosition);
}

void InputState::Apply(int64_t fingerId, TouchPhase phase, glm::vec2 position) {
    if (phase == TouchPhase::Stationary) return;
    // Once one event of a finger waits for the next frame, the later ones wait behind it.
    for (const PendingTouch& p : pending_)
        if (p.fingerId == fingerId) {
            // Keeps a finger's events in order: a move arriving after a queued lift must not alter
            // the touch before that lift.
            pending_.push_back({fingerId, phase, position});
            return;
        }
    Touch* t = Find(fingerId);
    switch (phase) {
        case TouchPhase::Began:
            if (!t) {
                touches_.push_back({fingerId, TouchPhase::Began, position, glm::vec2(0.0f)});
            } else if (IsOver(t->phase)) {
                pending_.push_back({fingerId, phase, position});  // the lift is seen first
            } else {
                // Down again without an up in between (an up was lost): a fresh touch.
                *t = {fingerId, TouchPhase::Began, position, glm::vec2(0.0f)};
            }
            return;
        case TouchPhase::Moved:
            if (!t || IsOver(t->phase) || position == t->position) return;
            // Adds up over the frame: moves from x 100 to 110 and then 125 leave a delta of 25.
            t->deltaPosition += position - t->position;
            t->position = position;
            // A touch that moves in its first frame stays Began, so the start isn't hidden; the
            // delta still shows the movement.
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            return;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!t || IsOver(t->phase)) return;
            // A tap that starts and ends within one frame keeps Began for this frame, and the lift
            // is replayed in the next.
            if (t->phase == TouchPhase::Began) {
                pending_.push_back({fingerId, phase, position});
                return;
            }
            t->deltaPosition += position - t->position;
            t->position = position;
            t->phase = phase;
            return;
        case TouchPhase::Stationary:
            return;
    }
}

// Focus loss: nothing may stay held while the game cannot see it being let go.
void InputState::ReleaseEverything() {
    // Canceled never adds to or removes from touches_, so calling Apply inside this walk is fine.
    // A touch still in Began has its cancel queued.
    for (const Touch& t : touches_)
        if (!IsOver(t.phase)) Apply(t.fingerId, TouchPhase::Canceled, t.position);
    mouseUp_ |= mouseHeld_;
    mouseHeld_ = 0;
    // A key released and pressed again this frame is already in keysUp_, hence the check.
    for (Key k : keysHeld_)
        if (!Contains(keysUp_, k)) keysUp_.push_back(k);
    keysHeld_.clear();
}

void InputState::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_FINGERDOWN:
            Apply(event.tfinger.fingerId, TouchPhase::Began, FingerToPixels(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            Apply(event.tfinger.fingerId, TouchPhase::Moved, FingerToPixels(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERUP:
            Apply(event.tfinger.fingerId, TouchPhase::Ended, FingerToPixels(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id; skipping them keeps a finger
            // from counting as a mouse too.
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            mousePosition_ = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            mousePosition_ = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            mouseHeld_ |= Bit(event.button.button);
            mouseDown_ |= Bit(event.button.button);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            mousePosition_ = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
            mouseHeld_ &= ~Bit(event.button.button);
            mouseUp_ |= Bit(event.button.button);
            break;
        case SDL_KEYDOWN:
            // Auto-repeat isn't a new press, so keysDown_ gets a key once per real press.
            if (event.key.repeat || GetKey(KeyOf(event))) break;
            keysHeld_.push_back(KeyOf(event));
            keysDown_.push_back(KeyOf(event));
            break;
        case SDL_KEYUP:
            // Ignores the late key up that follows a release already made by ReleaseEverything.
            if (!GetKey(KeyOf(event))) break;
            Remove(keysHeld_, KeyOf(event));
            keysUp_.push_back(KeyOf(event));
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseEverything();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            ReleaseEverything();
            break;
        default:
            break;
    }
}

}  // namespace sw
