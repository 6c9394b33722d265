#pragma once
// Sounds made at load from a short recipe in content: tone and noise voices shaped by an
// envelope, either held once (effects) or stepping through a note sequence (music).
//
// {
//   "name": "pick", "volume": 0.6,          whole-clip gain, 0..1
//   "tempo": 100,                            beats per minute, for voices with notes
//   "loop": true,                            tails wrap to the start so the clip loops cleanly
//   "voices": [
//     { "wave": "sine",                      sine | square | triangle | saw | noise
//       "frequency": 660, "slideTo": 990,    Hz; the slide glides over the held time
//       "duration": 0.08,                    seconds held before release (default attack + decay)
//       "start": 0.0, "volume": 1.0,
//       "envelope": { "attack": 0.005, "decay": 0.06, "sustain": 0.0, "release": 0.05 },
//       "filter": { "type": "lowpass", "cutoff": 2000 },   lowpass | highpass, one pole
//       "gate": 0.9,                         part of each note's beats that is held
//       "notes": [ "C5", "E5:0.5", "-:1", { "note": "G5", "beats": 2 } ] }
//   ]
// }
// A note is a name with an optional sharp or flat and an octave ("C#4", "Bb3", A4 = 440 Hz)
// and a length in beats after a colon (default 1); "-" is a rest.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/TypeRegistry.h"

namespace sw {

enum class SynthWave { Sine, Square, Triangle, Saw, Noise };
enum class SynthFilter { None, Lowpass, Highpass };

struct SynthEnvelope {
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.0f;  // level while held, 0..1
    float release = 0.05f;
    static void Describe(Schema<SynthEnvelope>& s);
};

struct SynthNote {
    float frequency = 0.0f;  // 0 for a rest
    float beats = 1.0f;
};

// "C5", "E5:0.5", "-:1" or {"note": "G5", "beats": 2}.
template <>
struct FieldTraits<SynthNote> {
    static void Read(const nlohmann::json& j, SynthNote& v, ReadContext& ctx);
    static void Copy(const SynthNote& a, SynthNote& b, const CloneMap&) { b = a; }
};

struct SynthVoice {
    SynthWave wave = SynthWave::Sine;
    float frequency = 440.0f;
    float slideTo = 0.0f;  // 0: no slide
    float duration = -1.0f;  // < 0: attack + decay
    float start = 0.0f;
    float volume = 1.0f;
    SynthEnvelope envelope;
    SynthFilter filter = SynthFilter::None;
    float cutoff = 0.0f;
    float gate = 0.9f;
    std::vector<SynthNote> notes;  // empty: one held sound
    static void Describe(Schema<SynthVoice>& s);
};

struct SynthRecipe {
    std::string name;
    float volume = 1.0f;
    float tempo = 120.0f;
    bool loop = false;
    std::vector<SynthVoice> voices;
    // Read through the field schema; a recipe longer than the clip limit is refused.
    static void Describe(Schema<SynthRecipe>& s);
};

// Frequency of a note name such as "A4" or "C#5"; throws std::invalid_argument when unknown.
float NoteFrequency(const std::string& name);
AudioClip RenderSynth(const SynthRecipe& recipe);

}  // namespace sw

SW_ENUM_NAMES(sw::SynthWave, {"sine", sw::SynthWave::Sine}, {"square", sw::SynthWave::Square},
              {"triangle", sw::SynthWave::Triangle}, {"saw", sw::SynthWave::Saw}, {"noise", sw::SynthWave::Noise})
SW_ENUM_NAMES(sw::SynthFilter, {"lowpass", sw::SynthFilter::Lowpass}, {"highpass", sw::SynthFilter::Highpass})
