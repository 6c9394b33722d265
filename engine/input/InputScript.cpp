/*
 * Translates between timed text lines, InputEvent values and live input. Parsing appends an event
 * only once its whole line has passed the checks, and refuses times that go back, so a parsed
 * script is in time order. Deliver relies on that order: it walks the list once with a cursor and
 * stops at the first event not yet due. Recording runs the other way, from an SDL event through an
 * InputEvent to one formatted line. Reader and writer share KindWord, so their kind words stay the
 * same.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <sstream>

#include "engine/input/InputState.h"

namespace sw {

namespace {
const char* KindWord(InputEvent::Kind k) {
    switch (k) {
        case InputEvent::Kind::Down: return "down";
        case InputEvent::Kind::Move: return "move";
        case InputEvent::Kind::Up: return "up";
        case InputEvent::Kind::KeyDown: return "keydown";
        case InputEvent::Kind::KeyUp: return "keyup";
    }
    return "?";
}

// Leaves k untouched when no word matches. A new kind has to join this list as well as the switch
// in KindWord, or it could be written but not read back.
bool ParseKind(const std::string& w, InputEvent::Kind& k) {
    for (InputEvent::Kind c : {InputEvent::Kind::Down, InputEvent::Kind::Move, InputEvent::Kind::Up,
                               InputEvent::Kind::KeyDown, InputEvent::Kind::KeyUp})
        if (w == KindWord(c)) {
            k = c;
            return true;
        }
    return false;
}

bool IsKey(InputEvent::Kind k) { return k == InputEvent::Kind::KeyDown || k == InputEvent::Kind::KeyUp; }
}  // namespace

// Events are appended as lines are read, so after a failure out still holds those from the lines
// before the bad one.
bool ParseInputScript(std::istream& in, std::vector<InputEvent>& out, std::string& error) {
    std::string line;
    double last = 0.0;
    for (int number = 1; std::getline(in, line); ++number) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string timeWord, kindWord;
        if (!(words >> timeWord)) continue;  // blank or comment
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        InputEvent e;
        try {
            // stod stops at the first character it cannot use: "1.5x" gives 1.5 with used at 3 of
            // 4, and the length check turns that into the same error as no number at all.
            size_t used = 0;
            e.time = std::stod(timeWord, &used);
            if (used != timeWord.size()) throw std::invalid_argument(timeWord);
        } catch (...) {
            return fail("expected a time in seconds, found '" + timeWord + "'");
        }
        // stod also accepts "inf" and "nan", and a NaN would slip through both less-than tests.
        if (!std::isfinite(e.time) || e.time < 0) return fail("the time must be a finite number of seconds from 0");
        // Equal times pass, so several events can share one moment and keep their order in the
        // file.
        if (e.time < last) return fail("the time " + timeWord + " goes back before the line above");
        last = e.time;
        if (!(words >> kindWord) || !ParseKind(kindWord, e.kind))
            return fail("expected down, move, up, keydown or keyup after the time, found '" + kindWord + "'");
        if (IsKey(e.kind)) {
            std::string name;
            if (!(words >> name)) return fail("expected a key name");
            e.key = SDL_GetKeyFromName(name.c_str());
            if (e.key == SDLK_UNKNOWN) return fail("unknown key '" + name + "'");
        } else {
            if (!(words >> e.finger >> e.position.x >> e.position.y))
                return fail("expected a finger number and x y as screen fractions");
            if (!(e.position.x >= 0 && e.position.x <= 1 && e.position.y >= 0 && e.position.y <= 1))
                return fail("x and y are fractions of the screen, from 0 to 1");
        }
        std::string extra;
        if (words >> extra) return fail("unexpected '" + extra + "' at the end");
        out.push_back(e);
    }
    return true;
}

std::string FormatInputEvent(const InputEvent& e) {
    char buf[160];
    if (IsKey(e.kind))
        std::snprintf(buf, sizeof buf, "%.4f %s %s", e.time, KindWord(e.kind), SDL_GetKeyName(e.key));
    else
        std::snprintf(buf, sizeof buf, "%.4f %s %lld %.5f %.5f", e.time, KindWord(e.kind),
                      static_cast<long long>(e.finger), e.position.x, e.position.y);
    return buf;
}

// Belongs after InputState::BeginFrame, which would otherwise wipe the key presses and touch
// phases set here before the game reads them. If the clock jumps, all overdue events arrive in
// this one call, in list order.
void InputReplay::Deliver(double now, InputState& input) {
    // A small slack absorbs the rounding of times written with four decimals.
    while (next_ < events_.size() && events_[next_].time <= now + 1e-4) {
        const InputEvent& e = events_[next_++];
        if (IsKey(e.kind)) {
            // Zeroing the event leaves key.repeat at 0, so HandleEvent does not drop the press as
            // a repeat.
            SDL_Event k{};
            k.type = e.kind == InputEvent::Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            k.key.keysym.sym = e.key;
            input.HandleEvent(k);
            continue;
        }
        const glm::vec2 px{e.position.x * static_cast<float>(input.ScreenWidth()),
                           e.position.y * static_cast<float>(input.ScreenHeight())};
        const TouchPhase phase = e.kind == InputEvent::Kind::Down ? TouchPhase::Began
                                 : e.kind == InputEvent::Kind::Up ? TouchPhase::Ended
                                                                  : TouchPhase::Moved;
        input.InjectTouch(e.finger, phase, px);
    }
}

// Mode "w" empties an existing file. The header line starts with '#', so ParseInputScript skips
// it.
bool InputRecorder::Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return false;
    std::fputs("# input script: <seconds> down|move|up <finger> <x> <y> | <seconds> keydown|keyup <key>\n",
               file_);
    return true;
}

InputRecorder::~InputRecorder() { Close(); }

void InputRecorder::Observe(const SDL_Event& e, double now) {
    if (!file_) return;
    InputEvent r;
    r.time = now;
    switch (e.type) {
        case SDL_FINGERDOWN: r.kind = InputEvent::Kind::Down; break;
        case SDL_FINGERMOTION: r.kind = InputEvent::Kind::Move; break;
        case SDL_FINGERUP: r.kind = InputEvent::Kind::Up; break;
        case SDL_KEYDOWN:
            if (e.key.repeat) return;
            r.kind = InputEvent::Kind::KeyDown;
            break;
        case SDL_KEYUP: r.kind = InputEvent::Kind::KeyUp; break;
        default: return;
    }
    if (IsKey(r.kind)) {
        r.key = e.key.keysym.sym;
    } else {
        // Fingers get small numbers in the order SDL names them; replay only needs them
        // to stay apart.
        r.finger = static_cast<int64_t>(e.tfinger.fingerId & 0xffff);
        // The parser refuses fractions outside 0 to 1, so a finger reported at 1.02 is written as
        // 1.00000.
        r.position = {std::clamp(e.tfinger.x, 0.0f, 1.0f), std::clamp(e.tfinger.y, 0.0f, 1.0f)};
    }
    if (std::fprintf(file_, "%s\n", FormatInputEvent(r).c_str()) < 0) failed_ = true;
}

// Buffered text may reach the disk only in fclose, so its result counts as a write too. Clearing
// file_ makes a second call harmless, including the one from the destructor, which discards the
// result.
bool InputRecorder::Close() {
    if (file_) {
        if (std::fclose(file_) != 0) failed_ = true;
        file_ = nullptr;
    }
    return !failed_;
}

}  // namespace sw
