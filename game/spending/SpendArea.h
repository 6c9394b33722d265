#pragma once
// A marked patch of ground that takes items off a carrier standing still inside it, one
// per DepleteRate, until every count of its table is paid; then it stores its built flag
// and tells the building it serves. BuildArea and UpgradeArea fill the table and decide
// what follows completion.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Callback.h"
#include "engine/core/World.h"
#include "engine/store/StableIdentifier.h"
#include "engine/time/Routine.h"
#include "game/core/GameTypes.h"

namespace sw {
class InputState;
}
class Carrier;
class HyperAudioEvent;
class Item;
class ISpendable;
class ResourcePanel;
class HyperAudioEvent;
namespace sw {
class ContentCheck;
}

class SpendArea : public sw::Behaviour {
    SW_TYPE(SpendArea)
public:
    // Remaining count per kind; the panel reads this same table.
    using Table = std::map<ItemType, int32_t>;
    std::shared_ptr<Table> RequiredItems_dict = std::make_shared<Table>();
    sw::Ref<ResourcePanel> resourcePanel;
    sw::Ref<sw::Transform> ResourceCollectPoint;
    sw::Ref<sw::Behaviour> UnlockTarget;  // the named object's behaviour that implements ISpendable
    float DepleteRate = 0.1f;
    // Played when the area is paid in full: the purchase (or, on a build area, the unlock).
    sw::Ref<HyperAudioEvent> Finish_sfx;
    // Raised as an item is counted on arrival, and once the area is paid in full (after its
    // sound, before its building is told): what the player sees and hears of a payment.
    sw::Callback<Item*> OnItemPaid;
    sw::Callback<> OnFinished;
    sw::RoutineHandle CurrentDeplition;
    sw::Ref<Carrier> CurrentCarrier;
    sw::WaitForSeconds DepleteWait{0.0f};
    sw::Ref<sw::StableIdentifier> GUID;

    // The text form of the object's stable identifier; UpgradeArea appends its level.
    std::string SaveKey() const;
    // Writes SaveKey() into `key`, reusing its memory.
    virtual void WriteSaveKey(std::string& key) const;
    bool HasBuilt() const;
    // UnlockTarget seen through the building contract, set by Initiate; null for none.
    ISpendable* Target() const;

    void Initiate(bool PermanantSave);
    void StartDepletion(bool IsMoving);
    void onItemReach(Item* item);
    void SaveData();
    virtual void Finish();

    void Awake() override { EnsureCreated(); }
    void Update() override;
    void OnTriggerEnter(sw::Collider& other) override;
    void OnTriggerExit(sw::Collider& other) override;

    // Items sent and not yet arrived, per kind (the drain never asks for more than is
    // still missing once these land).
    int32_t InFlight(ItemType type) const { return inFlight_[static_cast<size_t>(type)]; }

    // Reports a target that is not a building, before play.
    void CheckAuthoring(sw::ContentCheck& check) const;

    static void Describe(sw::Schema<SpendArea>& s);

protected:
    // The creation step: identifier and wait; runs once, also for an area that was never
    // active when it is first initialised.
    virtual void Creation();
    void EnsureCreated();
    // Replaces the table with the saved or authored remaining counts, in kind order.
    void FillTable(const std::vector<RequiredItem>& cost);
    void StopDrain();

private:
    sw::ServiceRef<sw::InputState> input_;
    sw::Routine DepleteItems();
    static Carrier* CarrierOf(sw::Collider& other);

    bool created_ = false;
    sw::Ref<sw::Behaviour> target_;
    std::array<int32_t, kItemTypeCount> inFlight_{};
    // Items still flying for a purchase that has completed: they land and are put away.
    std::array<int32_t, kItemTypeCount> stale_{};
    bool paidBeforeRestore_ = false;  // restored with every count paid, but not built
    mutable std::string builtKey_;    // HasBuilt's key, rewritten in place at every call
    std::string saveKey_;             // SaveData's keys, likewise
};
