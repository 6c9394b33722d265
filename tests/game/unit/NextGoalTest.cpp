// Each row of the next-goal table on a scene written by hand: what the player carries,
// the open areas, hungry workers, loose items and containers in; the goal chosen out.
#include <algorithm>
#include <functional>
#include <map>

#include "GameFixture.h"
#include "game/autoplay/NextGoal.h"

namespace {

// Runs hand-written scenes through the goal rows and checks which object comes out as the target.
// Each case fills a SceneWriter, which makes a named world object for every place or item and
// lists it in a GoalScene. Check then asks one row to search that scene, while the last test lets
// ChooseIn go through the whole table. The result is compared by the target's name, so names
// within one case must differ. Cases of one test share the fixture's world, but each gets a new
// writer and so starts from an empty scene.
constexpr ItemType G1 = ItemType::Gift1, G2 = ItemType::Gift2, Food = ItemType::Food, Gold = ItemType::GoldBar;

// Kinds that are not listed stay at zero, so Counts({}) describes an area that owes nothing more.
// The kind's enum value is the index, and a kind listed twice keeps the later number rather than
// the sum.
ItemCounts Counts(std::initializer_list<std::pair<ItemType, int32_t>> kinds) {
    ItemCounts c{};
    for (auto [t, n] : kinds) c[static_cast<size_t>(t)] = n;
    return c;
}

// Writes a scene for the rows; every place or item is a named object of the world, so a
// goal reads back as the name of what it points at, and carries its object's sequence as
// its order, as a look at the world does. The player stands at the origin.
class SceneWriter {
public:
    // A case starts with a player present and room on the pile; it has to switch either off itself
    // to test its absence.
    explicit SceneWriter(sw::World& w) : world_(w) {
        scene.hasPlayer = true;
        scene.hasRoom = true;
    }
    // Sets the number for this kind and leaves the others alone, so calls for different kinds
    // build up a mixed pile, while a second call for the same kind replaces the first.
    SceneWriter& Carry(ItemType t, int32_t n) {
        scene.carried[static_cast<size_t>(t)] = n;
        return *this;
    }
    // Room is a flag of its own: Carry never clears it, however large the number, so a case about
    // a full pile must call this.
    SceneWriter& PileFull() {
        scene.hasRoom = false;
        return *this;
    }
    // `need` is what the area still waits for, not its full price. The sign of `x` picks the side
    // of the player, so -12 is farther away than 2.
    SceneWriter& Area(const char* name, float x, ItemCounts need) {
        scene.areas.push_back({Object(name, x), At(x), need, false, lastOrder_});
        return *this;
    }
    // The sleigh's area: paying it ends the level.
    SceneWriter& Sleigh(float x, ItemCounts need) {
        scene.areas.push_back({Object("Sleigh", x), At(x), need, true, lastOrder_});
        return *this;
    }
    SceneWriter& Hungry(const char* name, float x) {
        scene.hungry.push_back({Object(name, x), At(x), lastOrder_});
        return *this;
    }
    SceneWriter& Loose(const char* name, float x, ItemType t) {
        scene.items.push_back({Object(name, x), At(x), t, lastOrder_});
        return *this;
    }
    // A container taking `t` for a factory that makes Gift2.
    SceneWriter& Container(const char* name, float x, ItemType t, int32_t room, int32_t inside = 0) {
        // `room` is how many more it can take and `inside` how many it already holds. The two are
        // independent here: a case may give room 5 with 5 inside, and the rows count what is
        // inside as product on its way.
        scene.containers.push_back({Object(name, x), At(x), t, room, G2, inside, lastOrder_});
        return *this;
    }
    // Must come after the call that writes the place, because at() throws for a name not yet
    // known.
    SceneWriter& Avoid(const char* name) {
        scene.avoid = objects_.at(name);
        return *this;
    }
    // Lists everything in the reverse of the order it was written, as the world may.
    SceneWriter& ListedBackwards() {
        // Each list is turned round by itself. The order number sits in the entry and moves along
        // with it, so the list position and the age of the object no longer agree.
        std::reverse(scene.areas.begin(), scene.areas.end());
        std::reverse(scene.hungry.begin(), scene.hungry.end());
        std::reverse(scene.items.begin(), scene.items.end());
        std::reverse(scene.containers.begin(), scene.containers.end());
        return *this;
    }
    // Goes through the same At() as the entry did, so the result is bit for bit equal and can be
    // compared without a tolerance. For x = -12 it is about (-7.2, 2, -9.6), which is 12 away on
    // the ground.
    Vec3 PositionOf(const std::string& name) const { return At(xs_.at(name)); }

    GoalScene scene;

private:
    // Along a line at a slant, so the distance on the ground is |x| and height is ignored.
    static Vec3 At(float x) { return {x * 0.6f, 2.0f, x * 0.8f}; }
    // Every entry is made through here, which keeps the name, the position and the order number in
    // step. Reusing a name within a case would make Avoid and PositionOf answer for the later
    // object.
    sw::Ref<sw::GameObject> Object(const char* name, float x) {
        sw::GameObject* go = world_.CreateObject(name);
        lastOrder_ = go->sequence();  // a braced list runs Object() before it reads this
        objects_[name] = go;
        xs_[name] = x;
        return go;
    }
    sw::World& world_;
    std::map<std::string, sw::Ref<sw::GameObject>> objects_;
    std::map<std::string, float> xs_;
    uint64_t lastOrder_ = 0;
};

// One scene and the answer expected from one row. The scene is a function because its objects can
// be made only once the test's world exists.
struct RowCase {
    const char* what;
    const char* row;
    std::function<void(SceneWriter&)> write;
    const char* chosen;  // the name of the goal's target; nullptr: the row offers nothing
    // Three of the four rows hand something over, so only the cases for picking have to name their
    // action.
    Goal::Action action = Goal::Action::HandOver;
};

class NextGoalRows : public GameFixture {
protected:
    // A name that matches no row gives nullptr, which Check reports as a failure, so a mistyped or
    // renamed row can't pass unnoticed.
    static const NextGoal::Kind* Row(const char* name) {
        for (const NextGoal::Kind& k : NextGoal::Kinds())
            if (std::string_view(k.name) == name) return &k;
        return nullptr;
    }
    // Calls the row's find directly, so a case isn't affected by rows that stand earlier in the
    // table.
    void Check(const std::vector<RowCase>& cases) {
        for (const RowCase& c : cases) {
            SCOPED_TRACE(std::string(c.row) + ": " + c.what);
            const NextGoal::Kind* row = Row(c.row);
            // A failed ASSERT leaves Check and skips the remaining cases; a failed EXPECT lets
            // them run. ASSERT is used where going on would read through a null pointer or an
            // unfilled goal.
            ASSERT_NE(row, nullptr);
            SceneWriter w(*world);
            c.write(w);
            Goal g;
            const bool found = row->find(w.scene, g);
            if (!c.chosen) {
                // The target may still be empty when the row found nothing, so the message tests
                // it before asking for a name.
                EXPECT_FALSE(found) << "chose " << (g.target ? g.target->name() : "?");
                continue;
            }
            ASSERT_TRUE(found);
            ASSERT_TRUE(g.target);
            EXPECT_EQ(g.target->name(), c.chosen);
            // Checks that the goal carries the position written in the scene: the new world object
            // itself is never moved there.
            EXPECT_EQ(g.position, w.PositionOf(c.chosen));
            EXPECT_EQ(g.action, c.action);
        }
    }
};

TEST_F(NextGoalRows, PayAreaStandsInTheAreaNearestToPaidThatTakesSomethingCarried) {
    // The order of the comparisons, by example: the area owing 4 at distance 12 beats the one
    // owing 9 at distance 2, so the amount left comes before the distance. Only with 5 owed on
    // both sides does distance 4 beat 9. The sleigh loses to any other payable area, even when it
    // owes 2 at distance 1 against 20 at distance 9.
    Check({
        {"the one with least left, though farther", "pay area",
         [](SceneWriter& w) { w.Carry(G1, 3).Area("Near", 2, Counts({{G1, 9}})).Area("Cheap", -12, Counts({{G1, 4}})); },
         "Cheap"},
        {"least left counts every kind", "pay area",
         [](SceneWriter& w) {
             // Mixed owes 3 + 4 = 7 and Plain owes 6, so Plain wins from farther away. Counting
             // only the carried kind would give 3 against 6 and choose Mixed.
             w.Carry(G1, 3).Area("Mixed", 2, Counts({{G1, 3}, {G2, 4}})).Area("Plain", 9, Counts({{G1, 6}}));
         },
         "Plain"},
        {"equal: the nearest", "pay area",
         [](SceneWriter& w) { w.Carry(G1, 3).Area("Far", 9, Counts({{G1, 5}})).Area("Near", -4, Counts({{G1, 5}})); }, "Near"},
        {"a cheaper area wants only what is not carried", "pay area",
         [](SceneWriter& w) { w.Carry(G1, 3).Area("Wrapped", 2, Counts({{G2, 1}})).Area("Plain", 7, Counts({{G1, 8}})); },
         "Plain"},
        {"a second kind carried is enough", "pay area",
         [](SceneWriter& w) { w.Carry(G1, 2).Carry(Gold, 1).Area("Research", 5, Counts({{Gold, 3}})); }, "Research"},
        {"the sleigh last, though nearer and cheaper", "pay area",
         [](SceneWriter& w) { w.Carry(G1, 3).Sleigh(1, Counts({{G1, 2}})).Area("Site", 9, Counts({{G1, 20}})); }, "Site"},
        {"the sleigh once no other area takes the pile", "pay area",
         [](SceneWriter& w) { w.Carry(G1, 3).Sleigh(9, Counts({{G1, 20}})).Area("Wrapped", 2, Counts({{G2, 2}})); },
         "Sleigh"},
        {"nothing carried", "pay area", [](SceneWriter& w) { w.Area("Open", 3, Counts({{G1, 5}})); }, nullptr},
        {"what is owed is already flying in", "pay area",
         [](SceneWriter& w) { w.Carry(G1, 4).Area("Paid", 3, Counts({})); }, nullptr},
        {"the chosen one is passed over", "pay area",
         [](SceneWriter& w) {
             // Both areas owe 2, so distance would decide for Near at 1. Avoiding it must remove
             // it from the choice and not end the search.
             w.Carry(G1, 4).Area("Near", 1, Counts({{G1, 2}})).Area("Other", 8, Counts({{G1, 2}})).Avoid("Near");
         },
         "Other"},
        {"the only one is passed over", "pay area",
         [](SceneWriter& w) { w.Carry(G1, 4).Area("Near", 1, Counts({{G1, 2}})).Avoid("Near"); }, nullptr},
    });
}

TEST_F(NextGoalRows, FeedWorkerTakesFoodToTheNearestHungryWorker) {
    // Distance is taken without its sign: -12 is 12 away and loses to 6. A comparison of the raw
    // numbers would choose Far.
    Check({
        {"nearest of two", "feed worker",
         [](SceneWriter& w) { w.Carry(Food, 1).Hungry("Far", -12).Hungry("Near", 6); }, "Near"},
        {"no food on the pile", "feed worker", [](SceneWriter& w) { w.Carry(G1, 5).Hungry("Hungry", 2); }, nullptr},
        {"nobody hungry", "feed worker", [](SceneWriter& w) { w.Carry(Food, 3); }, nullptr},
        {"the nearest is passed over", "feed worker",
         [](SceneWriter& w) { w.Carry(Food, 2).Hungry("Near", 1).Hungry("Other", 3).Avoid("Near"); }, "Other"},
    });
}

TEST_F(NextGoalRows, PickWantedWalksOverTheNearestItemSomethingStillWaitsFor) {
    constexpr auto kPick = Goal::Action::Pick;
    // An item is worth a walk while the scene wants more of its kind than the pile holds. Two
    // wanted and two carried gives nothing to pick; three wanted and two carried leaves one to
    // fetch.
    Check({
        {"an area's kind, past a nearer one nobody wants", "pick wanted",
         [](SceneWriter& w) { w.Area("Site", 20, Counts({{G1, 2}})).Loose("Wrapped", 1, G2).Loose("Plain", 4, G1); },
         "Plain", kPick},
        {"nearest of two wanted", "pick wanted",
         [](SceneWriter& w) { w.Area("Site", 20, Counts({{G1, 2}})).Loose("Far", -9, G1).Loose("Near", 3, G1); }, "Near",
         kPick},
        {"the pile is full", "pick wanted",
         [](SceneWriter& w) { w.PileFull().Area("Site", 20, Counts({{G1, 2}})).Loose("Plain", 4, G1); }, nullptr},
        {"the pile already holds all that is wanted", "pick wanted",
         [](SceneWriter& w) { w.Carry(G1, 2).Area("Site", 20, Counts({{G1, 2}})).Loose("Plain", 4, G1); }, nullptr},
        {"one more than carried is still wanted", "pick wanted",
         [](SceneWriter& w) { w.Carry(G1, 2).Area("Site", 20, Counts({{G1, 3}})).Loose("Plain", 4, G1); }, "Plain", kPick},
        {"needs add up over areas", "pick wanted",
         [](SceneWriter& w) {
             // A wants 1 and B wants 2, together 3, against 2 carried. Neither area alone wants
             // more than the pile holds, so the item is chosen only if the needs are summed.
             w.Carry(G1, 2).Area("A", 20, Counts({{G1, 1}})).Area("B", -20, Counts({{G1, 2}})).Loose("Plain", 4, G1);
         },
         "Plain", kPick},
        {"a hungry worker wants food", "pick wanted",
         [](SceneWriter& w) { w.Hungry("Worker", 10).Loose("Apple", 5, Food).Loose("Plain", 2, G1); }, "Apple", kPick},
        {"a container wants its kind while its product is wanted", "pick wanted",
         [](SceneWriter& w) { w.Area("Sleigh", 20, Counts({{G2, 2}})).Container("Hopper", 10, G1, 3).Loose("Plain", 2, G1); },
         "Plain", kPick},
        {"a full container wants nothing", "pick wanted",
         [](SceneWriter& w) { w.Area("Sleigh", 20, Counts({{G2, 2}})).Container("Hopper", 10, G1, 0).Loose("Plain", 2, G1); },
         nullptr},
        {"a container whose product nobody waits for wants nothing", "pick wanted",
         [](SceneWriter& w) { w.Container("Hopper", 10, G1, 5).Loose("Plain", 2, G1); }, nullptr},
        {"a container wants no more than its product is short", "pick wanted",
         [](SceneWriter& w) {
             // Three products are wanted and two gifts are already inside, so the container is
             // short of one, although it has room for nine. The one gift carried covers that, and
             // the loose one stays where it is.
             w.Carry(G1, 1).Area("Sleigh", 20, Counts({{G2, 3}})).Container("Hopper", 10, G1, 9, 2).Loose("Plain", 2, G1);
         },
         nullptr},
        {"nothing is wanted", "pick wanted", [](SceneWriter& w) { w.Loose("Plain", 2, G1); }, nullptr},
        {"the nearest is passed over", "pick wanted",
         [](SceneWriter& w) {
             w.Area("Site", 20, Counts({{G1, 5}})).Loose("Near", 1, G1).Loose("Other", 6, G1).Avoid("Near");
         },
         "Other", kPick},
    });
}

TEST_F(NextGoalRows, FillContainerFeedsTheNearestContainerWhoseProductIsStillShort) {
    // The sleigh waits for five wrapped gifts; the containers' factories make them.
    auto sleigh = [](SceneWriter& w) -> SceneWriter& { return w.Carry(G1, 4).Area("Sleigh", 30, Counts({{G2, 5}})); };
    // The helper writes its place with Area, not Sleigh, so despite the name it doesn't count as
    // the end of the level and its wants hold at once. The cases about the real sleigh rule call
    // Sleigh themselves.
    Check({
        {"nearest of two", "fill container",
         [&](SceneWriter& w) { sleigh(w).Container("Far", 15, G1, 5).Container("Near", -3, G1, 1); }, "Near"},
        {"a nearer one takes another kind", "fill container",
         [&](SceneWriter& w) { sleigh(w).Container("Food", 2, Food, 5).Container("Plain", 8, G1, 5); }, "Plain"},
        {"full", "fill container", [&](SceneWriter& w) { sleigh(w).Container("Hopper", 3, G1, 0); }, nullptr},
        {"its kind not carried", "fill container",
         [](SceneWriter& w) { w.Carry(G2, 4).Area("Sleigh", 30, Counts({{G2, 5}})).Container("Hopper", 3, G1, 5); }, nullptr},
        {"nobody waits for its product", "fill container",
         [](SceneWriter& w) { w.Carry(G1, 4).Area("Site", 30, Counts({{G1, 5}})).Container("Hopper", 3, G1, 5); }, nullptr},
        {"what it holds covers the need", "fill container",
         [&](SceneWriter& w) { sleigh(w).Container("Hopper", 3, G1, 5, 5); }, nullptr},
        {"what lies free and is carried covers the need", "fill container",
         [&](SceneWriter& w) {
             // Two carried, two lying loose and one inside the container make the five wanted.
             // Take away one loose gift, as a later case does, and four of five leave the
             // container worth filling.
             sleigh(w).Carry(G2, 2).Loose("Wrapped", 9, G2).Loose("Wrapped2", 9.5f, G2).Container("Hopper", 3, G1, 5, 1);
         },
         nullptr},
        {"the sleigh's wants wait while another area is open", "fill container",
         [](SceneWriter& w) {
             // Site wants G1, which the container doesn't produce, and while Site is open the
             // sleigh's five G2 don't count. The product is therefore wanted by nobody, until the
             // next case leaves Site out.
             w.Carry(G1, 4).Sleigh(30, Counts({{G2, 5}})).Area("Site", 9, Counts({{G1, 20}})).Container("Hopper", 3, G1, 5);
         },
         nullptr},
        {"the sleigh's wants once it alone is open", "fill container",
         [](SceneWriter& w) { w.Carry(G1, 4).Sleigh(30, Counts({{G2, 5}})).Container("Hopper", 3, G1, 5); }, "Hopper"},
        {"one still short", "fill container",
         [&](SceneWriter& w) { sleigh(w).Carry(G2, 2).Loose("Wrapped", 9, G2).Container("Hopper", 3, G1, 5, 1); }, "Hopper"},
        {"the nearest is passed over", "fill container",
         [&](SceneWriter& w) { sleigh(w).Container("Near", 1, G1, 5).Container("Other", 4, G1, 5).Avoid("Near"); }, "Other"},
    });
}

// Of two equally good goals each row takes the one whose object was made first, as a walk
// over the scene meets them, however the world lists them.
TEST_F(NextGoalRows, TiesGoToTheObjectMadeFirstWhereverItIsListed) {
    constexpr auto kPick = Goal::Action::Pick;
    // Both listings are needed: a row that simply kept the first entry it met would pass in the
    // order of making and fail when the lists are reversed.
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "listed backwards" : "listed as made");
        auto listed = [backwards](SceneWriter& w) {
            // Has to run after all entries are written, as it turns round only what is in the
            // lists at that moment.
            if (backwards) w.ListedBackwards();
        };
        Check({
            {"pay area", "pay area",
             [&](SceneWriter& w) {
                 // Both owe 4 and stand 5 away on opposite sides, so amount and distance are equal
                 // and only the order number is left to decide.
                 w.Carry(G1, 3).Area("First", 5, Counts({{G1, 4}})).Area("Second", -5, Counts({{G1, 4}}));
                 listed(w);
             },
             "First"},
            {"feed worker", "feed worker",
             [&](SceneWriter& w) {
                 w.Carry(Food, 1).Hungry("First", -6).Hungry("Second", 6);
                 listed(w);
             },
             "First"},
            {"pick wanted", "pick wanted",
             [&](SceneWriter& w) {
                 w.Area("Site", 20, Counts({{G1, 2}})).Loose("First", 3, G1).Loose("Second", -3, G1);
                 listed(w);
             },
             "First", kPick},
            {"fill container", "fill container",
             [&](SceneWriter& w) {
                 // Equal distance and equal room; the factories behind both make the same product,
                 // so nothing but age separates them.
                 w.Carry(G1, 4).Area("Sleigh", 30, Counts({{G2, 5}})).Container("First", 4, G1, 5).Container("Second", -4, G1, 5);
                 listed(w);
             },
             "First"},
        });
    }
}

// The rows are tried in order: a hungry worker comes first, the pile is filled with what
// is wanted before it is handed over, and a container short of its product is served
// before the areas.
TEST_F(NextGoalRows, TheTableTriesItsRowsInOrder) {
    // Names the row expected to win as well as its target, since here the whole table runs and
    // several rows could offer a goal for the same scene.
    struct OrderCase {
        const char* what;
        std::function<void(SceneWriter&)> write;
        const char* kind;  // nullptr: nothing to do
        const char* chosen = nullptr;
    };
    const OrderCase cases[] = {
        {"food for a worker before paying an area",
         [](SceneWriter& w) { w.Carry(Food, 1).Carry(G1, 3).Area("Site", 1, Counts({{G1, 3}})).Hungry("Worker", 9); },
         "feed worker", "Worker"},
        {"picking what is wanted before paying",
         [](SceneWriter& w) { w.Carry(G1, 1).Area("Site", 1, Counts({{G1, 3}})).Loose("Plain", 9, G1); }, "pick wanted",
         "Plain"},
        {"paying once the pile holds all that is wanted",
         [](SceneWriter& w) { w.Carry(G1, 3).Area("Site", 9, Counts({{G1, 3}})).Loose("Plain", 1, G1); }, "pay area",
         "Site"},
        {"a container short of its product before an area",
         [](SceneWriter& w) {
             // Site still wants two G2, which the container's factory makes, so the container at
             // distance 9 goes before the area at 1, though the area would take the carried gift.
             // The full pile keeps the picking row out of it.
             w.PileFull().Carry(G1, 3).Area("Site", 1, Counts({{G1, 1}, {G2, 2}})).Container("Hopper", 9, G1, 4);
         },
         "fill container", "Hopper"},
        {"an area when nobody waits for the container's product",
         [](SceneWriter& w) { w.PileFull().Carry(G1, 3).Area("Site", 9, Counts({{G1, 1}})).Container("Hopper", 1, G1, 4); },
         "pay area", "Site"},
        {"nothing to do", [](SceneWriter& w) { w.Carry(G2, 3).Loose("Plain", 1, G1); }, nullptr},
        {"no player", [](SceneWriter& w) {
             w.Carry(G1, 3).Area("Site", 1, Counts({{G1, 3}}));
             // The scene could otherwise be paid at once, so the missing player is the sole reason
             // for no goal.
             w.scene.hasPlayer = false;
         },
         nullptr},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        SceneWriter w(*world);
        c.write(w);
        Goal g;
        // The same writer as in the row tests, but through the table's own entry point, which also
        // settles the order of the rows.
        const bool found = NextGoal::ChooseIn(w.scene, g);
        if (!c.kind) {
            EXPECT_FALSE(found) << g.kind;
            continue;
        }
        ASSERT_TRUE(found);
        // The kind is a C string, so its text is compared; EXPECT_EQ would compare the two
        // pointers.
        EXPECT_STREQ(g.kind, c.kind);
        ASSERT_TRUE(g.target);
        EXPECT_EQ(g.target->name(), c.chosen);
    }
}

}  // namespace
