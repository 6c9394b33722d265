#pragma once
// The character the player steers: a carrier that piles what it picks up on its back in
// columns, reports every change of its stock, grows with research, saves its pile for
// the level, and at the end of a level walks into the sleigh.
#include <functional>
#include <vector>

#include "game/items/Carrier.h"

namespace sw {
class Animator;
class MeshRenderer;
class ModelAsset;
}  // namespace sw
class ItemTypeData;
class HyperAudioEvent;

class PlayerController : public Carrier {
    SW_TYPE(PlayerController)
public:
    int32_t MaxStoreNum = 0;
    static sw::Ref<PlayerController> Instance;
    sw::Ref<sw::Transform> Graphics;
    sw::Ref<ItemTypeData> TypeData;
    float RotationSpeed = 10.0f;
    int32_t MaxRow = 4;
    // The size of an item on the pile, relative to the pile point: the slots are 1.8 tall
    // and 2.6 deep, so items shaped for the ground are stretched to fill them and the
    // pile reads as one block instead of towers with gaps.
    Vec3 PileItemScale{1.0f};
    std::vector<int32_t> MaxSizes;
    std::vector<float> PlayerSpeeds;
    sw::Ref<sw::MeshRenderer> CharacterRenderer;
    std::vector<sw::Ref<sw::ModelAsset>> CharMeshes;
    sw::Ref<HyperAudioEvent> Pick_sfx;
    sw::Ref<HyperAudioEvent> Put_sfx;
    sw::Ref<sw::Animator> Anim;
    bool CanMove = false;
    Vec3 MoveDirection{0.0f};
    float Speed = 0.0f;
    float MoveSpeed = 0.0f;
    sw::Ref<sw::Transform> camTransfrom;
    static sw::Callback<ItemType, int32_t> OnInventoryItemUpdate;
    std::vector<sw::Ref<Item>> ItemsOrder;

    void Plug(bool In);
    void Move(Vec3 direction, float SpeedMultiplier);
    void OnTouch(bool touching);
    void Stop(bool stop);
    void SetPlayerLevel(int32_t Level);
    void GetIn(sw::Transform* point, std::function<void()> CallBack);
    Vec3 GetIndexPos(int32_t Index) const;

    Vec3 GetStorePos() override { return GetIndexPos(static_cast<int32_t>(ItemsOrder.size())); }
    bool HasStoreSpace() override { return static_cast<int32_t>(ItemsOrder.size()) < MaxStoreNum; }
    void GetItem(Item* item) override;
    void ItemArrive(Item* item) override;
    Item* GiveItem(ItemType Type) override;
    using Carrier::GiveItem;

    void Awake() override;
    void FixedUpdate() override;
    void OnDisable() override {}  // the player never goes back to a pool
    void SaveData();
    void ClearInventorySignal() { OnInventoryItemUpdate.Clear(); }

    static void ResetStatics();
    // More of one kind in a saved pile than the largest authored capacity is damaged data.
    int32_t MaxRestoredPerKind() const;
    static void Describe(sw::Schema<PlayerController>& s);
    // The kind of level the per-level tables of the player are indexed by.
    static constexpr const char* kPlayerLevels = "player";

protected:
    void CarrierStart() override;

private:
    void SortItems();
    void SetRunning(bool running);
    sw::Routine WalkIn(sw::Transform* point, std::function<void()> CallBack);

    std::string saveKey_;  // SaveData's keys, rewritten in place at every autosave
};
