#pragma once
// The next thing worth doing, read from what the scene shows: what the open areas still
// need, what lies on grids and plants ready to pick, which workers ask for food, and
// what the player carries. Autoplay walks there and the guidance marker points there, so
// both always agree.
//
// Goals come from a table of kinds, tried in order; each kind looks at the scene and
// offers its nearest goal or none. A new kind of place (a container, the sleigh) is one
// more row. The rows read only the plain snapshot below, so each can be tried on a scene
// written by hand.
#include <array>
#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "game/core/GameTypes.h"

namespace sw {
class World;
class GameObject;
}  // namespace sw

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

using ItemCounts = std::array<int32_t, kItemTypeCount>;

// What the scene shows this frame, gathered once for every goal kind. The lists keep
// their memory from one look to the next.
//
// Where two candidates are equally good, the one with the lower `order` wins, and of
// equal orders the one listed first. Gathered from the world, `order` is the object's
// sequence (the order of a walk over the scene), so the choice does not depend on the
// order in which the world happens to list what is enabled.
struct GoalScene {
    struct Area {  // an open spend area: active and not yet paid
        sw::Ref<sw::GameObject> target;
        Vec3 position{0.0f};
        ItemCounts need{};  // what its table still counts, less what is already on its way
        bool endsLevel = false;  // the sleigh's: paying it in full ends the level
        uint64_t order = 0;
    };
    struct Worker {  // a worker in the hungry queue
        sw::Ref<sw::GameObject> target;
        Vec3 position{0.0f};
        uint64_t order = 0;
    };
    struct Loose {  // an item lying free to pick: on a grid, a plant or the start heap
        sw::Ref<sw::GameObject> target;
        Vec3 position{0.0f};
        ItemType type = ItemType::Gift1;
        uint64_t order = 0;
    };
    struct Container {  // the container of a running factory
        sw::Ref<sw::GameObject> target;
        Vec3 position{0.0f};
        ItemType type = ItemType::Gift1;   // what it takes
        int32_t room = 0;                  // items it still takes
        ItemType makes = ItemType::Gift2;  // what its factory turns them into
        int32_t count = 0;                 // items in it, each still to become one of `makes`
        uint64_t order = 0;                // its factory's
    };

    bool hasPlayer = false;
    Vec3 from{0.0f};  // where the player stands
    ItemCounts carried{};
    bool hasRoom = false;  // the pile takes more
    sw::Ref<sw::GameObject> avoid;  // a goal passed over for now
    std::vector<Area> areas;
    std::vector<Worker> hungry;
    std::vector<Loose> items;
    std::vector<Container> containers;

    // Items still wanted by the places that take them, beyond what is already flying there.
    ItemCounts Wanted() const;
    // How many more of its kind a container should get: as many as its product is still
    // short of what the areas and workers want (the sleigh's wants only once no other
    // area is open), once what is carried, what lies free and what the container already
    // holds are counted; never more than its room. A product nobody waits for is not
    // worth a gift.
    int32_t ContainerWants(const Container& c) const;
};

class NextGoal {
public:
    struct Kind {
        const char* name;
        bool (*find)(const GoalScene&, Goal&);
    };
    // The rows, in the order they are tried.
    static std::span<const Kind> Kinds();

    // The first goal the table finds in `scene`; false when there is nothing to do now.
    static bool ChooseIn(const GoalScene& scene, Goal& out);
    // Looks at the world and chooses, passing `avoid` over.
    bool Choose(sw::World& world, Goal& out, sw::Ref<sw::GameObject> avoid = {});
    // Whether a goal is still worth going on with: the item still lies free and the pile
    // has room, or the place still takes something the player carries.
    static bool StillWanted(const Goal& goal);

    const GoalScene& scene() const { return scene_; }

private:
    void Gather(sw::World& world);
    GoalScene scene_;
};
