#include "engine/audio/Synth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <numbers>
#include <stdexcept>

namespace sw {
namespace {

using nlohmann::json;

constexpr float kMaxClipSeconds = 300.0f;
constexpr float kMaxFrequency = 20000.0f;
// Shortest ramp at a sound's start and end, so no envelope can click.
constexpr float kDeclickSeconds = 0.002f;

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw std::runtime_error("synth recipe " + (path.empty() ? std::string("/") : path) + ": " + what);
}

std::string Describe(const json& v) {
    std::string s = v.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

std::string FormatNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Reads the fields of one JSON object and names the path of anything wrong with them.
class ObjectReader {
public:
    ObjectReader(const json& value, std::string path, std::initializer_list<const char*> fields)
        : value_(value), path_(std::move(path)) {
        if (!value.is_object()) Fail(path_, "expected an object, found " + Describe(value));
        for (const auto& item : value.items()) {
            const std::string& key = item.key();
            if (std::find_if(fields.begin(), fields.end(), [&](const char* f) { return key == f; }) == fields.end())
                Fail(Path(key), "unknown field");
        }
    }

    std::string Path(const std::string& key) const { return path_ + "/" + key; }
    const json* Find(const char* key) const {
        auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }

    float Number(const char* key, float fallback, float min, float max, bool minExclusive = false) const {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_number()) Fail(Path(key), "expected a number, found " + Describe(*v));
        const double d = v->get<double>();
        if (d < min || d > max || (minExclusive && d == min))
            Fail(Path(key), std::string("expected a number ") + (minExclusive ? "above " : "from ") +
                                FormatNumber(min) + " to " + FormatNumber(max) + ", found " + FormatNumber(d));
        return static_cast<float>(d);
    }

    std::string String(const char* key, const std::string& fallback) const {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_string()) Fail(Path(key), "expected a string, found " + Describe(*v));
        return v->get<std::string>();
    }

    bool Bool(const char* key, bool fallback) const {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) Fail(Path(key), "expected true or false, found " + Describe(*v));
        return v->get<bool>();
    }

private:
    const json& value_;
    std::string path_;
};

SynthWave ParseWave(const std::string& text, const std::string& path) {
    if (text == "sine") return SynthWave::Sine;
    if (text == "square") return SynthWave::Square;
    if (text == "triangle") return SynthWave::Triangle;
    if (text == "saw") return SynthWave::Saw;
    if (text == "noise") return SynthWave::Noise;
    Fail(path, "expected one of sine, square, triangle, saw, noise, found \"" + text + "\"");
}

SynthNote ParseNoteText(const std::string& text, const std::string& path) {
    SynthNote note;
    std::string name = text;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        name = text.substr(0, colon);
        const std::string beats = text.substr(colon + 1);
        char* end = nullptr;
        const double b = std::strtod(beats.c_str(), &end);
        if (beats.empty() || *end != '\0' || !(b > 0.0 && b <= 64.0))
            Fail(path, "expected a length in beats above 0 to 64 after ':', found \"" + text + "\"");
        note.beats = static_cast<float>(b);
    }
    if (name == "-") return note;
    try {
        note.frequency = NoteFrequency(name);
    } catch (const std::invalid_argument&) {
        Fail(path, "expected a note such as \"C5\", \"F#4\" or \"-\", found \"" + text + "\"");
    }
    return note;
}

SynthNote ParseNote(const json& value, const std::string& path) {
    if (value.is_string()) return ParseNoteText(value.get<std::string>(), path);
    ObjectReader r(value, path, {"note", "beats"});
    const json* name = r.Find("note");
    if (!name || !name->is_string())
        Fail(r.Path("note"), "expected a note name, found " + (name ? Describe(*name) : std::string("nothing")));
    SynthNote note = ParseNoteText(name->get<std::string>(), r.Path("note"));
    note.beats = r.Number("beats", 1.0f, 0.0f, 64.0f, true);
    return note;
}

SynthVoice ParseVoice(const json& value, const std::string& path) {
    ObjectReader r(value, path,
                   {"wave", "frequency", "slideTo", "duration", "start", "volume", "envelope", "filter", "gate", "notes"});
    SynthVoice v;
    if (!r.Find("wave")) Fail(r.Path("wave"), "missing");
    v.wave = ParseWave(r.String("wave", ""), r.Path("wave"));
    v.frequency = r.Number("frequency", v.frequency, 0.0f, kMaxFrequency, true);
    v.slideTo = r.Number("slideTo", 0.0f, 0.0f, kMaxFrequency, true);
    v.duration = r.Number("duration", -1.0f, 0.0f, kMaxClipSeconds);
    v.start = r.Number("start", 0.0f, 0.0f, kMaxClipSeconds);
    v.volume = r.Number("volume", 1.0f, 0.0f, 1.0f);
    v.gate = r.Number("gate", v.gate, 0.0f, 1.0f, true);
    if (const json* env = r.Find("envelope")) {
        ObjectReader e(*env, r.Path("envelope"), {"attack", "decay", "sustain", "release"});
        v.envelope.attack = e.Number("attack", v.envelope.attack, 0.0f, 10.0f);
        v.envelope.decay = e.Number("decay", v.envelope.decay, 0.0f, 10.0f);
        v.envelope.sustain = e.Number("sustain", v.envelope.sustain, 0.0f, 1.0f);
        v.envelope.release = e.Number("release", v.envelope.release, 0.0f, 10.0f);
    }
    if (const json* filter = r.Find("filter")) {
        ObjectReader f(*filter, r.Path("filter"), {"type", "cutoff"});
        const std::string type = f.String("type", "lowpass");
        if (type == "lowpass") v.filter = SynthFilter::Lowpass;
        else if (type == "highpass") v.filter = SynthFilter::Highpass;
        else Fail(f.Path("type"), "expected lowpass or highpass, found \"" + type + "\"");
        if (!f.Find("cutoff")) Fail(f.Path("cutoff"), "missing");
        v.cutoff = f.Number("cutoff", 0.0f, 0.0f, kMaxFrequency, true);
    }
    if (const json* notes = r.Find("notes")) {
        if (!notes->is_array() || notes->empty())
            Fail(r.Path("notes"), "expected a list of notes, found " + Describe(*notes));
        for (size_t i = 0; i < notes->size(); ++i)
            v.notes.push_back(ParseNote((*notes)[i], r.Path("notes") + "/" + std::to_string(i)));
    }
    return v;
}

// One sounding event: a held tone or a single note.
struct Event {
    double start;
    double hold;
    float from;
    float to;
};

// ADSR level at time t after the start of a sound held for `hold` seconds.
float EnvelopeLevel(const SynthEnvelope& env, float hold, float t) {
    const float attack = std::max(env.attack, kDeclickSeconds);
    const float release = std::max(env.release, kDeclickSeconds);
    auto held = [&](float u) {
        if (u < attack) return u / attack;
        if (u < attack + env.decay) {
            const float x = 1.0f - (u - attack) / env.decay;
            return env.sustain + (1.0f - env.sustain) * x * x;
        }
        return env.sustain;
    };
    if (t < hold) return held(t);
    const float x = (t - hold) / release;
    if (x >= 1.0f) return 0.0f;
    return held(hold) * (1.0f - x) * (1.0f - x);
}

// Band-limited step correction for the square and saw edges.
double PolyBlep(double phase, double dt) {
    if (phase < dt) {
        const double x = phase / dt;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - dt) {
        const double x = (phase - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

class EventRenderer {
public:
    EventRenderer(std::vector<float>& out, bool wrap) : out_(out), wrap_(wrap) {}

    void Render(const SynthVoice& voice, const Event& e, uint32_t& noise) {
        const float release = std::max(voice.envelope.release, kDeclickSeconds);
        const double total = e.hold + release;
        const size_t first = static_cast<size_t>(std::llround(e.start * kAudioSampleRate));
        const size_t count = static_cast<size_t>(std::ceil(total * kAudioSampleRate));
        const double lowpassCoef =
            voice.filter == SynthFilter::None ? 1.0
                                              : 1.0 - std::exp(-2.0 * std::numbers::pi * voice.cutoff / kAudioSampleRate);
        double phase = 0.0, lowpass = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kAudioSampleRate;
            double freq = e.from;
            if (e.to > 0.0f) freq = e.from * std::pow(static_cast<double>(e.to) / e.from, std::min(t / total, 1.0));
            const double dt = freq / kAudioSampleRate;
            double s = 0.0;
            switch (voice.wave) {
                case SynthWave::Sine: s = std::sin(2.0 * std::numbers::pi * phase); break;
                case SynthWave::Square:
                    s = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
                    break;
                case SynthWave::Triangle: s = 4.0 * std::abs(phase - 0.5) - 1.0; break;
                case SynthWave::Saw: s = 2.0 * phase - 1.0 - PolyBlep(phase, dt); break;
                case SynthWave::Noise:
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    s = static_cast<double>(noise) / 2147483648.0 - 1.0;
                    break;
            }
            phase += dt;
            phase -= std::floor(phase);
            if (voice.filter != SynthFilter::None) {
                lowpass += lowpassCoef * (s - lowpass);
                s = voice.filter == SynthFilter::Lowpass ? lowpass : s - lowpass;
            }
            const float level = EnvelopeLevel(voice.envelope, static_cast<float>(e.hold), static_cast<float>(t));
            size_t at = first + i;
            if (wrap_) at %= out_.size();
            if (at >= out_.size()) break;
            out_[at] += static_cast<float>(s) * level * voice.volume;
        }
    }

private:
    std::vector<float>& out_;
    bool wrap_;
};

std::vector<Event> EventsOf(const SynthVoice& voice, float tempo, double* sequenceEnd) {
    std::vector<Event> events;
    if (voice.notes.empty()) {
        const double hold = voice.duration >= 0.0f ? voice.duration
                                                   : std::max(voice.envelope.attack, kDeclickSeconds) + voice.envelope.decay;
        events.push_back({voice.start, hold, voice.frequency, voice.slideTo});
        *sequenceEnd = voice.start + hold + std::max(voice.envelope.release, kDeclickSeconds);
        return events;
    }
    const double beat = 60.0 / tempo;
    double at = voice.start;
    for (const SynthNote& n : voice.notes) {
        if (n.frequency > 0.0f) events.push_back({at, n.beats * beat * voice.gate, n.frequency, 0.0f});
        at += n.beats * beat;
    }
    *sequenceEnd = at;
    return events;
}

}  // namespace

float NoteFrequency(const std::string& name) {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) throw std::invalid_argument(name);
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') throw std::invalid_argument(name);
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') ++semitone, ++i;
    else if (name[i] == 'b') --semitone, ++i;
    if (i >= name.size() || name.size() - i > 1 || name[i] < '0' || name[i] > '9') throw std::invalid_argument(name);
    const int octave = name[i] - '0';
    const int midi = (octave + 1) * 12 + semitone;
    return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

SynthRecipe ParseSynthRecipe(const nlohmann::json& value) {
    ObjectReader r(value, "", {"name", "volume", "tempo", "loop", "voices"});
    SynthRecipe recipe;
    recipe.name = r.String("name", "");
    recipe.volume = r.Number("volume", 1.0f, 0.0f, 1.0f);
    recipe.tempo = r.Number("tempo", recipe.tempo, 1.0f, 1000.0f);
    recipe.loop = r.Bool("loop", false);
    const json* voices = r.Find("voices");
    if (!voices || !voices->is_array() || voices->empty())
        Fail(r.Path("voices"), "expected a list of voices, found " + (voices ? Describe(*voices) : std::string("nothing")));
    for (size_t i = 0; i < voices->size(); ++i)
        recipe.voices.push_back(ParseVoice((*voices)[i], r.Path("voices") + "/" + std::to_string(i)));

    double length = 0.0;
    for (const SynthVoice& v : recipe.voices) {
        double end = 0.0;
        for (const Event& e : EventsOf(v, recipe.tempo, &end))
            end = std::max(end, e.start + e.hold + std::max(v.envelope.release, kDeclickSeconds));
        length = std::max(length, end);
    }
    if (length > kMaxClipSeconds)
        Fail("", "the recipe makes " + FormatNumber(length) + " s of sound, more than " + FormatNumber(kMaxClipSeconds));
    return recipe;
}

AudioClip RenderSynth(const SynthRecipe& recipe) {
    // A loop is exactly as long as its longest sequence; release tails wrap to its start.
    double length = 0.0;
    std::vector<std::vector<Event>> events;
    for (const SynthVoice& v : recipe.voices) {
        double sequenceEnd = 0.0;
        events.push_back(EventsOf(v, recipe.tempo, &sequenceEnd));
        double end = sequenceEnd;
        if (!recipe.loop || v.notes.empty())
            for (const Event& e : events.back())
                end = std::max(end, e.start + e.hold + std::max(v.envelope.release, kDeclickSeconds));
        length = std::max(length, end);
    }
    const size_t frames = static_cast<size_t>(std::ceil(std::min(length, double(kMaxClipSeconds)) * kAudioSampleRate));
    if (frames == 0) return AudioClip::FromSamples(recipe.name, 1, {});

    std::vector<float> mix(frames, 0.0f);
    EventRenderer renderer(mix, recipe.loop);
    uint32_t noise = 0x9E3779B9u;  // fixed seed: the same recipe always gives the same clip
    for (size_t v = 0; v < recipe.voices.size(); ++v)
        for (const Event& e : events[v]) renderer.Render(recipe.voices[v], e, noise);

    // Soft knee above 0.9 instead of hard clipping where voices add up.
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        float x = mix[i] * recipe.volume;
        const float mag = std::abs(x);
        if (mag > 0.9f) x = std::copysign(0.9f + 0.1f * std::tanh((mag - 0.9f) / 0.1f), x);
        samples[i] = static_cast<int16_t>(std::lround(x * 32767.0f));
    }
    return AudioClip::FromSamples(recipe.name, 1, std::move(samples));
}

AudioClip Synthesize(const nlohmann::json& recipe) { return RenderSynth(ParseSynthRecipe(recipe)); }

}  // namespace sw
