/*
 * Renders JSON recipes to clips and measures the samples instead of comparing them with stored
 * sound. A recipe goes through ReadValue, which checks its fields, and then RenderSynth. Loudness
 * is judged by Rms, pitch by ZeroCrossings, and time by sample index at 44100 a second, so half a
 * second is 22050 samples. Faulty recipes must stop with a GameError whose whole text is compared.
 */
#include "engine/audio/Synth.h"
#include "engine/core/ValueReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace sw {
namespace {

using nlohmann::json;

json ReadRecipe(const std::string& name) {
    std::ifstream in(std::string(SW_SOURCE_DIR) + "/tests/engine/audio/recipes/" + name + ".json");
    return json::parse(in);
}

// Scales a 16-bit sample to the range from -1 up to just under 1.
float Sample(const AudioClip& clip, size_t i) { return (*clip.samples)[i] / 32768.0f; }

// Covers from up to but not including to, and gives 0 for an empty range instead of dividing by
// zero. The sum is kept in double because a clip can have hundreds of thousands of samples.
float Rms(const AudioClip& clip, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(Sample(clip, i)) * Sample(clip, i);
    return to > from ? static_cast<float>(std::sqrt(sum / double(to - from))) : 0.0f;
}

// Zero counts as positive, so a stretch of silence adds no crossings and a pass through an exact
// zero is counted once. A plain tone crosses twice per cycle.
int ZeroCrossings(const AudioClip& clip, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += ((*clip.samples)[i - 1] < 0) != ((*clip.samples)[i] < 0);
    return n;
}

AudioClip Synthesize(const json& recipe) { return RenderSynth(ReadValue<SynthRecipe>(recipe)); }

// A steady voice that holds full level from first to last sample, with the given fields laid over
// it. The update is shallow: passing an envelope replaces the default one whole, not just the
// named parts. An empty argument arrives as null, not as an object, and leaves the defaults.
json Voice(json fields) {
    json v = {{"wave", "sine"}, {"frequency", 441}, {"envelope", {{"attack", 0.0}, {"decay", 0.0}, {"sustain", 1.0}, {"release", 0.0}}}};
    if (fields.is_object()) v.update(fields);
    return v;
}

// The sounds the game needs first: right length, audible, soft at both ends, never clipped.
TEST(Synth, GameRecipesHaveExpectedLengthAndAreAudible) {
    struct Case {
        const char* recipe;
        float seconds;
        bool loop;
    };
    for (const Case& c : {Case{"pick", 0.114f, false}, Case{"put", 0.172f, false}, Case{"music", 10.0f, true}}) {
        SCOPED_TRACE(c.recipe);
        const AudioClip clip = Synthesize(ReadRecipe(c.recipe));
        EXPECT_EQ(clip.name, c.recipe);
        EXPECT_EQ(clip.channels, 1);
        EXPECT_NEAR(clip.Length(), c.seconds, 0.001f);
        const size_t n = clip.FrameCount();
        EXPECT_GT(Rms(clip, 0, n), 0.02f);
        int peak = 0;
        for (int16_t s : *clip.samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_LT(peak, 32000);
        // A loop has no ends to soften, since its last sample runs on into its first, so the click
        // check is for the one-shot sounds.
        if (!c.loop) {
            EXPECT_LT(std::abs(Sample(clip, 0)), 0.01f);
            EXPECT_LT(std::abs(Sample(clip, n - 1)), 0.01f);
        }
    }
}

TEST(Synth, ToneHasItsFrequencyAndSlides) {
    const AudioClip steady = Synthesize({{"voices", {Voice({{"duration", 1.0}})}}});
    // 441 Hz for one second crosses zero twice per cycle.
    EXPECT_NEAR(ZeroCrossings(steady, 0, 44100), 882, 4);

    // The pitch climbs an octave in one second. Comparing the first and last quarter avoids tying
    // the test to the shape of the slide; a steady tone would give equal counts and fail the
    // factor of 1.5.
    const AudioClip slide = Synthesize({{"voices", {Voice({{"duration", 1.0}, {"slideTo", 882}})}}});
    const size_t quarter = slide.FrameCount() / 4;
    const int early = ZeroCrossings(slide, 0, quarter);
    const int late = ZeroCrossings(slide, 3 * quarter, 4 * quarter);
    EXPECT_GT(late, early * 3 / 2);
}

TEST(Synth, EveryWaveSoundsAndLowpassRemovesHighs) {
    for (const char* wave : {"sine", "square", "triangle", "saw", "noise"}) {
        SCOPED_TRACE(wave);
        const AudioClip clip = Synthesize({{"voices", {Voice({{"wave", wave}, {"duration", 0.2}})}}});
        EXPECT_GT(Rms(clip, 0, clip.FrameCount()), 0.2f);
    }
    // Mean step between samples against loudness: large for white noise, small once filtered.
    auto roughness = [](const AudioClip& clip) {
        double steps = 0.0;
        for (size_t i = 1; i < clip.FrameCount(); ++i) steps += std::abs(Sample(clip, i) - Sample(clip, i - 1));
        // Dividing by the loudness matters because a filter also makes the noise quieter, which
        // alone would shrink the steps.
        return steps / double(clip.FrameCount()) / Rms(clip, 0, clip.FrameCount());
    };
    const AudioClip white = Synthesize({{"voices", {Voice({{"wave", "noise"}, {"duration", 0.5}})}}});
    const AudioClip low = Synthesize(
        {{"voices", {Voice({{"wave", "noise"}, {"duration", 0.5}, {"filter", {{"type", "lowpass"}, {"cutoff", 500}}}})}}});
    const AudioClip high = Synthesize(
        {{"voices", {Voice({{"wave", "noise"}, {"duration", 0.5}, {"filter", {{"type", "highpass"}, {"cutoff", 8000}}}})}}});
    EXPECT_LT(roughness(low), roughness(white) / 3);
    EXPECT_GT(roughness(high), roughness(white));
}

TEST(Synth, NotesFollowTempoAndLoopTailsWrapToTheStart) {
    // One beat of rest, then a note whose release rings past the end of the sequence.
    json recipe = {{"tempo", 120},
                   {"voices", {{{"wave", "sine"}, {"gate", 1.0},
                                {"envelope", {{"attack", 0.01}, {"decay", 0.0}, {"sustain", 1.0}, {"release", 0.3}}},
                                {"notes", {"-", {{"note", "A4"}, {"beats", 1}}}}}}}};
    const AudioClip once = Synthesize(recipe);
    // At tempo 120 a beat is 0.5 s, so the rest, the note and the 0.3 s release add up to 1.3 s.
    EXPECT_NEAR(once.Length(), 1.3f, 0.001f);
    EXPECT_EQ(Rms(once, 0, 22050), 0.0f);  // the rest
    // The note fills the second half second: 440 Hz * 0.5 s is 220 cycles, or 440 crossings.
    EXPECT_NEAR(ZeroCrossings(once, 22050, 44100), 440, 4);

    recipe["loop"] = true;
    const AudioClip loop = Synthesize(recipe);
    // A looped clip keeps to its two beats. The 0.3 s release, 13230 samples, is mixed into the
    // start instead, so the rest is no longer silent at first but is again by sample 15000.
    EXPECT_NEAR(loop.Length(), 1.0f, 0.001f);
    EXPECT_GT(Rms(loop, 0, 2205), 0.1f);     // the tail, wrapped into the rest
    EXPECT_EQ(Rms(loop, 15000, 22050), 0.0f);  // after the tail has faded
}

TEST(Synth, NoteNames) {
    // Pitches are counted in equal semitones from A4: C5 is 3 above, 440 * 2^(3/12) = 523.25, and
    // A0 is 48 below, 440 / 16 = 27.5.
    EXPECT_FLOAT_EQ(NoteFrequency("A4"), 440.0f);
    EXPECT_NEAR(NoteFrequency("C5"), 523.25f, 0.01f);
    EXPECT_NEAR(NoteFrequency("C#4"), 277.18f, 0.01f);
    EXPECT_NEAR(NoteFrequency("Bb3"), 233.08f, 0.01f);
    EXPECT_NEAR(NoteFrequency("A0"), 27.5f, 0.01f);
    // A name needs a capital letter from A to G, then an octave of one digit. The exception here
    // is std::invalid_argument, while a bad note inside a recipe surfaces as a GameError with its
    // path, as in the table of the next test.
    for (const char* bad : {"", "H4", "A", "a4", "A#", "A44", "C-1"}) EXPECT_THROW(NoteFrequency(bad), std::invalid_argument) << bad;
}

TEST(Synth, BadRecipesNameTheJsonPath) {
    const json tone = Voice({});
    struct Case {
        json recipe;
        const char* message;
    };
    // Each recipe has one fault, with the rest valid, so the message can be compared whole. A
    // fault in the recipe itself has no path before it; others lead with one such as
    // voices[1].wave, counting from 0. In the last case tempo 1 makes a beat 60 s, so 2 notes of
    // 64 beats come to 7680 s, over the limit of 300.
    const Case cases[] = {
        {json::array(), "expected an object, found an array of 0"},
        {json::object(), R"(expected a "voices", found nothing)"},
        {{{"voices", json::array()}}, "voices: expected a list of voices, found an empty one"},
        {{{"voices", {tone}}, {"volumes", 1}}, R"(volumes: expected a field of sound recipe, found unknown field "volumes")"},
        {{{"voices", {tone}}, {"volume", "loud"}}, R"(volume: expected a number, found the string "loud")"},
        {{{"voices", {tone}}, {"loop", 1}}, "loop: expected a bool, found the int 1"},
        {{{"voices", {tone, Voice({{"wave", "sin"}})}}}, R"(voices[1].wave: expected one of sine, square, triangle, saw, noise, found "sin")"},
        {{{"voices", {json{{"frequency", 440}}}}}, R"(voices[0]: expected a "wave", found nothing)"},
        {{{"voices", {Voice({{"frequncy", 440}})}}}, R"(voices[0].frequncy: expected a field of voice, found unknown field "frequncy")"},
        {{{"voices", {Voice({{"frequency", 0}})}}}, "voices[0].frequency: expected a number above 0 and at most 20000, found 0"},
        {{{"voices", {Voice({{"envelope", {{"sustain", 2}}}})}}}, "voices[0].envelope.sustain: expected a number from 0 to 1, found 2"},
        {{{"voices", {Voice({{"filter", {{"type", "lowpass"}}}})}}}, R"(voices[0].filter: expected a "cutoff", found nothing)"},
        {{{"voices", {Voice({{"filter", {{"type", "bandpass"}, {"cutoff", 100}}}})}}},
         R"(voices[0].filter.type: expected one of lowpass, highpass, found "bandpass")"},
        {{{"voices", {Voice({{"notes", {"C5", "E5", "H5"}}})}}}, R"(voices[0].notes[2]: expected a note such as "C5", "F#4" or "-", found "H5")"},
        {{{"voices", {Voice({{"notes", {"C5:0"}}})}}},
         R"(voices[0].notes[0]: expected a length in beats above 0 and at most 64 after ':', found "C5:0")"},
        {{{"voices", {Voice({{"notes", {"C5:x"}}})}}},
         R"(voices[0].notes[0]: expected a length in beats above 0 and at most 64 after ':', found "C5:x")"},
        {{{"voices", {Voice({{"notes", {json{{"note", "C5"}, {"beats", -1}}}}})}}},
         "voices[0].notes[0].beats: expected a number above 0 and at most 64, found -1"},
        {{{"voices", {Voice({{"notes", {json{{"beats", 1}}}}})}}}, R"(voices[0].notes[0]: expected a "note", found nothing)"},
        {{{"voices", {Voice({{"notes", json::array()}})}}}, "voices[0].notes: expected a list of notes, found an empty one"},
        {{{"tempo", 1}, {"voices", {Voice({{"notes", {"C5:64", "C5:64"}}})}}}, "expected at most 300 s of sound, found a recipe of 7680 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe.dump());
        try {
            Synthesize(c.recipe);
            // Reached when a faulty recipe renders after all. The failure does not end the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace sw
