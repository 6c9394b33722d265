#include "game/autoplay/NextGoal.h"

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
    Vec3 from;
    const sw::GameObject* avoid = nullptr;
    float best = std::numeric_limits<float>::infinity();
    bool found = false;
    bool Offer(const sw::Behaviour& b) {
        if (&b.gameObject() == avoid) return false;
        const float d = FlatDistance(from, b.transform().position());
        if (d >= best) return false;
        best = d;
        found = true;
        return true;
    }
};

// Carried items that an open area wants: stand in the nearest such area.
bool PayArea(const GoalScene& s, Goal& g) {
    Nearest n{s.from, s.avoid};
    for (SpendArea* a : s.areas) {
        bool takes = false;
        for (ItemType t : kItemTypes) takes = takes || (s.carried[Index(t)] > 0 && Need(*a, t) > 0);
        if (takes && n.Offer(*a)) {
            g.action = Goal::Action::HandOver;
            g.position = a->transform().position();
            g.reach = 1.0f;  // well inside the patch
            g.target = &a->gameObject();
        }
    }
    return n.found;
}

// Food on the pile and a worker asking for it: stand by the nearest hungry worker.
bool FeedWorker(const GoalScene& s, Goal& g) {
    if (s.carried[Index(ItemType::Food)] == 0) return false;
    Nearest n{s.from, s.avoid};
    for (Agent* a : s.agents) {
        if (n.Offer(*a)) {
            g.action = Goal::Action::HandOver;
            g.position = a->transform().position();
            g.reach = 0.9f;  // beside the worker, not on it
            g.target = &a->gameObject();
        }
    }
    return n.found;
}

// Room on the pile and an item lying free of a kind something still wants: walk over
// the nearest.
bool PickWanted(const GoalScene& s, Goal& g) {
    if (!s.hasRoom) return false;
    Nearest n{s.from, s.avoid};
    for (Item* it : s.items) {
        if (s.wanted[Index(it->Type)] <= s.carried[Index(it->Type)]) continue;
        if (n.Offer(*it)) {
            g.action = Goal::Action::Pick;
            g.position = it->transform().position();
            g.target = &it->gameObject();
        }
    }
    return n.found;
}

// Room in a factory's container and its kind on the pile: stand in the nearest.
bool FillContainer(const GoalScene& s, Goal& g) {
    Nearest n{s.from, s.avoid};
    for (FactoryContainer* c : s.containers) {
        if (c->Count() >= c->MaxAmount || s.carried[Index(c->Type)] == 0) continue;
        if (n.Offer(*c)) {
            g.action = Goal::Action::HandOver;
            g.position = c->transform().position();
            g.reach = 1.0f;
            g.target = &c->gameObject();
        }
    }
    return n.found;
}

struct GoalKind {
    const char* name;
    bool (*find)(const GoalScene&, Goal&);
};

// Tried in order: a hungry worker first (a tired one stops the factory), then fill the
// pile with what is wanted, then hand it over; a pile is never topped up with what
// nobody waits for.
constexpr GoalKind kKinds[] = {
    {"feed worker", &FeedWorker},
    {"pick wanted", &PickWanted},
    {"pay area", &PayArea},
    {"fill container", &FillContainer},
};

}  // namespace

void NextGoal::Gather(sw::World& world) {
    GoalScene& s = scene_;
    s.player = PlayerController::Instance.Get();
    s.areas.clear();
    s.agents.clear();
    s.items.clear();
    s.containers.clear();
    s.carried = {};
    s.wanted = {};
    if (!s.player) return;
    s.from = s.player->transform().position();
    s.hasRoom = s.player->HasStoreSpace();
    for (ItemType t : kItemTypes) s.carried[Index(t)] = s.player->ItemCount(t);
    world.FindObjectsOfType(s.areas);
    std::erase_if(s.areas, [](SpendArea* a) { return !IsOpen(*a); });
    for (SpendArea* a : s.areas)
        for (ItemType t : kItemTypes) s.wanted[Index(t)] += Need(*a, t);
    world.FindObjectsOfType(s.agents);
    std::erase_if(s.agents, [](Agent* a) { return !a->IsInQueue(); });
    s.wanted[Index(ItemType::Food)] += static_cast<int32_t>(s.agents.size());
    world.FindObjectsOfType(s.containers);
    std::erase_if(s.containers, [](FactoryContainer* c) { return !c->isActiveAndEnabled(); });
    for (FactoryContainer* c : s.containers) s.wanted[Index(c->Type)] += std::max(0, c->MaxAmount - c->Count());
    world.FindObjectsOfType(s.items);
    std::erase_if(s.items, [](Item* it) { return !IsPickable(*it); });
}

bool NextGoal::Choose(sw::World& world, Goal& out, const sw::GameObject* avoid) {
    Gather(world);
    scene_.avoid = avoid;
    if (!scene_.player) return false;
    for (const GoalKind& k : kKinds) {
        Goal g;
        if (k.find(scene_, g)) {
            g.kind = k.name;
            out = g;
            return true;
        }
    }
    return false;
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

