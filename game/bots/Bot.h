#pragma once
// A small carrier that walks the navmesh on its own and runs its authored task list in a
// cycle, forever. It carries at most three food items, stacked above its store point.
#include <vector>

#include "game/bots/AITask.h"
#include "engine/nav/NavAgent.h"
#include "game/items/Carrier.h"

class Bot : public Carrier {
    SW_TYPE(Bot)
public:
    static constexpr int32_t kCapacity = 3;

    std::vector<sw::Ref<AITask>> Tasks;
    sw::Callback<> OnFill;
    int32_t CurrentTaskIndexs = 0;
    sw::Ref<AITask> CurrentTask;
    int32_t CurrentItemIndex = 0;

    sw::NavAgent* Agent() const { return agent_.Get(); }

    // Called on a template: an active bot from its pool, placed at Position.
    Bot* Create(Vec3 Position) const;

    Vec3 GetStorePos() override { return Vec3(0.0f, 1.5f * static_cast<float>(CurrentItemIndex), 0.0f); }
    bool HasStoreSpace() override { return CurrentItemIndex < kCapacity; }
    bool ItemPickCheck(Item& target) override { return target.Type == ItemType::Food; }
    void GetItem(Item* item) override;
    Item* GiveItem(ItemType Type) override;
    using Carrier::GiveItem;

    void Update() override;

    static void Describe(sw::Schema<Bot>& s) { s.Base<Carrier>().Field("Tasks", &Bot::Tasks); }

protected:
    void CarrierStart() override;

private:
    void StartTask();
    void Taskfinsihed();
    void GreenHouseWorking();

    sw::Ref<sw::NavAgent> agent_;
};
