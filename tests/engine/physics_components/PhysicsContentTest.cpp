// A yard authored in JSON: colliders, bodies, navmesh markers and an agent read by the
// content loader, then played.
#include "PhysicsComponentSupport.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/content/Content.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavSystem.h"
#include "engine/nav/RegisterNavTypes.h"

namespace sw::test {
namespace {

class YardScene : public PhysicsScene {
public:
    void SetUp() override {
        PhysicsScene::SetUp();
        RegisterNavTypes();
        TypeRegistry::Instance().Ensure<TriggerLog>();
        ASSERT_TRUE(content.LoadScene("scenes/yard.json")) << ::testing::PrintToString(content.Errors());
        for (const char* name : {"DropZone", "Player"}) Get<TriggerLog>(name).log = &log;
    }
    // The component of an authored object; a missing one fails the test.
    template <class T>
    T& Get(const char* objectName) {
        GameObject* go = world.Find(objectName);
        T* c = go ? go->GetComponent<T>() : nullptr;
        if (!c) throw std::runtime_error(std::string("no ") + T::StaticType().name + " on " + objectName);
        return *c;
    }
    Content content{std::filesystem::path(SW_SOURCE_DIR) / "tests/scenarios/physics", world};
};

TEST_F(YardScene, AuthoredFieldsAreRead) {
    auto* zone = &Get<BoxCollider>("DropZone");
    EXPECT_TRUE(zone->isTrigger);
    EXPECT_EQ(zone->size, glm::vec3(3, 1, 2));
    EXPECT_EQ(zone->center, glm::vec3(0, 0.5f, 0));
    auto* capsule = &Get<CapsuleCollider>("Player");
    EXPECT_FLOAT_EQ(capsule->radius, 0.4f);
    EXPECT_FLOAT_EQ(capsule->height, 1.8f);
    auto* pine = &Get<NavObstacle>("Pine");
    EXPECT_EQ(pine->shape, NavObstacleShape::Cylinder);
    EXPECT_FLOAT_EQ(pine->radius, 0.8f);
    auto* agent = &Get<NavAgent>("Worker");
    EXPECT_FLOAT_EQ(agent->speed, 2.5f);
    EXPECT_FLOAT_EQ(agent->acceleration, 10.0f);
    EXPECT_FLOAT_EQ(agent->angularSpeed, 360.0f);
    EXPECT_FLOAT_EQ(agent->stoppingDistance, 0.3f);
    EXPECT_TRUE(agent->isOnNavMesh());  // placed while the scene was activated
}

TEST_F(YardScene, PlayerSlidesPastTheCrateIntoTheZoneAndWorkerWalksAroundThePine) {
    auto& body = Get<CharacterBody>("Player");
    Transform& player = world.Find("Player")->transform();
    player.SetPosition({0.2f, 0, -3});
    auto* worker = &Get<NavAgent>("Worker");
    ASSERT_TRUE(worker->SetDestination({7, 0, 0}));

    std::vector<std::string> all;
    for (int i = 0; i < 220; ++i) {
        body.Move({0.01f, 0, 0.1f});  // into the crate, along its face and off its end
        for (const std::string& m : Step()) all.push_back(m);
        const glm::vec2 out(std::max(std::abs(player.position().x) - 1.0f, 0.0f),
                            std::max(std::abs(player.position().z - 2.0f) - 0.5f, 0.0f));
        EXPECT_GT(glm::length(out), 0.39f) << "into the crate at step " << i;
        const glm::vec3 w = world.Find("Worker")->transform().position();
        EXPECT_GT(glm::distance(glm::vec2(w.x, w.z), glm::vec2(4, 0)), 0.8f) << "inside the pine at step " << i;
    }
    // The player crossed the zone: each side was told once on the way in and once out.
    // The player's collider joined the physics world first (at its first move), so its
    // side of the pair is told first.
    EXPECT_EQ(all, (std::vector<std::string>{"Player+DropZone", "DropZone+Player", "Player-DropZone",
                                             "DropZone-Player"}));
    EXPECT_GT(player.position().x, 1.4f);
    EXPECT_GT(player.position().z, 6.5f);
    EXPECT_LE(worker->remainingDistance(), worker->stoppingDistance);
    EXPECT_LT(glm::distance(world.Find("Worker")->transform().position(), glm::vec3(7, 0, 0)), 0.35f);
}

}  // namespace
}  // namespace sw::test
