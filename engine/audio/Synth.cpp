/*
 * Turns sound recipes into 16-bit clips and reads them from JSON. EventsOf lays a voice out as
 * timed events, either one held tone or one event per sounding note. RenderSynth sizes the buffer
 * from those events, then EventRenderer adds them all into one float mix. Scaling, soft limiting
 * and conversion to integers come last, so voices may add up past 1.0 on the way. The Describe
 * functions set the ranges the renderer relies on, such as frequencies above 0 and a tempo of at
 * least 1.
 */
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

// Bounds a single duration or start, the length of a whole recipe as it is read, and the buffer
// size in RenderSynth.
constexpr float kMaxClipSeconds = 300.0f;
constexpr float kMaxFrequency = 20000.0f;
// Shortest ramp at a sound's start and end, so no envelope can click.
constexpr float kDeclickSeconds = 0.002f;

// %g drops trailing zeros, so 300.0 prints as "300" in messages where std::to_string would give
// "300.000000".
std::string FormatNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A note's text: a name or "-" for a rest, and a length in beats after a colon.
void ReadNoteText(const std::string& text, SynthNote& note, ReadContext& ctx) {
    // Starting from a fresh note means that a failed read leaves a rest of one beat, not parts of
    // an older value.
    note = SynthNote{};
    std::string name = text;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        name = text.substr(0, colon);
        const std::string beats = text.substr(colon + 1);
        char* end = nullptr;
        const double b = std::strtod(beats.c_str(), &end);
        // *end catches trailing text such as "1x". The range test is written as a negation so that
        // NaN, which strtod accepts and which fails every comparison, is refused too.
        if (beats.empty() || *end != '\0' || !(b > 0.0 && b <= 64.0))
            return ctx.Error("expected a length in beats above 0 and at most 64 after ':', found \"" + text + "\"");
        note.beats = static_cast<float>(b);
    }
    // A rest keeps frequency 0, which EventsOf takes as "advance time, make no event".
    if (name == "-") return;
    try {
        note.frequency = NoteFrequency(name);
    } catch (const std::invalid_argument&) {
        ctx.Error("expected a note such as \"C5\", \"F#4\" or \"-\", found \"" + text + "\"");
    }
}

// The object form of a note.
struct NoteObject {
    std::string note;
    float beats = 1.0f;
    static void Describe(Schema<NoteObject>& s) {
        s.Named("note").Field("note", &NoteObject::note).Required().Field("beats", &NoteObject::beats).Above(0).Max(64);
    }
};

// A voice's filter, {"type": "lowpass", "cutoff": 2000}.
struct FilterObject {
    // A filter given with only a cutoff is a lowpass. SynthFilter::None has no name in JSON, so a
    // voice read from content gets it by leaving the filter out.
    SynthFilter type = SynthFilter::Lowpass;
    float cutoff = 0.0f;
    static void Describe(Schema<FilterObject>& s) {
        s.Named("filter")
            .Field("type", &FilterObject::type)
            .Field("cutoff", &FilterObject::cutoff).Required().Above(0).Max(kMaxFrequency);
    }
};

// One sounding event: a held tone or a single note.
struct Event {
    // Times are in seconds from the start of the clip, frequencies in Hz. A `to` of 0 means the
    // pitch stays at `from`.
    double start;
    double hold;
    float from;
    float to;
};

// ADSR level at time t after the start of a sound held for `hold` seconds.
float EnvelopeLevel(const SynthEnvelope& env, float hold, float t) {
    // The level rises linearly, falls along a squared curve to sustain, then fades along a squared
    // curve to 0. With sustain 0.5, halfway through the decay x is 0.5 and the level is 0.5 + 0.5
    // * 0.25 = 0.625.
    const float attack = std::max(env.attack, kDeclickSeconds);
    const float release = std::max(env.release, kDeclickSeconds);
    auto held = [&](float u) {
        if (u < attack) return u / attack;
        // With a decay of 0 this branch is never entered, so the division below cannot be by zero.
        if (u < attack + env.decay) {
            const float x = 1.0f - (u - attack) / env.decay;
            return env.sustain + (1.0f - env.sustain) * x * x;
        }
        return env.sustain;
    };
    if (t < hold) return held(t);
    const float x = (t - hold) / release;
    if (x >= 1.0f) return 0.0f;
    // The release starts from the level reached at `hold`, not from sustain. A sound let go
    // halfway through its attack fades from 0.5, without a jump.
    return held(hold) * (1.0f - x) * (1.0f - x);
}

// Band-limited step correction for the square and saw edges.
double PolyBlep(double phase, double dt) {
    // Non-zero only within one sample step of the wrap at phase 0, so phase must lie in [0, 1). It
    // goes from -1 to 0 just after the edge and from 0 to 1 just before it. A square wave at phase
    // 0 thus becomes 1 + (-1) = 0, the middle of its jump.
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

// Adds events into a buffer it does not own, which must outlive it. With wrap set, the buffer must
// not be empty, because positions are taken modulo its size.
class EventRenderer {
public:
    EventRenderer(std::vector<float>& out, bool wrap) : out_(out), wrap_(wrap) {}

    void Render(const SynthVoice& voice, const Event& e, uint32_t& noise) {
        const float release = std::max(voice.envelope.release, kDeclickSeconds);
        const double total = e.hold + release;
        const size_t first = static_cast<size_t>(std::llround(e.start * kAudioSampleRate));
        const size_t count = static_cast<size_t>(std::ceil(total * kAudioSampleRate));
        // One-pole smoothing factor: the higher the cutoff, the closer it is to 1 and the faster
        // the filter follows its input.
        const double lowpassCoef =
            voice.filter == SynthFilter::None ? 1.0
                                              : 1.0 - std::exp(-2.0 * std::numbers::pi * voice.cutoff / kAudioSampleRate);
        // Oscillator and filter start afresh for each event; only the noise state carries over
        // between events.
        double phase = 0.0, lowpass = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kAudioSampleRate;
            double freq = e.from;
            // The slide is exponential, so equal times cover equal musical intervals. From 660 to
            // 990 Hz the halfway point is 660 * sqrt(1.5), about 808 Hz. It spans hold and release
            // together, and needs `from` above 0.
            if (e.to > 0.0f) freq = e.from * std::pow(static_cast<double>(e.to) / e.from, std::min(t / total, 1.0));
            const double dt = freq / kAudioSampleRate;
            double s = 0.0;
            switch (voice.wave) {
                case SynthWave::Sine: s = std::sin(2.0 * std::numbers::pi * phase); break;
                case SynthWave::Square:
                    // The square jumps twice per cycle, so the second correction is the first one
                    // shifted by half a cycle and subtracted for the falling edge.
                    s = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, dt) - PolyBlep(std::fmod(phase + 0.5, 1.0), dt);
                    break;
                // The triangle has corners but no jumps, so it takes no step correction.
                case SynthWave::Triangle: s = 4.0 * std::abs(phase - 0.5) - 1.0; break;
                case SynthWave::Saw: s = 2.0 * phase - 1.0 - PolyBlep(phase, dt); break;
                case SynthWave::Noise:
                    // An xorshift generator: a state of 0 would stay 0 for good, so the seed must
                    // not be 0. The division maps the 32-bit range onto -1 up to just below 1.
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
                // The highpass is what remains of the input once the lowpass part is taken away.
                s = voice.filter == SynthFilter::Lowpass ? lowpass : s - lowpass;
            }
            const float level = EnvelopeLevel(voice.envelope, static_cast<float>(e.hold), static_cast<float>(t));
            size_t at = first + i;
            // Modulo lets a tail longer than the whole clip go round more than once. Without
            // wrapping, the first position past the end stops the event, since all later ones lie
            // beyond it too.
            if (wrap_) at %= out_.size();
            if (at >= out_.size()) break;
            out_[at] += static_cast<float>(s) * level * voice.volume;
        }
    }

private:
    std::vector<float>& out_;
    bool wrap_;
};

// Also gives the end of the sequence. For a held sound that includes the release; for notes it is
// the end of the last beat, rests included, so that a loop keeps its tempo.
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
        // At tempo 120 a beat is 0.5 s, so a note of 2 beats with gate 0.9 is held for 0.9 s while
        // the next one starts after 1.0 s.
        if (n.frequency > 0.0f) events.push_back({at, n.beats * beat * voice.gate, n.frequency, 0.0f});
        at += n.beats * beat;
    }
    *sequenceEnd = at;
    return events;
}

}  // namespace

// Counts semitones from A4, number 69. C5 gives (5 + 1) * 12 + 0 = 72, three above, so 440 *
// 2^(3/12) is about 523.25 Hz. An accidental may cross the octave: "Cb4" gives 59, the same as
// "B3".
float NoteFrequency(const std::string& name) {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) throw std::invalid_argument(name);
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') throw std::invalid_argument(name);
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') ++semitone, ++i;
    else if (name[i] == 'b') --semitone, ++i;
    // Exactly one digit must remain, so "C#", "C10" and "C-1" are all refused.
    if (i >= name.size() || name.size() - i > 1 || name[i] < '0' || name[i] > '9') throw std::invalid_argument(name);
    const int octave = name[i] - '0';
    const int midi = (octave + 1) * 12 + semitone;
    return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

namespace {
// Seconds of sound a recipe makes, release tails included.
double RecipeLength(const SynthRecipe& recipe) {
    // Counts release tails even for looping recipes, so a loop can measure longer here than the
    // clip RenderSynth makes of it.
    double length = 0.0;
    for (const SynthVoice& v : recipe.voices) {
        double end = 0.0;
        for (const Event& e : EventsOf(v, recipe.tempo, &end))
            end = std::max(end, e.start + e.hold + std::max(v.envelope.release, kDeclickSeconds));
        length = std::max(length, end);
    }
    return length;
}

}  // namespace

void FieldTraits<SynthNote>::Read(const nlohmann::json& j, SynthNote& v, ReadContext& ctx) {
    if (j.is_string()) return ReadNoteText(j.get<std::string>(), v, ctx);
    NoteObject o;
    const size_t before = ctx.ErrorCount();
    ReadRecordJson(RecordSchemaHolder<NoteObject>::Get(), j, &o, ctx);
    // Stops before the text is parsed, so a bad object is not reported a second time for its
    // missing or wrong note.
    if (ctx.ErrorCount() != before) return;
    ScopedPath p(ctx, "note");
    ReadNoteText(o.note, v, ctx);
    v.beats = o.beats;
}

void SynthEnvelope::Describe(Schema<SynthEnvelope>& s) {
    s.Named("envelope")
        .Field("attack", &SynthEnvelope::attack).Range(0, 10)
        .Field("decay", &SynthEnvelope::decay).Range(0, 10)
        .Field("sustain", &SynthEnvelope::sustain).Range(0, 1)
        .Field("release", &SynthEnvelope::release).Range(0, 10);
}

void SynthVoice::Describe(Schema<SynthVoice>& s) {
    s.Named("voice")
        .Field("wave", &SynthVoice::wave).Required()
        .Field("frequency", &SynthVoice::frequency).Above(0).Max(kMaxFrequency)
        .Field("slideTo", &SynthVoice::slideTo).Above(0).Max(kMaxFrequency)
        .Field("duration", &SynthVoice::duration).Range(0, kMaxClipSeconds)
        .Field("start", &SynthVoice::start).Range(0, kMaxClipSeconds)
        .Field("volume", &SynthVoice::volume).Range(0, 1)
        .Field("envelope", &SynthVoice::envelope)
        .Custom("filter", [](const nlohmann::json& j, SynthVoice& v, ReadContext& ctx) {
            // Read into a temporary so that a filter with errors leaves the voice unfiltered
            // instead of half set.
            FilterObject f;
            const size_t before = ctx.ErrorCount();
            ReadRecordJson(RecordSchemaHolder<FilterObject>::Get(), j, &f, ctx);
            if (ctx.ErrorCount() != before) return;
            v.filter = f.type;
            v.cutoff = f.cutoff;
        })
        .Field("gate", &SynthVoice::gate).Above(0).Max(1)
        .Field("notes", &SynthVoice::notes)
        .AfterRead([](SynthVoice& v, const nlohmann::json& j, ReadContext& ctx) {
            // Leaving out "notes" is how a held sound is written; only a list that is present but
            // empty is refused.
            if (!j.contains("notes") || !v.notes.empty()) return;
            ScopedPath p(ctx, "notes");
            ctx.Error("expected a list of notes, found an empty one");
        });
}

void SynthRecipe::Describe(Schema<SynthRecipe>& s) {
    s.Named("sound recipe")
        .Field("name", &SynthRecipe::name)
        .Field("volume", &SynthRecipe::volume).Range(0, 1)
        .Field("tempo", &SynthRecipe::tempo).Range(1, 1000)
        .Field("loop", &SynthRecipe::loop)
        .Field("voices", &SynthRecipe::voices).Required()
        .AfterRead([](SynthRecipe& r, const nlohmann::json&, ReadContext& ctx) {
            if (r.voices.empty()) {
                ScopedPath p(ctx, "voices");
                return ctx.Error("expected a list of voices, found an empty one");
            }
            // Start and duration may each be valid and still add up to too much, so the whole
            // recipe is measured as well.
            const double length = RecipeLength(r);
            if (length > kMaxClipSeconds)
                ctx.Error("expected at most " + FormatNumber(kMaxClipSeconds) + " s of sound, found a recipe of " +
                          FormatNumber(length) + " s");
        });
}

AudioClip RenderSynth(const SynthRecipe& recipe) {
    // A loop is exactly as long as its longest sequence; release tails wrap to its start.
    double length = 0.0;
    std::vector<std::vector<Event>> events;
    for (const SynthVoice& v : recipe.voices) {
        double sequenceEnd = 0.0;
        events.push_back(EventsOf(v, recipe.tempo, &sequenceEnd));
        double end = sequenceEnd;
        // Note voices in a loop end at their last beat, and their tails wrap round. In other cases
        // the clip is extended to hold the longest tail.
        if (!recipe.loop || v.notes.empty())
            for (const Event& e : events.back())
                end = std::max(end, e.start + e.hold + std::max(v.envelope.release, kDeclickSeconds));
        length = std::max(length, end);
    }
    const size_t frames = static_cast<size_t>(std::ceil(std::min(length, double(kMaxClipSeconds)) * kAudioSampleRate));
    // Also keeps the wrapping renderer from taking a position modulo 0.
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
        // A peak of 1.0 becomes 0.9 + 0.1 * tanh(1), about 0.976. The curve levels off at 1.0, so
        // the scaled value fits 16 bits.
        if (mag > 0.9f) x = std::copysign(0.9f + 0.1f * std::tanh((mag - 0.9f) / 0.1f), x);
        samples[i] = static_cast<int16_t>(std::lround(x * 32767.0f));
    }
    return AudioClip::FromSamples(recipe.name, 1, std::move(samples));
}

}  // namespace sw
