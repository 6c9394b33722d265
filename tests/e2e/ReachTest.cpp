// With every building of the yard standing (each carves the walkable ground), the player
// can still walk from the start to every patch, shelf and tray.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"
#include "game/items/ItemSpawner.h"
#include "game/items/PlayerController.h"
#include "game/production/FactoryContainer.h"
#include "game/spending/SpendArea.h"
#include "tests/e2e/HeadlessGame.h"

namespace {

using Reach = HeadlessGameTest;

TEST_F(Reach, EveryPatchShelfAndTrayCanBeWalkedToWithEveryBuildingStanding) {
    data = FreshDataDir("reach");
    std::vector<std::string> unreachable;
    size_t places = 0;
    Run(
        10,
        [&](sw::World& w, long f) {
            // The whole check runs once, in frame 5 of the 10, after the scene has had some frames
            // to come up.
            if (f != 5) return;
            // Every obstacle shown, as when everything is built.
            std::vector<sw::NavObstacle*> obstacles;
            w.FindObjectsOfType(obstacles, true);
            // Switching on the obstacle alone is not enough: an inactive ancestor would keep it
            // inactive, so the walk goes up to the root.
            for (sw::NavObstacle* o : obstacles)
                for (sw::Transform* t = &o->transform(); t; t = t->parent()) t->gameObject().SetActive(true);
            sw::NavMesh* mesh = w.Service<sw::NavSystem>()->Mesh();
            // A failure here leaves only this lambda. The run goes on with places still 0, so the
            // count check at the end fails too.
            ASSERT_NE(mesh, nullptr);
            const glm::vec3 start = PlayerController::Instance->transform().position();
            auto check = [&](const sw::Behaviour& b) {
                ++places;
                const glm::vec3 at = b.transform().position();
                glm::vec3 near{0};
                std::vector<glm::vec3> corners;
                bool partial = true;
                // A place may stand on carved ground, so the path leads to the nearest mesh point
                // within the given extents. A partial path, which stops short of that point,
                // counts as unreachable.
                const bool found = mesh->FindNearestPoint(at, near, {2.5f, 4.0f, 2.5f}) &&
                                   mesh->FindPath(start, near, corners, partial) && !partial;
                if (!found) unreachable.push_back(b.transform().Path());
            };
            // Passing true also finds the areas that are still inactive at the start of a game.
            std::vector<SpendArea*> areas;
            w.FindObjectsOfType(areas, true);
            for (SpendArea* a : areas) check(*a);
            std::vector<ItemSpawner*> shelves;
            w.FindObjectsOfType(shelves, true);
            for (ItemSpawner* s : shelves) check(*s);
            std::vector<FactoryContainer*> trays;
            w.FindObjectsOfType(trays, true);
            for (FactoryContainer* t : trays) check(*t);
        },
        [](sw::World&) {});
    // Without this, a scene where nothing was found would pass with an empty unreachable list.
    EXPECT_GT(places, 10u);
    EXPECT_TRUE(unreachable.empty()) << ::testing::PrintToString(unreachable);
}

}  // namespace
