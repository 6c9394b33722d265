#include "game/spending/SpendArea.h"

#include <algorithm>

#include "engine/core/ContentCheck.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/Collider.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"
#include "game/items/Carrier.h"
#include "game/core/HyperAudioEvent.h"
#include "game/spending/ISpendable.h"
#include "game/spending/ResourcePanel.h"

SW_DEFINE_TYPE(SpendArea)

void SpendArea::Describe(sw::Schema<SpendArea>& s) {
    // Listed while enabled: choosing the next goal walks the open areas every look.
    s.ListEnabled()
        .Field("resourcePanel", &SpendArea::resourcePanel)
        .Field("ResourceCollectPoint", &SpendArea::ResourceCollectPoint)
        .Field("UnlockTarget", &SpendArea::UnlockTarget)
        .Field("DepleteRate", &SpendArea::DepleteRate)
        .Field("Finish_sfx", &SpendArea::Finish_sfx)
        .Check(&SpendArea::CheckAuthoring);
}

namespace {
size_t Slot(ItemType t) { return static_cast<size_t>(t); }

// A reference names an object and reads as its first behaviour; the building the area
// serves is the behaviour on that object that answers to the contract, wherever it sits
// in the object's list. None there: the first behaviour is returned, for the error.
const sw::Behaviour* BuildingOn(const sw::Behaviour* named) {
    if (!named || dynamic_cast<const ISpendable*>(named)) return named;
    for (const auto& c : named->gameObject().components())
        if (auto* b = dynamic_cast<const sw::Behaviour*>(c.get()); b && dynamic_cast<const ISpendable*>(b)) return b;
    return named;
}

std::string NotABuilding(const sw::Behaviour& target) {
    return "invalid cast: UnlockTarget " + target.gameObject().name() + " (" + target.GetTypeInfo()->name +
           ") is not a building";
}
}  // namespace

void SpendArea::Creation() {
    GUID = gameObject().GetComponent<sw::StableIdentifier>();
    DepleteWait = sw::WaitForSeconds{DepleteRate};
}

void SpendArea::EnsureCreated() {
    if (created_) return;
    created_ = true;
    Creation();
}

void SpendArea::WriteSaveKey(std::string& key) const {
    if (!GUID) throw sw::GameError(Label() + " needs a stable identifier");
    key.assign(GUID->Text());
}

std::string SpendArea::SaveKey() const {
    std::string key;
    WriteSaveKey(key);
    return key;
}

bool SpendArea::HasBuilt() const {
    // Asked every frame (guidance, autoplay), so the key is written into kept memory.
    WriteSaveKey(builtKey_);
    return PrefsCodec::GetBool(sw::StoreOf(world()), builtKey_);
}

ISpendable* SpendArea::Target() const { return dynamic_cast<ISpendable*>(target_.Get()); }

void SpendArea::FillTable(const std::vector<RequiredItem>& cost) {
    sw::SettingsStore& store = sw::StoreOf(world());
    const std::string key = SaveKey();
    auto table = std::make_shared<Table>();
    bool costs = false;
    for (ItemType type : kItemTypes) {
        for (const RequiredItem& r : cost) costs = costs || (r.Type == type && r.Count > 0);
        const std::string countKey = key + ItemTypeName(type);
        const sw::StoredType stored = store.TypeOf(countKey);
        if (stored == sw::StoredType::Int) {
            const int32_t left = store.GetInt(countKey, 0);
            if (left >= 1) (*table)[type] = left;
            continue;
        }
        // A count that cannot be read is taken as nothing paid: reading it as 0 would
        // hand the purchase over for free. The next save writes the count again.
        if (stored != sw::StoredType::Missing)
            sw::Log::Error(Label() + ": the count '" + countKey + "' holds " + store.RawText(countKey) +
                           ", which is no count; asking for the full cost");
        for (const RequiredItem& r : cost)
            if (r.Type == type) {
                (*table)[type] = r.Count;
                // First saved when the player first pays here, perhaps long into play.
                store.Prepare(countKey);
                break;
            }
    }
    // Nothing left to pay of a real cost: the last items were still flying to the area
    // when it was saved (they count as paid), so their arrival, which completes the
    // area, never came. It completes at its next frame instead of waiting for ever.
    paidBeforeRestore_ = costs && table->empty();
    RequiredItems_dict = std::move(table);
}

void SpendArea::Initiate(bool PermanantSave) {
    (PermanantSave ? LevelLoad::OnPermanantSaveData : LevelLoad::OnSaveData) += sw::Bind(this, &SpendArea::SaveData);
    target_.Reset();
    if (const sw::Behaviour* t = BuildingOn(UnlockTarget.Get())) {
        if (!dynamic_cast<const ISpendable*>(t)) throw sw::GameError(NotABuilding(*t));
        target_ = const_cast<sw::Behaviour*>(t);
    }
    const bool built = HasBuilt();
    ResourcePanel* panel = resourcePanel.Get();
    if (!panel) throw sw::GameError(Label() + " has no resourcePanel");
    panel->gameObject().SetActive(!built);
    if (!built) panel->Init(RequiredItems_dict);
}

Carrier* SpendArea::CarrierOf(sw::Collider& other) {
    if (!other.gameObject().CompareTag("Carrier")) return nullptr;
    return other.gameObject().GetComponentInParent<Carrier>();
}

void SpendArea::OnTriggerEnter(sw::Collider& other) {
    Carrier* carrier = CarrierOf(other);
    if (!carrier) return;
    carrier->TouchCallback = sw::Bind(this, &SpendArea::StartDepletion);
    CurrentCarrier = carrier;
}

void SpendArea::OnTriggerExit(sw::Collider& other) {
    if (!other.gameObject().CompareTag("Carrier")) return;
    Carrier* carrier = other.gameObject().GetComponentInParent<Carrier>();
    if (carrier && CurrentCarrier == carrier) {
        carrier->TouchCallback.Remove(sw::Bind(this, &SpendArea::StartDepletion));
        CurrentCarrier.Reset();
    }
    StopDrain();
}

void SpendArea::StopDrain() {
    if (CurrentDeplition) StopRoutine(CurrentDeplition);
    CurrentDeplition.Reset();
}

void SpendArea::StartDepletion(bool IsMoving) {
    if (IsMoving) {
        StopDrain();
        return;
    }
    CurrentDeplition = StartRoutine(DepleteItems());
}

sw::Routine SpendArea::DepleteItems() {
    co_await DepleteWait;
    for (ItemType type : kItemTypes) {
        Carrier* carrier = CurrentCarrier.Get();
        if (!carrier) break;
        auto it = RequiredItems_dict->find(type);
        if (it == RequiredItems_dict->end() || !carrier->HasItemType(type)) continue;
        // Items already on their way count as paid, so a drain restarted while they fly
        // never sends more than the area still needs.
        const int32_t n = std::min(carrier->ItemCount(type), it->second - inFlight_[Slot(type)]);
        for (int32_t i = 0; i < n; ++i) {
            carrier = CurrentCarrier.Get();
            if (!carrier || !carrier->HasItem(type)) break;
            Item* item = carrier->GiveItem(type);
            ++inFlight_[Slot(type)];
            item->GoTo(ResourceCollectPoint.Get(), Vec3(0.0f), sw::Bind(this, &SpendArea::onItemReach));
            co_await DepleteWait;
        }
    }
    CurrentDeplition.Reset();
}

void SpendArea::onItemReach(Item* item) {
    item->OnArrive = {};
    item->gameObject().SetActive(false);
    const size_t slot = Slot(item->Type);
    if (stale_[slot] > 0) {
        --stale_[slot];
        return;
    }
    // The level is being left (its scene is replaced at the end of this frame, its keys
    // are already wiped): nothing more is paid or built in it, or the purchase would
    // carry over into the next level.
    if (world().sceneLoadPending()) return;
    if (inFlight_[slot] > 0) --inFlight_[slot];
    auto it = RequiredItems_dict->find(item->Type);
    if (it == RequiredItems_dict->end()) return;
    it->second -= 1;
    if (ResourcePanel* panel = resourcePanel.Get()) panel->UpdatePanel();
    OnItemPaid.Invoke(item);
    if (it->second > 0) return;
    for (const auto& [type, count] : *RequiredItems_dict)
        if (count > 0) return;
    if (ResourcePanel* panel = resourcePanel.Get()) panel->gameObject().SetActive(false);
    Finish();
}

void SpendArea::SaveData() {
    sw::SettingsStore& store = sw::StoreOf(world());
    // Saved at every autosave: the keys are written into kept memory.
    WriteSaveKey(saveKey_);
    const size_t base = saveKey_.size();
    // Items on their way have already left the carrier, whose save no longer counts them:
    // they are saved as paid, so a quit while they fly loses none.
    for (const auto& [type, count] : *RequiredItems_dict) {
        saveKey_.resize(base);
        saveKey_ += ItemTypeName(type);
        store.SetInt(saveKey_, count - inFlight_[Slot(type)]);
    }
}

void SpendArea::Finish() {
    if (Carrier* carrier = CurrentCarrier.Get())
        carrier->TouchCallback.Remove(sw::Bind(this, &SpendArea::StartDepletion));
    // The purchase is over: no further item is taken for it, and what still flies towards
    // the area lands without counting against whatever the area collects next.
    StopDrain();
    for (size_t i = 0; i < inFlight_.size(); ++i) {
        stale_[i] += inFlight_[i];
        inFlight_[i] = 0;
    }
    PrefsCodec::SetBool(sw::StoreOf(world()), SaveKey(), true);
    // The pile that paid and the heap it came from are stored with the flag.
    LevelLoad::SaveNow();
    if (HyperAudioEvent* e = Finish_sfx.Get()) e->PlayClip();
    OnFinished.Invoke();
    ISpendable* target = Target();
    if (!target) throw sw::GameError(Label() + " has no UnlockTarget to tell");
    target->JustUnlocked();
}

void SpendArea::Update() {
    if (paidBeforeRestore_) {
        paidBeforeRestore_ = false;
        if (!HasBuilt() && !world().sceneLoadPending()) {
            if (ResourcePanel* panel = resourcePanel.Get()) panel->gameObject().SetActive(false);
            Finish();
            return;
        }
    }
    const sw::InputState* input = input_.Get(world());
    if (!input || !input->GetKeyDown(sw::Key::B)) return;
    Carrier* carrier = CurrentCarrier.Get();
    if (!carrier) return;
    // Developer shortcut: the area completes at once without taking any item.
    carrier->TouchCallback.Remove(sw::Bind(this, &SpendArea::StartDepletion));
    CurrentCarrier.Reset();
    StopDrain();
    Finish();
}

void SpendArea::CheckAuthoring(sw::ContentCheck& check) const {
    const sw::Behaviour* t = BuildingOn(UnlockTarget.Get());
    if (t && !dynamic_cast<const ISpendable*>(t)) check.Problem(*this, NotABuilding(*t));
}
