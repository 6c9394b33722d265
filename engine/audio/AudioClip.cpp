/*
 * Builds in-memory clips from raw samples or from a WAV file. LoadWav lets SDL read the file,
 * converts the bytes in a scratch buffer, copies whole frames into a sample vector and hands that
 * to FromSamples, which wraps it for sharing. A failed load or conversion logs a warning and
 * returns an empty clip.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"

namespace sw {

AudioClip AudioClip::FromSamples(std::string name, int channels, std::vector<int16_t> samples) {
    AudioClip clip;
    clip.name = std::move(name);
    // Any count other than 2 becomes mono, so FrameCount never divides by zero for a clip made
    // here.
    clip.channels = channels == 2 ? 2 : 1;
    clip.samples = std::make_shared<const std::vector<int16_t>>(std::move(samples));
    return clip;
}

AudioClip LoadWav(const std::string& path) {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
        Log::Warning("audio: cannot load WAV '" + path + "': " + SDL_GetError());
        return {};
    }
    const Uint8 outChannels = spec.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, outChannels,
                          kAudioSampleRate) < 0) {
        Log::Warning("audio: cannot convert WAV '" + path + "': " + SDL_GetError());
        SDL_FreeWAV(data);
        return {};
    }
    // SDL converts in place in a buffer len_mult times the input size.
    std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        Log::Warning("audio: cannot convert WAV '" + path + "': " + SDL_GetError());
        return {};
    }
    // SDL fills in len_cvt only when it converts; otherwise the file's own length is the size.
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
    const size_t frameBytes = sizeof(int16_t) * outChannels;
    // The division drops a trailing partial frame: 4098 bytes of stereo hold 1024 frames of 4
    // bytes, giving 2048 samples.
    std::vector<int16_t> samples((bytes / frameBytes) * outChannels);
    std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(int16_t));
    return AudioClip::FromSamples(std::filesystem::path(path).stem().string(), outChannels, std::move(samples));
}

}  // namespace sw
