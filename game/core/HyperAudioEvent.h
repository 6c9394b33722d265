#pragma once
// A sound to play: a clip, the channel it goes to and a volume. The run's audio manager
// (a layer above) plays it: it sets itself as the Player when it wakes, so an event and
// those who play one need to know nothing above the game's core.
#include "engine/audio/AudioComponents.h"
#include "engine/core/Asset.h"
#include "engine/core/Callback.h"
#include "engine/core/TypeRegistry.h"

class HyperAudioEvent : public sw::Asset {
    SW_TYPE(HyperAudioEvent)
public:
    enum class ClipType : int32_t { music = 0, sfx = 1 };
    ClipType clipType = ClipType::sfx;
    float volume = 1.0f;
    sw::Ref<sw::AudioClipAsset> clip;

    // Throws when no audio manager is alive, or when the event has no clip.
    void PlayClip();
    static sw::Delegate<const HyperAudioEvent&> Player;
    static void Describe(sw::Schema<HyperAudioEvent>& s) {
        s.Field("clipType", &HyperAudioEvent::clipType)
            .Field("volume", &HyperAudioEvent::volume)
            .Field("clip", &HyperAudioEvent::clip);
    }
};

SW_ENUM_NAMES(HyperAudioEvent::ClipType, {"music", HyperAudioEvent::ClipType::music},
              {"sfx", HyperAudioEvent::ClipType::sfx})
