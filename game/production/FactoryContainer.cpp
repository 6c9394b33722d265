/*
 * Pulls items off a carrier standing in the trigger and lays them out in a small grid for the
 * factory to use up. Entering the trigger binds StartDepletion to the carrier's touch callback; a
 * call saying it stands still starts the DepleteItems routine, and one saying it moves stops it.
 * ContainedItems is the shared state: its size is the fill level, the next free cell and the saved
 * number. Awake must build the grid before Start restores items into it.
 */
#include "game/production/FactoryContainer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/WorldText.h"
#include "engine/store/StoreSystem.h"
#include "game/items/ItemTypeData.h"
#include "game/core/LevelLoad.h"

SW_DEFINE_TYPE(FactoryContainer)

void FactoryContainer::Describe(sw::Schema<FactoryContainer>& s) {
    s.Field("Type", &FactoryContainer::Type)
        .Field("DepleteRate", &FactoryContainer::DepleteRate)
        .Field("Num_txt", &FactoryContainer::Num_txt)
        .Field("CellsCount", &FactoryContainer::CellsCount)
        .Field("Size", &FactoryContainer::Size)
        .Field("TargetGUID", &FactoryContainer::TargetGUID)
        .Field("TypeData", &FactoryContainer::TypeData);
}

const std::string& FactoryContainer::SaveKey() const {
    // The key is the identifier's text plus a fixed suffix. Changing either makes Start read 0 and
    // come up with an empty tray.
    const sw::StableIdentifier* id = TargetGUID.Get();
    if (!id) throw sw::GameError(Label() + " has no stable identifier to save under");
    saveKey_.assign(id->Text());
    saveKey_ += "_Container";
    return saveKey_;
}

void FactoryContainer::Awake() {
    ContainedItems.clear();
    Space = std::make_unique<GridSpace>(Vec3(0.0f), CellsCount, Size);
}

void FactoryContainer::Start() {
    LevelLoad::OnSaveData += sw::Bind(this, &FactoryContainer::SaveData);
    int32_t n = sw::StoreOf(world()).GetInt(SaveKey(), 0);
    if (n > kMaxRestored || n < 0) {
        // Rebuilding a damaged count in full would stall the game on millions of items.
        sw::Log::Error(SaveKey() + " holds " + std::to_string(n) + " items; restoring " +
                       std::to_string(std::clamp(n, 0, kMaxRestored)));
        // A saved 5000 becomes 1000, and -3 becomes 0, which skips the restore and so needs no
        // item template.
        n = std::clamp(n, 0, kMaxRestored);
    }
    if (n > 0) {
        ItemTypeData* data = TypeData.Get();
        Item* prefab = data ? data->GetPrefab(Type) : nullptr;
        if (!prefab) throw sw::GameError(Label() + ": no item template for " + ItemTypeName(Type) + " to restore");
        for (int32_t i = 0; i < n; ++i) {
            // Item i goes straight to cell i, so the back of the list is again the item in the
            // highest cell.
            Item* item = prefab->Create(&transform(), Space->GetPos(i));
            item->ActivateCol(false);
            ContainedItems.emplace_back(item);
        }
    }
    UpdateUI();
}

void FactoryContainer::UpdateUI() {
    if (sw::WorldText* t = Num_txt.Get()) t->SetText(std::to_string(Count()) + "/" + std::to_string(MaxAmount));
}

void FactoryContainer::OnTriggerEnter(sw::Collider& other) {
    if (!other.gameObject().CompareTag("Carrier")) return;
    Carrier* carrier = other.gameObject().GetComponentInParent<Carrier>();
    if (!carrier) return;
    carrier->TouchCallback = sw::Bind(this, &FactoryContainer::StartDepletion);
    CurrentCarrier = carrier;
}

void FactoryContainer::OnTriggerExit(sw::Collider& other) {
    if (!other.gameObject().CompareTag("Carrier")) return;
    Carrier* carrier = other.gameObject().GetComponentInParent<Carrier>();
    if (!carrier) return;
    carrier->TouchCallback.Remove(sw::Bind(this, &FactoryContainer::StartDepletion));
    if (CurrentDeplition) StopRoutine(CurrentDeplition);
}

void FactoryContainer::StartDepletion(bool IsMoving) {
    if (IsMoving) {
        if (CurrentDeplition) StopRoutine(CurrentDeplition);
        CurrentDeplition.Reset();
        return;
    }
    CurrentDeplition = StartRoutine(DepleteItems());
}

// The time test is strict: with a DepleteRate of 0.2 and the last transfer at 10.0, a check at
// 10.1 waits and one at 10.3 passes. With a maximum of 5, four items leave room and five do not.
bool FactoryContainer::CanTransfer() const {
    const Carrier* c = CurrentCarrier.Get();
    return c && c->HasItem(Type) && MaxAmount - Count() >= 1 &&
           world().clock().time - DepeltePreTime > DepleteRate;
}

sw::Routine FactoryContainer::DepleteItems() {
    for (;;) {
        co_await sw::WaitUntil([this] { return CanTransfer(); });
        // The time is kept in a member, so stopping and restarting the routine does not shorten
        // the wait.
        DepeltePreTime = world().clock().time;
        Item* item = CurrentCarrier->GiveItem(Type);
        // Read before the item joins the list: with three items held, the new one flies to cell 3.
        const int32_t slot = Count();
        item->GoTo(&transform(), Space->GetPos(slot), sw::Bind(this, &FactoryContainer::onItemReach));
        // It stays in the tray at its own size, not at the size it had on the pile.
        item->transform().SetLocalScale(Vec3(1.0f));
        // The item counts from here, while still in flight, so its cell and its share of the
        // maximum are taken at once; the label follows on arrival.
        ContainedItems.emplace_back(item);
    }
}

void FactoryContainer::onItemReach(Item* item) {
    // The arrival callback is one-shot; nothing stays subscribed on the item.
    (void)item;
    UpdateUI();
}

Item* FactoryContainer::GetItem() {
    // References whose item is gone are dropped on the way down; null means nothing was left.
    while (!ContainedItems.empty()) {
        Item* item = ContainedItems.back().Get();
        ContainedItems.pop_back();
        if (!item) continue;
        UpdateUI();
        return item;
    }
    return nullptr;
}

// Lowering the maximum below the count removes nothing; CanTransfer then refuses until enough
// items are taken.
void FactoryContainer::SetMaxAmount(int32_t Amount) {
    MaxAmount = Amount;
    UpdateUI();
}

void FactoryContainer::SaveData() { sw::StoreOf(world()).SetInt(SaveKey(), Count()); }
