/*
 * Moves the player from drag input and looks after the pile on its back. Input handlers only
 * record speed and direction; FixedUpdate turns them into movement and facing. The pile is held
 * twice: CarriedItems stacks it by kind, while ItemsOrder lists every item, flying ones included,
 * in the order they are laid out. Code that adds or removes an item must keep both in step.
 * SaveData writes one count per kind, and CarrierStart rebuilds the pile from those counts.
 */
#include "game/items/PlayerController.h"

#include "engine/core/StaticState.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/StoreSystem.h"
#include "game/items/ItemTypeData.h"
#include "game/core/LevelLoad.h"
#include "game/input/InputManager.h"
#include "game/core/HyperAudioEvent.h"
#include "game/core/Vibration.h"

SW_DEFINE_TYPE(PlayerController)

sw::Ref<PlayerController> PlayerController::Instance;
sw::Callback<ItemType, int32_t> PlayerController::OnInventoryItemUpdate;
SW_STATIC_STATE(PlayerController, &PlayerController::ResetStatics, [] {
    return std::string(PlayerController::Instance ? "Instance set" : "Instance none") + ", OnInventoryItemUpdate " +
           std::to_string(PlayerController::OnInventoryItemUpdate.Count());
});

// Drops every subscriber along with the instance, so listeners have to subscribe again afterwards.
void PlayerController::ResetStatics() {
    Instance.Reset();
    OnInventoryItemUpdate.Clear();
}

void PlayerController::Describe(sw::Schema<PlayerController>& s) {
    s.Base<Carrier>()
        .Field("Graphics", &PlayerController::Graphics)
        .Field("TypeData", &PlayerController::TypeData)
        .Field("RotationSpeed", &PlayerController::RotationSpeed)
        .Field("MaxRow", &PlayerController::MaxRow)
        .Field("PileItemScale", &PlayerController::PileItemScale)
        .Field("MaxSizes", &PlayerController::MaxSizes)
        .PerLevel(kPlayerLevels)
        .Field("PlayerSpeeds", &PlayerController::PlayerSpeeds)
        .PerLevel(kPlayerLevels)
        .Field("CharacterRenderer", &PlayerController::CharacterRenderer)
        .Field("CharMeshes", &PlayerController::CharMeshes)
        .Field("Pick_sfx", &PlayerController::Pick_sfx)
        .Field("Put_sfx", &PlayerController::Put_sfx);
}

// Fills a column upwards, then starts the next one behind it. With MaxRow 5, index 7 is column 1,
// height 2, so (0, 3.6, -2.6). The max keeps a MaxRow of zero from dividing by zero.
Vec3 PlayerController::GetIndexPos(int32_t Index) const {
    const int32_t rows = std::max(MaxRow, 1);
    const int32_t column = Index / rows;
    const int32_t height = Index % rows;
    return Vec3(0.0f, 1.8f * static_cast<float>(height), -2.6f * static_cast<float>(column));
}

void PlayerController::Awake() {
    Instance = this;
    Anim = gameObject().GetComponentInChildren<sw::Animator>(true);
    ItemsOrder.clear();
    // Gives MaxStoreNum and MoveSpeed their first values, and throws if no capacity or speed is
    // authored for level 0.
    SetPlayerLevel(0);
}

void PlayerController::CarrierStart() {
    // Runs first because it creates the empty stacks that the restored items below belong to.
    Carrier::CarrierStart();
    Plug(true);
    if (sw::GameObject* cam = world().FindWithTag("MainCamera")) camTransfrom = &cam->transform();
    LevelLoad::OnSaveData += sw::Bind<&PlayerController::SaveData>(this);
    LevelLoad::OnSceneChange += sw::Bind<&PlayerController::ClearInventorySignal>(this);
    sw::SettingsStore& store = sw::StoreOf(world());
    // Only counts per kind are saved, so a rebuilt pile is grouped by kind and not in the order
    // the items were picked up.
    for (ItemType kind : kItemTypes) {
        const std::string key = std::string("Player_Storage_") + ItemTypeName(kind);
        if (!store.HasKey(key)) continue;
        int32_t count = store.GetInt(key, 0);
        // A count beyond any pile a player can carry is damaged data; rebuilding it in full
        // would stall the game on millions of items.
        const int32_t cap = MaxRestoredPerKind();
        // The cap applies to each kind on its own. A negative count needs no check, as the loop
        // below then makes nothing.
        if (count > cap) {
            sw::Log::Error(key + " holds " + std::to_string(count) + " items; restoring " + std::to_string(cap));
            count = cap;
        }
        for (int32_t i = 0; i < count; ++i) {
            if (!TypeData) throw sw::GameError(Label() + " has no item catalogue to rebuild its pile");
            Item* prefab = TypeData->GetPrefab(kind);
            if (!prefab) throw sw::GameError(Label() + ": the catalogue has no template for " + ItemTypeName(kind));
            Item* item = prefab->Create(&Required(*this, StorePoint, "StorePoint"), GetStorePos());
            item->ActivateCol(false);
            item->transform().SetLocalScale(PileItemScale);
            // Listed here as well as passed to ItemArrive, because SortItems lays out the pile
            // from this list alone.
            ItemsOrder.emplace_back(item);
            ItemArrive(item);
        }
    }
}

// The mesh is forgiving and the numbers are not: with three meshes, level 5 wears the last one,
// but a level without both a capacity and a speed throws. A new MoveSpeed reaches the current
// Speed only at the next Move or Stop.
void PlayerController::SetPlayerLevel(int32_t Level) {
    if (!CharMeshes.empty()) {
        // The max comes before the cast, since a negative level cast to size_t would turn into a
        // huge index and select the last mesh.
        const size_t mesh = std::min(static_cast<size_t>(std::max(Level, 0)), CharMeshes.size() - 1);
        if (sw::MeshRenderer* r = CharacterRenderer.Get()) r->SetMesh(CharMeshes[mesh]);
    }
    if (Level < 0 || static_cast<size_t>(Level) >= MaxSizes.size() || static_cast<size_t>(Level) >= PlayerSpeeds.size())
        throw sw::GameError(Label() + ": no capacity or speed authored for player level " + std::to_string(Level));
    MaxStoreNum = MaxSizes[static_cast<size_t>(Level)];
    MoveSpeed = PlayerSpeeds[static_cast<size_t>(Level)];
}

void PlayerController::Plug(bool In) {
    InputManager* input = InputManager::Instance.Get();
    if (input) {
        // Removed first so that plugging in twice never subscribes twice.
        input->OnDrag.Remove(sw::Bind<&PlayerController::OnTouch>(this));
        input->Drag.Remove(sw::Bind<&PlayerController::Move>(this));
        if (In) {
            input->OnDrag += sw::Bind<&PlayerController::OnTouch>(this);
            input->Drag += sw::Bind<&PlayerController::Move>(this);
        }
    }
    // Set even when there is no input manager. Unplugging halts the player through this flag
    // alone; Speed and MoveDirection keep their values.
    CanMove = In;
}

void PlayerController::SetRunning(bool running) {
    if (sw::Animator* a = Anim.Get()) a->SetBool("IsRunning", running);
}

// Both the start and the end of a touch stop the player; the Move calls of a drag set it going
// again.
void PlayerController::OnTouch(bool touching) {
    if (!CanMove) return;
    SetRunning(false);
    Speed = 0.0f;
    TouchCallback.Invoke(touching);
}

void PlayerController::Move(Vec3 direction, float SpeedMultiplier) {
    if (!CanMove) return;
    SetRunning(true);
    Speed = MoveSpeed * SpeedMultiplier;
    Vec3 d = camTransfrom ? camTransfrom->rotation() * direction : direction;
    d.y = 0.0f;
    const float len = glm::length(d);
    // Flattening shortens a direction seen through a tilted camera: straight ahead under a camera
    // pitched 60 degrees keeps only half its length. Scaling back to 1 leaves the pace to Speed
    // alone. A direction with nothing left on the ground becomes zero instead of a division by
    // zero.
    MoveDirection = len > 1e-6f ? d / len : Vec3(0.0f);
}

// Releasing the stop restores the full MoveSpeed, without the last drag's multiplier, and leaves
// the running animation as it was.
void PlayerController::Stop(bool stop) { Speed = stop ? 0.0f : MoveSpeed; }

namespace {
// Spherical interpolation of directions: turns by the angle and blends the lengths.
Vec3 SlerpDirection(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float la = glm::length(a), lb = glm::length(b);
    // A zero vector has no angle to turn by, so the two are blended in a straight line.
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    const Vec3 na = a / la, nb = b / lb;
    const float dot = std::clamp(glm::dot(na, nb), -1.0f, 1.0f);
    const float angle = std::acos(dot) * t;
    // The part of nb at right angles to na, which spans the plane of the turn. For directions 90
    // degrees apart and t 0.5, the result is na and rel at about 0.71 each, halfway between them.
    Vec3 rel = nb - na * dot;
    // Nothing is left when the directions are parallel. If they agree, only the length is blended;
    // if they are opposite, any perpendicular will do, and the axis is chosen so that the cross
    // product cannot vanish.
    if (glm::length(rel) < 1e-6f) {
        if (dot > 0) return na * (la + (lb - la) * t);
        rel = std::abs(na.x) < 0.9f ? glm::cross(na, Vec3(1, 0, 0)) : glm::cross(na, Vec3(0, 1, 0));
    }
    rel = glm::normalize(rel);
    return (na * std::cos(angle) + rel * std::sin(angle)) * (la + (lb - la) * t);
}
}  // namespace

void PlayerController::FixedUpdate() {
    if (!CanMove) return;
    const float dt = world().clock().fixedDeltaTime;
    // At Speed 5 and a step of 0.02 seconds this is 0.1 units.
    const Vec3 delta = MoveDirection * Speed * dt;
    if (glm::dot(delta, delta) > 0.0f) {
        if (auto* body = gameObject().GetComponent<sw::CharacterBody>())
            body->Move(delta);
        else
            transform().Translate(delta);
    }
    if (sw::Transform* g = Graphics.Get()) {
        const Vec3 fwd = g->forward();
        const float d = glm::distance(fwd, MoveDirection);
        // Dividing by the remaining distance keeps the turning rate about even: with RotationSpeed
        // 10 and a step of 0.02, a distance of 1 turns by a fifth and 0.5 by two fifths. Close to
        // the goal the fraction passes 1 and is clamped, so the turn ends exactly there.
        if (d > 0.01f) g->SetForward(SlerpDirection(fwd, MoveDirection, RotationSpeed / d * dt));
    }
}

void PlayerController::GetItem(Item* item) {
    Carrier::GetItem(item);
    // The pile point's scale sizes the load on the back; an item takes its pile size as it
    // leaves, exactly as a pile rebuilt at load does, instead of landing at its size on the ground.
    item->transform().SetLocalScale(PileItemScale);
    // Listed at pickup and not on arrival, which is how SaveData finds items still in flight.
    ItemsOrder.emplace_back(item);
    if (HyperAudioEvent* e = Pick_sfx.Get()) e->PlayClip();
    SharedUI::Vibration::Pulse(world(), 0.25f, 15);
}

void PlayerController::ItemArrive(Item* item) {
    Carrier::ItemArrive(item);
    // Also reached for each item restored in CarrierStart, so listeners hear of the rebuilt pile
    // one item at a time.
    OnInventoryItemUpdate.Invoke(item->Type, ItemCount(item->Type));
}

Item* PlayerController::GiveItem(ItemType Type) {
    Item* item = Carrier::GiveItem(Type);
    // Listeners run before the item leaves ItemsOrder, so the list still contains it while they
    // are called.
    OnInventoryItemUpdate.Invoke(Type, ItemCount(Type));
    auto it = std::find(ItemsOrder.begin(), ItemsOrder.end(), sw::Ref<Item>(item));
    if (it != ItemsOrder.end()) ItemsOrder.erase(it);
    // The item may come from the middle of the pile. Giving away index 1 of four moves the items
    // at 2 and 3 down to 1 and 2.
    SortItems();
    if (HyperAudioEvent* e = Put_sfx.Get()) e->PlayClip();
    SharedUI::Vibration::Pulse(world(), 0.25f, 15);
    return item;
}

void PlayerController::SortItems() {
    for (size_t i = 0; i < ItemsOrder.size(); ++i)
        if (Item* it = ItemsOrder[i].Get()) it->transform().SetLocalPosition(GetIndexPos(static_cast<int32_t>(i)));
}

int32_t PlayerController::MaxRestoredPerKind() const {
    // Takes the largest capacity of any level, not MaxStoreNum, which may still be that of level 0
    // when the pile is rebuilt. Capacities 5, 10 and 20 allow 20 of each kind; an empty list
    // restores nothing.
    return MaxSizes.empty() ? 0 : *std::max_element(MaxSizes.begin(), MaxSizes.end());
}

void PlayerController::SaveData() {
    sw::SettingsStore& store = sw::StoreOf(world());
    // Saved at every autosave: the keys are written into kept memory.
    static constexpr std::string_view kPrefix = "Player_Storage_";
    for (auto& [kind, stack] : CarriedItems) {
        // Items still flying in have left their shelf already: they are counted here, or
        // a save during their flight would lose them.
        int32_t count = static_cast<int32_t>(stack.size());
        for (const sw::Ref<Item>& r : ItemsOrder) {
            const Item* item = r.Get();
            // Only items missing from the stack are added, so none counts twice: three landed and
            // two in flight save as 5.
            if (item && item->Type == kind && std::find(stack.begin(), stack.end(), r) == stack.end()) ++count;
        }
        saveKey_.assign(kPrefix);
        saveKey_ += ItemTypeName(kind);
        // Zero is written too; otherwise an older count would bring back items already handed out.
        store.SetInt(saveKey_, count);
    }
}

// Both checks come before anything is hidden, so a refused call leaves the pile showing. Hidden
// items stay in ItemsOrder and in their stacks, and are still saved.
void PlayerController::GetIn(sw::Transform* point, std::function<void()> CallBack) {
    if (!CallBack) throw sw::GameError(Label() + ": GetIn needs a callback");
    if (!point) throw sw::GameError(Label() + ": GetIn has no seat to walk to");
    for (auto& r : ItemsOrder)
        if (Item* it = r.Get()) it->gameObject().SetActive(false);
    StartRoutine(WalkIn(point, std::move(CallBack)));
}

sw::Routine PlayerController::WalkIn(sw::Transform* point, std::function<void()> CallBack) {
    // The walk spans many frames and the seat may be gone by its end, so it is held by reference
    // and tested again before use.
    sw::Ref<sw::Transform> target(point);
    SetRunning(true);
    const Vec3 start = transform().position();
    // Taken once, at ground height: a seat that moves during the walk is not followed.
    const Vec3 end(point->position().x, 0.0f, point->position().z);
    const Vec3 travel = end - start;
    if (sw::Transform* g = Graphics.Get()) g->SetForward(travel);
    // Six units at speed 3 take 2 seconds. Without a speed the time is 0, so the loop is skipped
    // and the player stays where it stands.
    const float travelTime = MoveSpeed > 0 ? glm::length(travel) / MoveSpeed : 0.0f;
    float elapsed = 0.0f;
    while (elapsed < travelTime) {
        // Capping at travelTime makes the last step land exactly on the end point.
        elapsed = std::min(elapsed + world().clock().deltaTime, travelTime);
        transform().SetPosition(start + (end - start) * std::clamp(elapsed / travelTime, 0.0f, 1.0f));
        co_await sw::WaitForEndOfFrame{};
    }
    if (sw::Animator* a = Anim.Get()) a->Play("Victory", 0, 0.0f);
    if (sw::Transform* g = Graphics.Get(); g && target) {
        // Only the graphics join the seat; this object stays where the walk ended.
        g->SetParent(target.Get(), true);
        g->SetLocalPosition(Vec3(0.0f));
        g->SetLocalRotation(Quat(1, 0, 0, 0));
    }
    // Comes last, so the callback finds the figure already seated. It runs even if the seat or the
    // graphics are gone.
    CallBack();
}
