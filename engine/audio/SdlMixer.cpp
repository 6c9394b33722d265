#include "engine/audio/SdlMixer.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"

namespace sw {

namespace {
constexpr int kMusicChannel = 0;
constexpr int kOneShotGroup = 1;
constexpr int kFree = INT_MIN;  // marks a source channel no source holds

// Effects and music are mixed below full scale, so a few sounds at once add up to a
// loud mix that does not clip.
constexpr float kEffectsGain = 0.75f;
constexpr float kMusicGain = 0.8f;

int MixVolume(float volume, float gain = 1.0f) {
    return static_cast<int>(ClampVolume(volume) * gain * MIX_MAX_VOLUME + 0.5f);
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// ALSA's library prints its own errors to stderr (nine lines on a machine with no sound
// card) before the mixer's one clear warning. SDL loads the library at run time when it
// picks its ALSA driver, so its error handler is reached the same way, without linking
// it: silenced, only the warning below is said.
extern "C" void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;  // SDL uses another driver: nothing of ALSA prints
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&SilentAlsaError);
    dlclose(alsa);  // only the reference taken here: SDL keeps the library loaded
}
#else
void SilenceAlsa() {}
#endif
}  // namespace

SdlMixer::SdlMixer(int sourceChannels, int oneShotChannels) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: no audio device (") + SDL_GetError() + "), playing silently");
        return;
    }
    SilenceAlsa();  // the device is opened next
    if (Mix_OpenAudio(kAudioSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning(std::string("audio: cannot open the audio device (") + Mix_GetError() + "), playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    Mix_QuerySpec(&deviceRate_, &deviceFormat_, &deviceChannels_);
    sourceChannels = std::max(sourceChannels, 0);
    oneShotChannels = std::max(oneShotChannels, 1);
    const int reserved = 1 + sourceChannels;
    Mix_AllocateChannels(reserved + oneShotChannels);
    Mix_ReserveChannels(reserved);
    firstOneShot_ = reserved;
    lastOneShot_ = reserved + oneShotChannels - 1;
    Mix_GroupChannels(firstOneShot_, lastOneShot_, kOneShotGroup);
    channelSource_.assign(static_cast<size_t>(sourceChannels), kFree);
    voices_.assign(static_cast<size_t>(oneShotChannels), Voice{});
    if (deviceFormat_ == AUDIO_S16SYS) Mix_SetPostMix(&SdlMixer::PostMix, this);
}

void SdlMixer::PostMix(void* self, uint8_t* stream, int bytes) {
    static_cast<SdlMixer*>(self)->limiter_.Process(reinterpret_cast<short*>(stream), bytes / 2);
}

SdlMixer::~SdlMixer() {
    if (!open_) return;
    Mix_SetPostMix(nullptr, nullptr);
    StopMusic();
    Mix_HaltChannel(-1);
    for (auto& [key, c] : converted_) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixer::ChunkFor(const AudioClip& clip) {
    if (!open_ || clip.Empty()) return nullptr;
    // Keyed by the address of the shared samples, so copies of a clip find the same chunk and are
    // converted once.
    auto it = converted_.find(clip.samples.get());
    if (it != converted_.end()) return it->second.chunk;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels), kAudioSampleRate, deviceFormat_,
                          static_cast<Uint8>(deviceChannels_), deviceRate_) < 0) {
        Log::Warning("audio: cannot convert clip '" + clip.name + "': " + SDL_GetError());
        return nullptr;
    }
    Converted c;
    // Holding the samples keeps their address from being reused by a different clip, which would
    // otherwise be handed this chunk. It also means that converted clips stay in memory until the
    // mixer is destroyed.
    c.source = clip.samples;
    const size_t bytes = clip.samples->size() * sizeof(int16_t);
    // SDL converts in place and may need more room than the input takes up; len_mult is that
    // factor.
    c.data.resize(bytes * static_cast<size_t>(cvt.len_mult));
    std::memcpy(c.data.data(), clip.samples->data(), bytes);
    Uint32 length = static_cast<Uint32>(bytes);
    if (cvt.needed) {
        cvt.buf = c.data.data();
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) < 0) {
            Log::Warning("audio: cannot convert clip '" + clip.name + "': " + SDL_GetError());
            return nullptr;
        }
        length = static_cast<Uint32>(cvt.len_cvt);
    }
    // The chunk points into c.data, which the map entry owns until the mixer closes.
    c.chunk = Mix_QuickLoad_RAW(c.data.data(), length);
    if (!c.chunk) {
        Log::Warning("audio: cannot use clip '" + clip.name + "': " + Mix_GetError());
        return nullptr;
    }
    Mix_Chunk* chunk = c.chunk;
    // Moving the entry moves the vector's heap block along with it, so the chunk's pointer into
    // the data stays valid.
    converted_.emplace(clip.samples.get(), std::move(c));
    return chunk;
}

void SdlMixer::PlayMusic(const AudioClip& clip, bool loop, float volume) {
    Mix_Chunk* chunk = ChunkFor(clip);
    StopMusic();
    if (!chunk) return;
    Mix_Volume(kMusicChannel, MixVolume(volume, kMusicGain));
    Mix_PlayChannel(kMusicChannel, chunk, loop ? -1 : 0);
}

void SdlMixer::PlayMusicFile(const std::string& file, bool loop, float volume) {
    StopMusic();
    if (!open_) return;
    // A build that counts its download (the web page) ships the track as a compressed
    // copy beside it, the same name ending in .ogg; the copy is preferred where it exists.
    // The file is read from the first root that holds it or its copy (else the first).
    auto under = [&file](const std::string& root) { return root.empty() ? file : root + "/" + file; };
    auto compressedOf = [](const std::string& p) { return std::filesystem::path(p).replace_extension(".ogg"); };
    std::error_code ec;
    std::string path = under(fileRoots().empty() ? std::string() : fileRoots().front());
    for (const std::string& root : fileRoots()) {
        const std::string candidate = under(root);
        if (std::filesystem::exists(candidate, ec) || std::filesystem::exists(compressedOf(candidate), ec)) {
            path = candidate;
            break;
        }
    }
    const std::filesystem::path compressed = compressedOf(path);
    if (compressed != std::filesystem::path(path) && std::filesystem::exists(compressed, ec)) {
        stream_ = Mix_LoadMUS(compressed.c_str());
        if (!stream_) Log::Warning("audio: cannot stream '" + compressed.string() + "': " + Mix_GetError());
    }
    if (!stream_) stream_ = Mix_LoadMUS(path.c_str());
    if (!stream_) {
        Log::Warning("audio: cannot stream '" + path + "': " + Mix_GetError());
        waitingMusic_ = WaitingMusic{file, loop};
        musicVolume_ = ClampVolume(volume);
        return;
    }
    SetMusicVolume(volume);
    // SDL_mixer counts plays through the file: -1 forever, 1 once.
    if (Mix_PlayMusic(stream_, loop ? -1 : 1) != 0) Log::Warning("audio: cannot play '" + path + "': " + Mix_GetError());
}

void SdlMixer::FilesArrived() {
    if (!waitingMusic_) return;
    const WaitingMusic music = *waitingMusic_;
    PlayMusicFile(music.file, music.loop, musicVolume_);
}

void SdlMixer::SetMusicVolume(float volume) {
    musicVolume_ = ClampVolume(volume);
    if (!open_) return;
    Mix_Volume(kMusicChannel, MixVolume(musicVolume_, kMusicGain));
    Mix_VolumeMusic(MixVolume(musicVolume_, kMusicGain));
}

void SdlMixer::StopMusic() {
    waitingMusic_.reset();
    if (!open_) return;
    Mix_HaltChannel(kMusicChannel);
    Mix_HaltMusic();
    if (stream_) {
        Mix_FreeMusic(stream_);
        stream_ = nullptr;
    }
}

bool SdlMixer::IsMusicPlaying() const { return open_ && (Mix_Playing(kMusicChannel) != 0 || Mix_PlayingMusic() != 0); }

int SdlMixer::PlayOneShot(const AudioClip& clip, float volume) {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return -1;
    // Pick the channel first so the volume is set before the first sample is mixed.
    const double now = static_cast<double>(SDL_GetTicks64()) / 1000.0;
    for (size_t i = 0; i < voices_.size(); ++i) voices_[i].playing = Mix_Playing(firstOneShot_ + static_cast<int>(i)) != 0;
    const int voice = voiceLimit_.Choose(voices_, chunk, now);
    if (voice < 0) return -1;
    const int channel = firstOneShot_ + voice;
    Mix_HaltChannel(channel);
    Mix_Volume(channel, MixVolume(volume, kEffectsGain));
    const int played = Mix_PlayChannel(channel, chunk, 0);
    if (played >= 0) voices_[static_cast<size_t>(voice)] = Voice{chunk, now, true};
    return played;
}

// Entry i of the table stands for mixer channel i + 1, because channel 0 is music. The result is a
// mixer channel number, so code that indexes the table subtracts 1.
int SdlMixer::SourceChannel(int sourceId) const {
    for (size_t i = 0; i < channelSource_.size(); ++i)
        if (channelSource_[i] == sourceId) return static_cast<int>(i) + 1;
    return -1;
}

void SdlMixer::Play(int sourceId, const AudioClip& clip, float volume, bool loop) {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) {
        Stop(sourceId);  // an empty clip still replaces what the source played
        return;
    }
    int channel = SourceChannel(sourceId);
    if (channel < 0) {
        // A channel whose source has finished is free again.
        for (size_t i = 0; i < channelSource_.size() && channel < 0; ++i)
            if (channelSource_[i] == kFree || !Mix_Playing(static_cast<int>(i) + 1)) channel = static_cast<int>(i) + 1;
        if (channel < 0) {
            if (!warnedBusy_) Log::Warning("audio: every source channel is busy, a sound was dropped");
            warnedBusy_ = true;
            return;
        }
        channelSource_[static_cast<size_t>(channel - 1)] = sourceId;
    }
    Mix_HaltChannel(channel);
    Mix_Volume(channel, MixVolume(volume, kEffectsGain));
    Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
}

void SdlMixer::Stop(int sourceId) {
    const int channel = SourceChannel(sourceId);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channelSource_[static_cast<size_t>(channel - 1)] = kFree;
}

void SdlMixer::SetVolume(int sourceId, float volume) {
    const int channel = SourceChannel(sourceId);
    if (channel >= 0) Mix_Volume(channel, MixVolume(volume, kEffectsGain));
}

bool SdlMixer::IsPlaying(int sourceId) const {
    const int channel = SourceChannel(sourceId);
    // A source keeps its table entry after its clip ends, so holding a channel is not enough and
    // the channel itself is asked.
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void SdlMixer::SetMasterVolume(float volume) {
    if (open_) Mix_MasterVolume(MixVolume(volume));
}

}  // namespace sw
