// sleighworks-compose OUT.wav: writes the yard's music, composed and rendered by the
// game's own synthesizer. The build runs it, so the content holds a track several
// minutes long that the mixer streams from disk instead of keeping it in memory.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/Synth.h"

namespace {

using sw::SynthNote;
using sw::SynthVoice;
using sw::SynthWave;

constexpr float kTempo = 104.0f;
constexpr int kBeatsPerBar = 4;

// Chords as semitones above C4 of their root, with a minor flag.
struct Chord {
    int root;
    bool minor;
};
constexpr Chord I{0, false}, ii{2, true}, iii{4, true}, IV{5, false}, V{7, false}, vi{9, true};

float Freq(int semitonesFromC4) { return 261.6256f * std::pow(2.0f, static_cast<float>(semitonesFromC4) / 12.0f); }

// A small deterministic generator, so every build writes the same track.
struct Dice {
    uint32_t state;
    int Next(int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    }
};

// Scale steps of C major around C5, for the tune.
constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
int ScaleNote(int degree) {
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    return 12 + octave * 12 + kMajor[((degree % 7) + 7) % 7];
}

struct Section {
    std::vector<Chord> chords;  // one per bar
    int seed;
    int lift;        // scale degrees the tune is raised by
    bool tune;       // the lead plays
    bool drums;      // the shaker plays
    bool bells;      // the bell arpeggio plays
};

struct Voices {
    SynthVoice lead, bass, padLow, padMid, padHigh, bell, shaker;
};

SynthVoice Voice(SynthWave wave, float volume, sw::SynthEnvelope env, float gate, float cutoff = 0.0f) {
    SynthVoice v;
    v.wave = wave;
    v.volume = volume;
    v.envelope = env;
    v.gate = gate;
    if (cutoff > 0.0f) {
        v.filter = sw::SynthFilter::Lowpass;
        v.cutoff = cutoff;
    }
    return v;
}

void Add(SynthVoice& v, float freq, float beats) { v.notes.push_back({freq, beats}); }

void Write(const Section& s, Voices& out) {
    Dice dice{static_cast<uint32_t>(s.seed)};
    // A two-bar motif, repeated over each pair of bars with its end varied.
    const float rhythms[][4] = {{1, 1, 1, 1}, {1.5f, 0.5f, 1, 1}, {1, 0.5f, 0.5f, 2}, {2, 1, 0.5f, 0.5f}};
    int degree = 2 + s.lift;
    for (size_t bar = 0; bar < s.chords.size(); ++bar) {
        const Chord c = s.chords[bar];
        const int third = c.minor ? 3 : 4;
        // Bass: root and fifth, a walk up to the next bar on every fourth bar.
        Add(out.bass, Freq(c.root - 24), 2);
        Add(out.bass, Freq(c.root - 17), 1);
        Add(out.bass, Freq(c.root - (bar % 4 == 3 ? 22 : 24)), 1);
        // Pad: the chord held for the bar.
        Add(out.padLow, Freq(c.root - 12), kBeatsPerBar);
        Add(out.padMid, Freq(c.root - 12 + third), kBeatsPerBar);
        Add(out.padHigh, Freq(c.root - 5), kBeatsPerBar);
        // Bells: the chord broken in eighths, an octave up.
        const int arp[] = {0, 7, third + 12, 12, 7, third, 12, 7};
        for (int a : arp)
            if (s.bells)
                Add(out.bell, Freq(c.root + 12 + a), 0.5f);
            else
                Add(out.bell, 0.0f, 0.5f);
        // Shaker: eighths with an accent pattern the envelope shapes.
        for (int e = 0; e < 8; ++e) Add(out.shaker, s.drums ? 8000.0f : 0.0f, 0.5f);
        // Tune: steps that lean to chord tones, resting at the end of each phrase.
        const float* rhythm = rhythms[(bar % 2 == 0) ? 0 + dice.Next(2) : 2 + dice.Next(2)];
        for (int n = 0; n < 4; ++n) {
            const bool phraseEnd = bar % 4 == 3 && n == 3;
            if (!s.tune || phraseEnd) {
                Add(out.lead, 0.0f, rhythm[n]);
                continue;
            }
            const int step = dice.Next(5) - 2;  // -2..2 scale steps
            degree = std::clamp(degree + step, s.lift - 2, s.lift + 7);
            int note = ScaleNote(degree);
            // On the first beat of a bar, land on the nearest tone of the chord.
            if (n == 0) {
                const int tones[] = {c.root, c.root + third, c.root + 7};
                int best = note, bestGap = 99;
                for (int t : tones)
                    for (int o = -12; o <= 24; o += 12)
                        if (std::abs(t + o - note) < bestGap) bestGap = std::abs(t + o - note), best = t + o;
                note = best;
            }
            Add(out.lead, Freq(note), rhythm[n]);
        }
    }
}

std::vector<Section> Form() {
    const std::vector<Chord> a = {I, V, vi, IV, I, V, IV, V};
    const std::vector<Chord> b = {ii, V, I, vi, ii, V, iii, vi};
    const std::vector<Chord> bridge = {vi, IV, I, V, vi, IV, ii, V};
    std::vector<Section> form = {{{I, IV, I, V}, 1, 0, false, false, true}};
    // Two passes through the song, the second with the tune raised and fuller drums,
    // then a quiet pass and an ending: about six minutes.
    for (int pass = 0; pass < 3; ++pass) {
        const int lift = pass == 1 ? 2 : 0;
        const bool drums = pass != 2;
        form.push_back({a, 10 + pass, lift, true, drums, pass != 0});
        form.push_back({a, 20 + pass, lift, true, drums, true});
        form.push_back({b, 30 + pass, lift + 1, true, drums, true});
        form.push_back({bridge, 40 + pass, lift, pass != 2, false, true});
        form.push_back({b, 50 + pass, lift + 1, true, drums, true});
        form.push_back({a, 60 + pass, lift, true, drums, true});
    }
    form.push_back({{IV, V, I, I}, 99, 0, false, false, true});
    return form;
}

bool WriteWav(const std::string& path, const sw::AudioClip& clip) {
    const std::vector<int16_t>& pcm = *clip.samples;
    const uint32_t rate = sw::kAudioSampleRate, channels = static_cast<uint32_t>(clip.channels);
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
    const std::string tmp = path + ".part";
    std::ofstream f(tmp, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(rate);
    u32(rate * channels * 2);
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    f.close();
    if (!f) return false;
    // Renamed into place, so a build running alongside never reads half a file.
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sleighworks-compose OUT.wav\n");
        return 2;
    }
    Voices v{Voice(SynthWave::Triangle, 0.55f, {0.01f, 0.25f, 0.4f, 0.2f}, 0.85f, 3000),
             Voice(SynthWave::Sine, 0.7f, {0.01f, 0.3f, 0.6f, 0.15f}, 0.8f),
             Voice(SynthWave::Sine, 0.16f, {0.4f, 0.5f, 0.8f, 0.6f}, 1.0f),
             Voice(SynthWave::Triangle, 0.12f, {0.4f, 0.5f, 0.8f, 0.6f}, 1.0f, 1500),
             Voice(SynthWave::Sine, 0.14f, {0.4f, 0.5f, 0.8f, 0.6f}, 1.0f),
             Voice(SynthWave::Sine, 0.16f, {0.002f, 0.35f, 0.0f, 0.2f}, 0.9f),
             Voice(SynthWave::Noise, 0.05f, {0.001f, 0.05f, 0.0f, 0.02f}, 0.3f)};
    v.shaker.filter = sw::SynthFilter::Highpass;
    v.shaker.cutoff = 6000;
    // Each section is rendered on its own (the synthesizer caps one clip at minutes) and
    // the pieces are joined.
    std::vector<int16_t> pcm;
    for (const Section& s : Form()) {
        Voices part = v;
        Write(s, part);
        sw::SynthRecipe r;
        r.name = "yard_theme";
        r.volume = 0.8f;
        r.tempo = kTempo;
        r.voices = {part.lead, part.bass, part.padLow, part.padMid, part.padHigh, part.bell, part.shaker};
        const sw::AudioClip piece = sw::RenderSynth(r);
        // Every voice spans the same bars; the clip is cut to them so sections join on the beat.
        const size_t frames = static_cast<size_t>(s.chords.size() * kBeatsPerBar * 60.0f / kTempo * sw::kAudioSampleRate);
        const std::vector<int16_t>& p = *piece.samples;
        pcm.insert(pcm.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(std::min(frames, p.size())));
        pcm.resize(pcm.size() + (frames > p.size() ? frames - p.size() : 0), 0);
    }
    const sw::AudioClip track = sw::AudioClip::FromSamples("yard_theme", 1, std::move(pcm));
    std::filesystem::create_directories(std::filesystem::path(argv[1]).parent_path());
    if (!WriteWav(argv[1], track)) {
        std::fprintf(stderr, "sleighworks-compose: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("sleighworks-compose: %s, %.0f s\n", argv[1], track.Length());
    return 0;
}
