#include "game/autoplay/NextGoal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/items/Item.h"
#include "game/items/PlayerController.h"
#include "game/production/Agent.h"
#include "game/production/FactoryContainer.h"
#include "game/spending/SpendArea.h"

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

bool IsOpen(const SpendArea& area) { return area.isActiveAndEnabled() && !area.HasBuilt(); }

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
    bool found = false;
    bool Offer(const sw::Ref<sw::GameObject>& target, Vec3 at) {
        if (s.avoid && target == s.avoid) return false;
        const float d = FlatDistance(s.from, at);
        if (d >= best) return false;
        best = d;
        found = true;
        return true;
    }
};

// Carried items that an open area wants: stand in the nearest such area.
bool PayArea(const GoalScene& s, Goal& g) {
    Nearest n{s};
    for (const GoalScene::Area& a : s.areas) {
        bool takes = false;
        for (ItemType t : kItemTypes) takes = takes || (s.carried[Index(t)] > 0 && a.need[Index(t)] > 0);
        if (takes && n.Offer(a.target, a.position)) {
            g.action = Goal::Action::HandOver;
            g.position = a.position;
            g.reach = 1.0f;  // well inside the patch
            g.target = a.target;
        }
    }
    return n.found;
}

// Food on the pile and a worker asking for it: stand by the nearest hungry worker.
bool FeedWorker(const GoalScene& s, Goal& g) {
    if (s.carried[Index(ItemType::Food)] == 0) return false;
    Nearest n{s};
    for (const GoalScene::Worker& w : s.hungry) {
        if (n.Offer(w.target, w.position)) {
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
        if (n.Offer(it.target, it.position)) {
            g.action = Goal::Action::Pick;
            g.position = it.position;
            g.target = it.target;
        }
    }
    return n.found;
}

// Room in a factory's container and its kind on the pile: stand in the nearest.
bool FillContainer(const GoalScene& s, Goal& g) {
    Nearest n{s};
    for (const GoalScene::Container& c : s.containers) {
        if (c.room <= 0 || s.carried[Index(c.type)] == 0) continue;
        if (n.Offer(c.target, c.position)) {
            g.action = Goal::Action::HandOver;
            g.position = c.position;
            g.reach = 1.0f;
            g.target = c.target;
        }
    }
    return n.found;
}

// Tried in order: a hungry worker first (a tired one stops the factory), then fill the
// pile with what is wanted, then hand it over; a pile is never topped up with what
// nobody waits for.
constexpr NextGoal::Kind kKinds[] = {
    {"feed worker", &FeedWorker},
    {"pick wanted", &PickWanted},
    {"pay area", &PayArea},
    {"fill container", &FillContainer},
};

}  // namespace

ItemCounts GoalScene::Wanted() const {
    ItemCounts w{};
    for (const Area& a : areas)
        for (ItemType t : kItemTypes) w[Index(t)] += a.need[Index(t)];
    w[Index(ItemType::Food)] += static_cast<int32_t>(hungry.size());
    for (const Container& c : containers) w[Index(c.type)] += std::max(0, c.room);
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
    areas_.clear();
    world.FindObjectsOfType(areas_);
    for (SpendArea* a : areas_) {
        if (!IsOpen(*a)) continue;
        GoalScene::Area& e = s.areas.emplace_back();
        e.target = &a->gameObject();
        e.position = a->transform().position();
        for (ItemType t : kItemTypes) e.need[Index(t)] = Need(*a, t);
    }
    agents_.clear();
    world.FindObjectsOfType(agents_);
    for (Agent* a : agents_)
        if (a->IsInQueue()) s.hungry.push_back({&a->gameObject(), a->transform().position()});
    containers_.clear();
    world.FindObjectsOfType(containers_);
    for (FactoryContainer* c : containers_)
        if (c->isActiveAndEnabled())
            s.containers.push_back({&c->gameObject(), c->transform().position(), c->Type, c->MaxAmount - c->Count()});
    items_.clear();
    world.FindObjectsOfType(items_);
    for (Item* it : items_)
        if (IsPickable(*it)) s.items.push_back({&it->gameObject(), it->transform().position(), it->Type});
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

