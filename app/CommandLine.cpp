/*
 * Turns the program's arguments, without the program name, into engine options, or into one
 * message saying what is wrong. A single pass matches each argument against the known options,
 * takes the values that follow, and stops at the first mistake. Rules between options are checked
 * after the pass, so the order they were given in does not matter. Nothing is printed here: the
 * caller must look at the error first, since on failure the options are only partly filled in.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace sw {

// No table links this text to the parser, so a new option needs a line here as well as a branch in
// ParseCommandLine.
const char* Usage() {
    return "usage: sleighworks [--data-dir DIR] [--headless] [--frames N | --seconds S]\n"
           "                   [--scene NAME] [--autoplay] [--autoplay-pace fast|person]\n"
           "                   [--speed X] [--screenshot PATH]\n"
           "                   [--report PATH] [--window WxH] [--content DIR] [--check-content]\n"
           "                   [--input FILE] [--record FILE] [--timing PATH]\n"
           "  --autoplay-pace fast|person\n"
           "                 autoplay as a player who wastes no step (fast, the default) or with a\n"
           "                 person's reaction time, late lifts and wavy walks (person); implies --autoplay\n"
           "  --input FILE   replays finger and key input from FILE (lines of: seconds down|move|up\n"
           "                 finger x y, x and y fractions of the screen; or seconds keydown|keyup KEY)\n"
           "  --record FILE  writes the window's finger and key input to FILE in that format\n"
           "  --timing PATH  writes the measured frame cost to PATH instead of the report, which\n"
           "                 then holds only what the input and the data decide\n";
}

namespace {
// Succeeds only if the whole string is one number. On failure out may already have been changed,
// so callers report an error instead of using it.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        // Only finite numbers that fit the type: nan, inf and 1e400 are mistakes.
        try {
            size_t used = 0;
            const double d = std::stod(s, &used);
            // For a float, 1e39 parses as a double but exceeds the type's maximum, so it is
            // refused before the cast; 1e400 has already thrown in std::stod.
            if (used != s.size() || !std::isfinite(d) || std::abs(d) > std::numeric_limits<T>::max()) return false;
            out = static_cast<T>(d);
            return true;
        } catch (...) {
            return false;
        }
    } else {
        // For "12x" the parse succeeds but p stops at the x, so comparing p with the end rejects
        // it; an empty string fails through ec.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
}
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    EngineOptions& o = cl.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures i by reference, so taking a value also moves the loop past it. Callers break on
        // false, or their own checks would overwrite the message.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                cl.error = a + " needs a value";
                return false;
            }
            // "--report --headless": the next option is not a value (a file named
            // "--headless" and a window instead of none).
            if (args[i + 1].starts_with("--")) {
                cl.error = a + " needs a value, not the option " + args[i + 1];
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--autoplay-pace") {
            if (!value(v)) break;
            if (v != "fast" && v != "person") cl.error = "--autoplay-pace needs fast or person, not " + v;
            o.autoplayPace = v;
            o.autoplay = true;
        } else if (a == "--check-content") {
            cl.checkContent = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a later mistake is still found, and main reports it
            // ahead of the help.
            cl.help = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) break;
            if (o.dataDir.empty()) cl.error = "--data-dir needs a folder, not an empty string";
        } else if (a == "--content") {
            // An empty folder is allowed here, unlike for --data-dir: --check-content then
            // searches for the content as if none was given.
            if (!value(o.contentDir)) break;
        } else if (a == "--scene") {
            if (!value(o.scene)) break;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) break;
        } else if (a == "--input") {
            if (!value(o.inputScript)) break;
        } else if (a == "--record") {
            if (!value(o.recordScript)) break;
        } else if (a == "--report") {
            if (!value(o.report)) break;
        } else if (a == "--timing") {
            if (!value(o.timing)) break;
        } else if (a == "--frames") {
            if (!value(v)) break;
            // "-5" gets this far because only a leading "--" marks an option; the range test
            // refuses it. Zero is accepted.
            if (!ParseNumber(v, o.frames) || o.frames < 0) cl.error = "--frames needs a whole number of frames, not " + v;
        } else if (a == "--seconds") {
            if (!value(v)) break;
            if (!ParseNumber(v, o.seconds) || o.seconds < 0) cl.error = "--seconds needs a finite number of seconds, not " + v;
        } else if (a == "--speed") {
            if (!value(v)) break;
            // Slower than a hundredth of real time is no game (and 1e-300 is 0 as a float).
            if (!ParseNumber(v, o.speed) || !(o.speed >= kMinSpeed))
                cl.error = "--speed needs a finite number from 0.01 (a hundredth of real time) up, not " + v;
        } else if (a == "--window") {
            if (!value(v)) break;
            size_t x = v.find('x');
            // "1280x720" splits at index 4 into 1280 and 720. The npos test must come first, and a
            // second x, as in "1x2x3", fails in the height.
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.windowWidth) ||
                !ParseNumber(v.substr(x + 1), o.windowHeight) || o.windowWidth <= 0 || o.windowHeight <= 0 ||
                o.windowWidth > kMaxWindowSide || o.windowHeight > kMaxWindowSide)
                cl.error = "--window needs WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxWindowSide) +
                           " pixels, not " + v;
        } else {
            cl.error = "unknown option " + a;
        }
        if (!cl.error.empty()) break;
    }
    if (cl.error.empty() && o.headless && !o.recordScript.empty())
        cl.error = "--record writes what a window receives; it cannot be used with --headless";
    // --autoplay-pace sets autoplay too, so it also conflicts with --input.
    if (cl.error.empty() && o.autoplay && !o.inputScript.empty())
        cl.error = "give --autoplay or --input, not both: each drives the finger";
    // Zero or more counts as given, so both fields must start out negative in EngineOptions.
    if (cl.error.empty() && o.frames >= 0 && o.seconds >= 0) cl.error = "give --frames or --seconds, not both";
    return cl;
}

}  // namespace sw
