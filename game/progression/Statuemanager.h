#pragma once
// The city's statue and name, chosen at a level's first frame from the game level (the
// name typed out the first time the level is ever played), and the level's opening and
// completion words. The land layout (LandManager), the ground texture (GroundManager) and
// the progress ring (LevelProgress_Circle) have files of their own.
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Behaviour.h"
#include "engine/render/WorldText.h"
#include "engine/time/Routine.h"
#include "game/core/GameTypes.h"
#include "game/core/LevelLoad.h"
#include "game/core/HyperAudioEvent.h"
#include "game/presentation/LevelBanner.h"

class Statuemanager : public sw::Behaviour {
    SW_TYPE(Statuemanager)
public:
    sw::Ref<sw::WorldText> Text;
    sw::Ref<sw::WorldText> Writing_txt;
    std::vector<sw::Ref<sw::GameObject>> Statues;  // by game level
    std::vector<std::string> StatueNames;          // by game level
    static constexpr const char* Key = "ShowedCities";
    std::vector<int32_t> ShowedLevels;
    sw::Ref<sw::Animation> Anim;
    // Says which level opens and, when the sleigh has left, that it is complete.
    sw::Ref<LevelBanner> Banner;
    float OpeningSeconds = 1.8f;  // how long the opening words hold
    sw::Ref<HyperAudioEvent> Complete_sfx;  // played with the level-complete words

    void Start() override;
    void Tick();
    // The sleigh is on its way: the level's completion is shown over the city's statue.
    void ShowCompletion();
    void SaveData();

    static void Describe(sw::Schema<Statuemanager>& s) {
        s.Field("Text", &Statuemanager::Text)
            .Field("Writing_txt", &Statuemanager::Writing_txt)
            .Field("Statues", &Statuemanager::Statues)
            .PerLevel(LevelLoad::kGameLevels)
            .Field("StatueNames", &Statuemanager::StatueNames)
            .PerLevel(LevelLoad::kGameLevels)
            .Field("Banner", &Statuemanager::Banner)
            .Field("OpeningSeconds", &Statuemanager::OpeningSeconds)
            .Field("Complete_sfx", &Statuemanager::Complete_sfx)
            .Op("Tick", &Statuemanager::Tick);
    }

private:
    sw::Routine TypeName(std::string name);
};
