#pragma once
// Anything that walks around holding items: one stack per kind, picks up loose items
// that touch it, hands items out on request, and tells the place it stands in whether it
// is moving (TouchCallback).
#include <map>
#include <vector>

#include "game/items/Item.h"

class Carrier : public PooledBehaviour {
    SW_TYPE(Carrier)
public:
    sw::Callback<bool> TouchCallback;
    sw::Ref<sw::Transform> StorePoint;
    std::map<ItemType, std::vector<sw::Ref<Item>>> CarriedItems;  // back of each vector = top of the stack

    virtual Vec3 GetStorePos() { return Vec3(0.0f); }
    virtual bool HasStoreSpace() { return true; }
    virtual bool ItemPickCheck(Item& /*target*/) { return true; }
    virtual void GetItem(Item* item);
    virtual void ItemArrive(Item* item);
    virtual Item* GiveItem(ItemType Type);

    bool HasItemType(ItemType Type) const { return CarriedItems.count(Type) != 0; }
    bool HasItem(ItemType Type) const { return ItemCount(Type) > 0; }
    int32_t ItemCount(ItemType Type) const;
    std::vector<Item*> GiveItem(ItemType Type, int32_t Amount);

    void Start() override { CarrierStart(); }
    void OnTriggerEnter(sw::Collider& other) override;

    static void Describe(sw::Schema<Carrier>& s) {
        s.Base<PooledBehaviour>().Field("StorePoint", &Carrier::StorePoint);
    }

protected:
    // The first-frame step: an empty stack for every kind, in enumeration order.
    virtual void CarrierStart();
};
