/*
 * Loads one sound recipe into three fresh worlds, with no mixer attached, a recording one or a
 * device one, and checks when its samples come into being. The mixer goes into the world before
 * Content is built over it. IsSynthesized is read before anything asks for samples, and the first
 * Clip call then fills them in where loading did not.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/audio/AudioComponents.h"
#include "engine/audio/RecordingMixer.h"
#include "engine/audio/SdlMixer.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"

namespace sw {
namespace {

// A sound recipe is synthesized at load only for a mixer that plays aloud; a headless
// world's recording mixer gets the very same samples at the first play instead.
TEST(AudioClipAsset, RecipeIsSynthesizedAheadOnlyForAMixerThatPlaysAloud) {
    RegisterAudioTypes();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* kClip = "assets/audio/depart.json";
    struct Case {
        const char* mixer;
        bool ahead;
    };
    for (const Case c : {Case{"none", false}, Case{"recording", false}, Case{"device", true}}) {
        World world;
        RecordingMixer recording;
        std::unique_ptr<SdlMixer> device;
        if (c.mixer == std::string("recording")) world.AttachService<Mixer>(&recording);
        if (c.mixer == std::string("device")) {
            device = std::make_unique<SdlMixer>(1, 1);
            ASSERT_TRUE(device->PlaysAloud());
            world.AttachService<Mixer>(device.get());
        }
        Content content(std::string(SW_SOURCE_DIR) + "/content", world);
        const auto* clip = dynamic_cast<const AudioClipAsset*>(content.LoadAsset(kClip));
        ASSERT_NE(clip, nullptr) << c.mixer;
        EXPECT_EQ(clip->IsSynthesized(), c.ahead) << c.mixer;

        // Rendering straight from the recipe gives a second set of samples to compare with. The
        // vectors are compared whole, so both renders must agree sample for sample, whenever the
        // asset's own was made.
        const AudioClip expected = RenderSynth(*clip->recipe);
        recording.PlayOneShot(clip->Clip(), 1.0f);
        EXPECT_TRUE(clip->IsSynthesized()) << c.mixer;
        EXPECT_EQ(*clip->Clip().samples, *expected.samples) << c.mixer;
        ASSERT_EQ(recording.Plays().size(), 1u) << c.mixer;
        EXPECT_EQ(recording.Plays()[0].clip, "depart") << c.mixer;
    }
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace sw
