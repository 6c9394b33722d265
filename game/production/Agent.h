#pragma once
// A worker: walks the navmesh to its stand point, hammers in a loop (each stroke raises
// OnHammer), burns energy while it works, asks once for food through the static hungry
// queue when its bar shows, tires at zero, and eats food handed over by a standing
// carrier or forced on it by a bot.
#include <array>
#include <memory>
#include <vector>

#include "engine/time/Routine.h"
#include "game/core/RingQueue.h"
#include "game/items/Carrier.h"
#include "game/production/ProgressBar.h"

namespace sw {
class Animator;
class NavAgent;
}  // namespace sw

class Agent : public PooledBehaviour {
    SW_TYPE(Agent)
public:
    sw::Ref<sw::Animator> Anim;
    sw::Callback<> OnHammer;
    float MaxEnergy = 100.0f;
    float EnergyUseRate = 1.0f;
    sw::Ref<ProgressBar> EnergyBar;
    ItemType FoodType = ItemType::Food;
    float ItemEnergy = 10.0f;
    sw::Callback<bool> OnTired;  // assigned by the power source, replacing the earlier one
    sw::Ref<sw::GameObject> TiredIcon;
    sw::Callback<> OnFed;  // raised as a food item has been eaten
    // Whether it takes food. Workers do; the researcher, made from the same template, never
    // works and so is never fed: it neither takes food nor asks bots for it.
    bool Feedable = true;
    float CurrentEnergy = 0.0f;
    bool IsWorking = false;
    float FetchRate = 0.2f;
    sw::RoutineHandle CurrentDeplition;
    sw::Ref<Carrier> CurrentCarrier;
    sw::WaitForSeconds FetchWait{0.0f};
    sw::Ref<sw::NavAgent> NavAgent;
    sw::Delegate<> CallBack;
    using Queue = RingQueue<sw::Ref<Agent>>;
    static std::unique_ptr<Queue> HungryAgents;
    static sw::Callback<> OnTargetHungry;

    bool IsInQueue() const { return isInQueue_; }

    // Called on a template: an enabled agent from its pool under Parent.
    Agent* Create(sw::Transform* Parent, Vec3 Position, Quat Rotation) const;
    void ObjectInitiated() override;
    void Goto(Vec3 Targetpos, const sw::Delegate<>& ReachCallBack);
    void SetWorkMode();
    void HammerDown();
    void SetOffset(float Amount);
    void StartDepletion(bool IsMoving);
    void ForceFood(Carrier* TargetBot);

    static bool HasHungryAgent() { return HungryAgents && !HungryAgents->empty(); }
    static Agent* GetHungryAgent();
    static void ResetStatics();

    void Update() override;
    void OnTriggerEnter(sw::Collider& other) override;
    void OnTriggerExit(sw::Collider& other) override;

    static void Describe(sw::Schema<Agent>& s) {
        s.Base<PooledBehaviour>()
            .ListEnabled()  // choosing the next goal looks for hungry workers
            .Field("MaxEnergy", &Agent::MaxEnergy)
            .Field("EnergyUseRate", &Agent::EnergyUseRate)
            .Field("EnergyBar", &Agent::EnergyBar)
            .Field("FoodType", &Agent::FoodType)
            .Field("ItemEnergy", &Agent::ItemEnergy)
            .Field("TiredIcon", &Agent::TiredIcon)
            .Field("FetchRate", &Agent::FetchRate)
            .Op("HammerDown", &Agent::HammerDown);
    }

private:
    // The food one eating routine has taken off its carrier and not yet sent flying. It
    // lives in the routine's frame; a small batch needs no heap.
    struct FoodBatch {
        sw::Ref<Agent> owner;
        sw::Ref<Carrier> from;
        std::array<sw::Ref<Item>, 8> inline_;
        std::vector<sw::Ref<Item>> overflow;
        int32_t count = 0;
        int32_t sent = 0;
        ~FoodBatch();
        sw::Ref<Item>& at(int32_t i) { return i < 8 ? inline_[static_cast<size_t>(i)] : overflow[static_cast<size_t>(i - 8)]; }
    };
    using Finish = void (Agent::*)();
    sw::Routine DepleteItems(sw::Ref<Carrier> TargetCarrier, int32_t Count, Finish OnFinish);
    void GetEnergy(Item* item);
    void LeaveQueueMark() { isInQueue_ = false; }
    // Stops the remembered eating routine; the food it had not yet sent goes back onto
    // its carrier's pile, so an interrupted feeding loses nothing.
    void StopEating();
    void SetAnimBool(const char* name, bool value);

    bool isInQueue_ = false;
    FoodBatch* pendingFood_ = nullptr;  // the batch of the remembered routine
};
