#pragma once
// Level dressing chosen once at a level's first frame from the game level: the city's
// statue and name (typed out the first time the level is ever played), the land layout
// and the ground texture; and the progress ring the interface can drive.
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Behaviour.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/WorldText.h"
#include "engine/time/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameTypes.h"
#include "game/core/LevelLoad.h"
#include "game/presentation/HyperAudioEvent.h"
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

// Shows one land layout per level; levels beyond the last keep the last.
class LandManager : public sw::Behaviour {
    SW_TYPE(LandManager)
public:
    std::vector<sw::Ref<sw::GameObject>> Lands;
    void Start() override;
    static void Describe(sw::Schema<LandManager>& s) { s.Field("Lands", &LandManager::Lands); }
};

// Puts one ground texture per level on the renderer of its own object, cyclically.
class GroundManager : public sw::Behaviour {
    SW_TYPE(GroundManager)
public:
    std::vector<sw::Ref<sw::TextureAsset>> LevelsTexture;
    void Start() override;
    static void Describe(sw::Schema<GroundManager>& s) { s.Field("LevelsTexture", &GroundManager::LevelsTexture); }
};

// A ring that eases toward a fill fraction, with the current and next level numbers; the
// first one lives across scene loads and later ones remove themselves.
class LevelProgress_Circle : public sw::Behaviour {
    SW_TYPE(LevelProgress_Circle)
public:
    static sw::Ref<LevelProgress_Circle> instance;
    bool isTestNum = false;
    int32_t testLevel = 0;
    sw::Ref<sw::UiImage> fillImage;
    sw::Ref<sw::Text> num1_text;
    sw::Ref<sw::Text> num2_text;
    float perc_virtual = 0.0f;

    void RefreshAll(int32_t levelNum);
    // The same as RefreshAll(levelNum): the ring keeps its authored colour.
    void RefreshAll(int32_t levelNum, Rgba fillColor);
    void Fill_Change(float perc) { perc_virtual = perc; }

    void Awake() override;
    void Update() override;
    static void ResetStatics() { instance.Reset(); }
    static void Describe(sw::Schema<LevelProgress_Circle>& s) {
        s.Field("isTestNum", &LevelProgress_Circle::isTestNum)
            .Field("testLevel", &LevelProgress_Circle::testLevel)
            .Field("fillImage", &LevelProgress_Circle::fillImage)
            .Field("num1_text", &LevelProgress_Circle::num1_text)
            .Field("num2_text", &LevelProgress_Circle::num2_text);
    }
};
