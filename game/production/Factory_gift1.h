#pragma once
// The powered gift factory: makes its product out of nothing at an interval that its
// power (the number of working power sources) sets through an authored curve, and runs
// its machine faster with more power. Products drop onto its output grid; a full grid
// stops it with the warning icon shown until a pick frees a cell. Each level enlarges the
// grid and opens one more power source's build area. Building it wakes the research
// station and opens the sleigh's loading area.
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "game/items/ItemSpawner.h"
#include "game/spending/BuildArea.h"
#include "game/spending/Factory.h"

class ResearchStation;

class Factory_gift1 : public Factory {
    SW_TYPE(Factory_gift1)
public:
    float BaseSpawnRate = 0.0f;              // kept for authoring; the curve alone sets the interval
    float SpawnRateDecreasePerPower = 0.0f;  // kept for authoring; the curve alone sets the interval
    float AnimBaseSpeed = 1.0f;
    float AnimSpeedPerPower = 0.5f;
    sw::AnimationCurve SpawnRateCurve;
    sw::Ref<ItemSpawner> Spawner;
    sw::Ref<ResearchStation> researchStation;
    std::vector<sw::Ref<BuildArea>> ConnectedSources;  // by factory level
    sw::Ref<sw::Animator> Anim;
    sw::Ref<sw::GameObject> WarningIcon;
    sw::Ref<sw::GameObject> Graphics;
    sw::Ref<sw::Animator> DestructFactory;
    std::vector<int32_t> MaxStorageIndexes;  // by factory level
    int32_t PowerAmount = 0;
    double PreSpawnTime = 0.0;  // game-clock seconds
    sw::Ref<sw::Transform> DropTransform;
    sw::Ref<sw::Animation> DropPlace;
    bool DropedTrigger = false;
    sw::RoutineHandle CurrentDrop;

    void Awake() override;
    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void SetLevel(int32_t Level) override;

    void HookPower(bool Hook);
    void Droped() { DropedTrigger = true; }
    void ActivateFactory();
    void StopDrop();
    void StopWorking(bool stop);
    void FreedUp();

    float SpawnRate() const { return SpawnRateCurve.Evaluate(static_cast<float>(PowerAmount)); }
    float AnimSpeed() const { return AnimBaseSpeed + AnimSpeedPerPower * static_cast<float>(PowerAmount); }

    void Update() override;

    static void Describe(sw::Schema<Factory_gift1>& s);

private:
    void MoveSiteBeside();
    sw::Routine DropBox(sw::Ref<Item> targetItem);
    void SetMachineSpeed(float speed);
    void StopWhenFull();
};
