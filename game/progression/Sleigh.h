#pragma once
// The level's goal: once the powered gift factory stands, the sleigh's loading area asks
// for this level's gifts. Paid in full, the character walks to the driver's seat, the
// sleigh departs, and the end of the departure (its animation calls reset) ticks the
// statue and loads the next level 0.75 s later.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "game/core/GameTypes.h"
#include "game/spending/ISpendable.h"

class HyperAudioEvent;
class UpgradeArea;

class Sleigh : public sw::Behaviour, public ISpendable {
    SW_TYPE(Sleigh)
public:
    static sw::Ref<Sleigh> Instance;
    std::vector<UpgradeCost> LevelsResource;  // by game level
    sw::Ref<UpgradeArea> TargetArea;
    sw::Ref<sw::Transform> SantaPoint;
    sw::Ref<HyperAudioEvent> Depart_sfx;  // played as the sleigh takes off
    sw::Callback<> OnGo;  // assigned by the statue manager
    // Raised by the departure animation once the sleigh is on its way: the level is done.
    sw::Callback<> OnDeparted;

    void ActivateArea();
    void Unlock(bool /*Active*/) override {}
    void JustUnlocked() override {}
    void Upgrade(bool active) override;
    void Go();
    void Departed();
    void reset();
    void ResetScene();

    // The share of this level's cost the loading area has received (0 while it is hidden).
    float PaidShare() const;

    void Awake() override { Instance = this; }
    void Start() override;
    void Update() override;
    static void ResetStatics() { Instance.Reset(); }
    static void Describe(sw::Schema<Sleigh>& s);

private:
    float shownShare_ = -1.0f;  // the share last given to the progress ring
};
