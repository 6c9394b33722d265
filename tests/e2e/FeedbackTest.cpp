// Every hand-over shows and sounds: on the shipped content, headless, each item paid into
// a build area puffs where it lands, the purchase bursts over the building it raises with
// sparkles thrown to it, and a worker who eats puffs and munches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/RecordingMixer.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "game/items/ItemTypeData.h"
#include "game/items/Item.h"
#include "game/items/PlayerController.h"
#include "game/presentation/ParticlePool.h"
#include "game/presentation/SplashSolo.h"
#include "game/production/Agent.h"
#include "game/spending/BuildArea.h"
#include "tests/e2e/HeadlessGame.h"

namespace {

struct Seen {
    int puffs = 0;     // effects from a pool with particles in the air
    int meals = 0;     // of them, a worker's meal
    int splashes = 0;  // sparkles in flight
};

Seen Look(sw::World& w) {
    Seen s;
    std::vector<ParticlePool*> pools;
    w.FindObjectsOfType(pools);
    for (ParticlePool* p : pools)
        if (p->Particle && p->Particle->particleCount() > 0) {
            ++s.puffs;
            s.meals += p->gameObject().name().find("FeedPuff") != std::string::npos;
        }
    std::vector<SplashSolo*> splashes;
    w.FindObjectsOfType(splashes);
    s.splashes = static_cast<int>(splashes.size());
    return s;
}

long Sounds(sw::World& w, const char* clip) {
    auto* mixer = dynamic_cast<sw::RecordingMixer*>(w.Service<sw::Mixer>());
    if (!mixer) return -1;
    return std::count_if(mixer->Plays().begin(), mixer->Plays().end(), [clip](const sw::PlayRecord& r) { return r.clip == clip; });
}

// Lands the rest of the area's price on it at once, as items flown in from a pile do.
void PayAll(SpendArea& area, Item& prefab) {
    int32_t left = 0;
    if (const SpendArea::Table* table = area.RequiredItems_dict.get())
        for (const auto& [type, count] : *table) left += count;
    for (int32_t i = 0; i < left; ++i) area.onItemReach(prefab.Create(nullptr, area.transform().position()));
}

class Feedback : public HeadlessGameTest {};

TEST_F(Feedback, PaymentsBuildsAndMealsAreSeenAndHeard) {
    data = FreshDataDir("feedback");
    Seen afterOne, afterBuild, afterMeal;
    long unlocks = -1, munches = -1;
    Run(
        100,
        [&](sw::World& w, long f) {
            PlayerController* p = PlayerController::Instance.Get();
            if (!p) return;
            Item* gift = p->TypeData->GetPrefab(ItemType::Gift1);
            auto* area = w.Find("Buildings/GiftFactoryArea")->GetComponent<BuildArea>();
            if (f == 10) {
                area->onItemReach(gift->Create(nullptr, area->transform().position()));
            }
            if (f == 12) {
                afterOne = Look(w);
                PayAll(*area, *gift);  // the factory is bought
            }
            if (f == 14) {
                afterBuild = Look(w);
                // Its first power source too, which sends a worker out.
                PayAll(*w.Find("PowerSources/PowerArea0")->GetComponent<BuildArea>(), *gift);
            }
            if (f == 16) Load(ItemType::Food, 1);
            if (f == 40) {
                std::vector<Agent*> workers;
                w.FindObjectsOfType(workers);
                ASSERT_FALSE(workers.empty()) << "the bought power source sends a worker out";
                // The food on the player's back is handed over, as a bot's is.
                workers.front()->ForceFood(p);
            }
            // The meal lands a moment after the hand-over; its puff is looked for meanwhile.
            if (f > 40) afterMeal.meals = std::max(afterMeal.meals, Look(w).meals);
        },
        [&](sw::World& w) {
            unlocks = Sounds(w, "unlock");
            munches = Sounds(w, "feed");
        });
    EXPECT_GE(afterOne.puffs, 1) << "an item paid puffs where it lands";
    EXPECT_GT(afterBuild.puffs, afterOne.puffs) << "the purchase bursts over the building";
    EXPECT_GE(afterBuild.splashes, 6) << "sparkles are thrown from the patch to the building";
    EXPECT_EQ(afterBuild.meals, 0);
    EXPECT_EQ(afterMeal.meals, 1) << "a worker who eats puffs";
    EXPECT_EQ(unlocks, 2);
    EXPECT_EQ(munches, 1) << "a worker who eats is heard";
}

}  // namespace
