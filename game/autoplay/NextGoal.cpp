#include "game/autoplay/NextGoal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/items/Item.h"
#include "game/items/PlayerController.h"
#include "game/production/Agent.h"
#include "game/items/ItemSpawner.h"
#include "game/production/FactoryContainer.h"
#include "game/production/Factory_gift2.h"
#include "game/progression/Sleigh.h"
#include "game/spending/SpendArea.h"
#include "game/spending/UpgradeArea.h"

namespace {

size_t Index(ItemType t) { return static_cast<size_t>(t); }

float FlatDistance(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.z * d.z);
}

// Outstanding need of an open area for one kind: what its table still counts, less what
// is already on its way.
int32_t Need(const SpendArea& area, ItemType t) {
    auto it = area.RequiredItems_dict->find(t);
    if (it == area.RequiredItems_dict->end()) return 0;
    return std::max(0, it->second - area.InFlight(t));
}

// Shown and still counting something: an area is paid when its last count reaches zero.
// (Asking the store whether it was built spells out its key, which the frame need not.)
bool IsOpen(const SpendArea& area) {
    if (!area.isActiveAndEnabled()) return false;
    for (const auto& [type, count] : *area.RequiredItems_dict)
        if (count > 0) return true;
    return false;
}

// An item lying free for a carrier to pick: on a grid, a plant or the start heap.
bool IsPickable(const Item& item) {
    if (!item.gameObject().activeInHierarchy() || !item.gameObject().CompareTag("Item")) return false;
    const sw::Collider* col = item.Col.Get();
    return col && col->enabled();
}

// Keeps the nearest of the candidates offered to it.
struct Nearest {
    const GoalScene& s;
    float best = std::numeric_limits<float>::infinity();
    uint64_t bestOrder = 0;
    bool found = false;
    bool Offer(const sw::Ref<sw::GameObject>& target, Vec3 at, uint64_t order) {
        if (s.avoid && target == s.avoid) return false;
        const float d = FlatDistance(s.from, at);
        if (d > best || (d == best && order >= bestOrder)) return false;
        best = d;
        bestOrder = order;
        found = true;
        return true;
    }
};

// Carried items that an open area wants: stand in the area nearest to being paid (what
// is cheap to finish is bought first, so power sources and the greenhouse come before
// the research rungs), the nearest of equals; the level's goal only when no other area
// takes the pile, since paying it ends the level.
bool PayArea(const GoalScene& s, Goal& g) {
    const GoalScene::Area* best = nullptr;
    auto rank = [&s](const GoalScene::Area& a) {
        int32_t left = 0;
        for (int32_t n : a.need) left += n;
        return std::tuple(a.endsLevel, left, FlatDistance(s.from, a.position), a.order);
    };
    for (const GoalScene::Area& a : s.areas) {
        if (s.avoid && a.target == s.avoid) continue;
        bool takes = false;
        for (ItemType t : kItemTypes) takes = takes || (s.carried[Index(t)] > 0 && a.need[Index(t)] > 0);
        if (takes && (!best || rank(a) < rank(*best))) best = &a;
    }
    if (!best) return false;
    g.action = Goal::Action::HandOver;
    g.position = best->position;
    g.reach = 1.0f;  // well inside the patch
    g.target = best->target;
    return true;
}

// Food on the pile and a worker asking for it: stand by the nearest hungry worker.
bool FeedWorker(const GoalScene& s, Goal& g) {
    if (s.carried[Index(ItemType::Food)] == 0) return false;
    Nearest n{s};
    for (const GoalScene::Worker& w : s.hungry) {
        if (n.Offer(w.target, w.position, w.order)) {
            g.action = Goal::Action::HandOver;
            g.position = w.position;
            g.reach = 0.9f;  // beside the worker, not on it
            g.target = w.target;
        }
    }
    return n.found;
}

// Room on the pile and an item lying free of a kind something still wants: walk over
// the nearest.
bool PickWanted(const GoalScene& s, Goal& g) {
    if (!s.hasRoom) return false;
    const ItemCounts wanted = s.Wanted();
    Nearest n{s};
    for (const GoalScene::Loose& it : s.items) {
        if (wanted[Index(it.type)] <= s.carried[Index(it.type)]) continue;
        if (n.Offer(it.target, it.position, it.order)) {
            g.action = Goal::Action::Pick;
            g.position = it.position;
            g.target = it.target;
        }
    }
    return n.found;
}

// A factory's container short of what its product is wanted for, and its kind on the
// pile: stand in the nearest.
bool FillContainer(const GoalScene& s, Goal& g) {
    Nearest n{s};
    for (const GoalScene::Container& c : s.containers) {
        if (s.carried[Index(c.type)] == 0 || s.ContainerWants(c) <= 0) continue;
        if (n.Offer(c.target, c.position, c.order)) {
            g.action = Goal::Action::HandOver;
            g.position = c.position;
            g.reach = 1.0f;
            g.target = c.target;
        }
    }
    return n.found;
}

// Tried in order: a hungry worker first (a tired one stops the factory), then fill the
// pile with what is wanted, then hand it over: to a container first, whose factory takes
// time to turn it into what an area waits for, then to the areas. A pile is never topped
// up with what nobody waits for.
constexpr NextGoal::Kind kKinds[] = {
    {"feed worker", &FeedWorker},
    {"pick wanted", &PickWanted},
    {"fill container", &FillContainer},
    {"pay area", &PayArea},
};

}  // namespace

namespace {
// What the areas and the hungry workers want; the level's goal only when asked.
ItemCounts PlaceNeeds(const GoalScene& s, bool withGoal) {
    ItemCounts w{};
    for (const GoalScene::Area& a : s.areas)
        if (withGoal || !a.endsLevel)
            for (ItemType t : kItemTypes) w[Index(t)] += a.need[Index(t)];
    w[Index(ItemType::Food)] += static_cast<int32_t>(s.hungry.size());
    return w;
}

bool OnlyTheGoalIsOpen(const GoalScene& s) {
    for (const GoalScene::Area& a : s.areas)
        if (!a.endsLevel)
            for (int32_t n : a.need)
                if (n > 0) return false;
    return true;
}
}  // namespace

int32_t GoalScene::ContainerWants(const Container& c) const {
    // The sleigh is paid last, and so is what is made for it: while another area is
    // open, the container's gifts go there instead.
    int32_t have = carried[Index(c.makes)] + c.count;
    for (const Loose& it : items) have += it.type == c.makes ? 1 : 0;
    const int32_t wanted = PlaceNeeds(*this, OnlyTheGoalIsOpen(*this))[Index(c.makes)];
    return std::clamp(wanted - have, 0, std::max(0, c.room));
}

ItemCounts GoalScene::Wanted() const {
    ItemCounts w = PlaceNeeds(*this, true);
    for (const Container& c : containers) w[Index(c.type)] += ContainerWants(c);
    return w;
}

std::span<const NextGoal::Kind> NextGoal::Kinds() { return kKinds; }

bool NextGoal::ChooseIn(const GoalScene& scene, Goal& out) {
    if (!scene.hasPlayer) return false;
    for (const Kind& k : kKinds) {
        Goal g;
        if (k.find(scene, g)) {
            g.kind = k.name;
            out = g;
            return true;
        }
    }
    return false;
}

void NextGoal::Gather(sw::World& world) {
    GoalScene& s = scene_;
    PlayerController* player = PlayerController::Instance.Get();
    s.hasPlayer = player != nullptr;
    s.areas.clear();
    s.hungry.clear();
    s.items.clear();
    s.containers.clear();
    s.carried = {};
    if (!player) return;
    s.from = player->transform().position();
    s.hasRoom = player->HasStoreSpace();
    for (ItemType t : kItemTypes) s.carried[Index(t)] = player->ItemCount(t);
    // The world lists what is enabled, so a look costs what is in play, not what the
    // scene holds (pooled items put away, buildings not yet shown).
    const Sleigh* sleigh = Sleigh::Instance.Get();
    const SpendArea* goal = sleigh ? sleigh->TargetArea.Get() : nullptr;
    for (SpendArea* a : world.Enabled<SpendArea>()) {
        if (!IsOpen(*a)) continue;
        GoalScene::Area& e = s.areas.emplace_back();
        e.target = &a->gameObject();
        e.position = a->transform().position();
        e.endsLevel = a == goal;
        e.order = a->gameObject().sequence();
        for (ItemType t : kItemTypes) e.need[Index(t)] = Need(*a, t);
    }
    for (Agent* a : world.Enabled<Agent>())
        if (a->IsInQueue()) s.hungry.push_back({&a->gameObject(), a->transform().position(), a->gameObject().sequence()});
    for (Factory_gift2* f : world.Enabled<Factory_gift2>()) {
        FactoryContainer* c = f->Container.Get();
        const ItemSpawner* out = f->Spawner.Get();
        const Item* product = out ? out->TargetItem.Get() : nullptr;
        if (!c || !c->isActiveAndEnabled() || !product) continue;
        s.containers.push_back({&c->gameObject(), c->transform().position(), c->Type, c->MaxAmount - c->Count(),
                                product->Type, c->Count(), f->gameObject().sequence()});
    }
    for (Item* it : world.Enabled<Item>())
        if (IsPickable(*it))
            s.items.push_back({&it->gameObject(), it->transform().position(), it->Type, it->gameObject().sequence()});
}

bool NextGoal::Choose(sw::World& world, Goal& out, sw::Ref<sw::GameObject> avoid) {
    Gather(world);
    scene_.avoid = avoid;
    return ChooseIn(scene_, out);
}

bool NextGoal::StillWanted(const Goal& goal) {
    sw::GameObject* go = goal.target.Get();
    PlayerController* player = PlayerController::Instance.Get();
    if (!go || !go->activeInHierarchy() || !player) return false;
    if (Item* it = go->GetComponent<Item>()) return IsPickable(*it) && player->HasStoreSpace();
    if (SpendArea* a = go->GetComponent<SpendArea>()) {
        if (!IsOpen(*a)) return false;
        for (ItemType t : kItemTypes)
            if (player->ItemCount(t) > 0 && Need(*a, t) > 0) return true;
        return false;
    }
    if (FactoryContainer* c = go->GetComponent<FactoryContainer>())
        return c->isActiveAndEnabled() && c->Count() < c->MaxAmount && player->ItemCount(c->Type) > 0;
    if (Agent* a = go->GetComponent<Agent>()) return a->IsInQueue() && player->ItemCount(ItemType::Food) > 0;
    return false;
}

