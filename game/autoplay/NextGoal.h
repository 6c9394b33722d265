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

// What the scene shows this frame, gathered once for every goal kind.
struct GoalScene {
    sw::World* world = nullptr;
    PlayerController* player = nullptr;
    Vec3 from{0.0f};
    std::array<int32_t, kItemTypeCount> carried{};
    // Items still wanted by the places that take them, beyond what is already flying there.
    std::array<int32_t, kItemTypeCount> wanted{};
    bool hasRoom = false;
};

class NextGoal {
public:
    // The first goal the table finds; false when there is nothing to do now.
    static bool Choose(sw::World& world, Goal& out);
    // Whether a hand-over goal still has something to take from the player.
    static bool StillWanted(const Goal& goal);
    // The table's kinds in the order they are tried (for logs and tests).
    static std::vector<const char*> Kinds();

    static void Gather(sw::World& world, GoalScene& scene);
};
