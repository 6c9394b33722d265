#pragma once
// The next thing worth doing, read from what the scene shows: what the open areas still
// need, what lies on grids and plants ready to pick, which workers ask for food, and
// what the player carries. Autoplay walks there and the guidance marker points there, so
// both always agree.
//
// Goals come from a table of kinds, tried in order; each kind looks at the scene and
// offers its nearest goal or none. A new kind of place (a container, the sleigh) is one
// more row.
#include <array>
#include <vector>

#include "engine/core/Ref.h"
#include "game/core/GameTypes.h"

namespace sw {
class World;
class GameObject;
}  // namespace sw
class PlayerController;
class SpendArea;
class Agent;
class Item;
class FactoryContainer;

struct Goal {
    enum class Action {
        Pick,      // walk over the item
        HandOver,  // stand inside the place with the finger lifted
    };
    const char* kind = "";  // the table row that chose it
    Action action = Action::Pick;
    Vec3 position{0.0f};
    float reach = 0.35f;  // how close (metres, on the ground) counts as there
    sw::Ref<sw::GameObject> target;
};

// What the scene shows this frame, gathered once for every goal kind. The lists keep
// their memory from one look to the next.
struct GoalScene {
    PlayerController* player = nullptr;
    std::vector<SpendArea*> areas;  // open: active and not yet paid
    std::vector<Agent*> agents;
    std::vector<Item*> items;  // lying free to pick
    std::vector<FactoryContainer*> containers;
    Vec3 from{0.0f};
    std::array<int32_t, kItemTypeCount> carried{};
    // Items still wanted by the places that take them, beyond what is already flying there.
    std::array<int32_t, kItemTypeCount> wanted{};
    bool hasRoom = false;
    const sw::GameObject* avoid = nullptr;
};

class NextGoal {
public:
    // The first goal the table finds, passing `avoid` over; false when there is nothing
    // to do now.
    bool Choose(sw::World& world, Goal& out, const sw::GameObject* avoid = nullptr);
    // Whether a goal is still worth going on with: the item still lies free and the pile
    // has room, or the place still takes something the player carries.
    static bool StillWanted(const Goal& goal);

    const GoalScene& scene() const { return scene_; }

private:
    void Gather(sw::World& world);
    GoalScene scene_;
};
