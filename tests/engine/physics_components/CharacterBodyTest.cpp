// The character body: sliding along solid colliders and staying on the navmesh.
#include "PhysicsComponentSupport.h"

#include "engine/nav/NavComponents.h"
#include "engine/nav/RegisterNavTypes.h"

namespace sw::test {
namespace {

class CharacterScene : public PhysicsScene {
public:
    GameObject& Wall(glm::vec3 at, glm::vec3 size) {
        GameObject* go = world.CreateObject("wall");
        go->transform().SetPosition(at);
        go->AddComponent<BoxCollider>()->size = size;
        return *go;
    }
    // Ground whose top is y = 0, `half` metres each way from the origin.
    void Navmesh(float half) {
        RegisterNavTypes();
        GameObject* ground = world.CreateObject("ground");
        auto* walkable = ground->AddComponent<NavWalkable>();
        walkable->size = {2 * half, 1, 2 * half};
        walkable->center = {0, -0.5f, 0};
        world.CreateObject("nav")->AddComponent<NavMeshBuilder>();
    }
    // Moves by `delta` once per physics step, the way a controller does in FixedUpdate.
    void Walk(CharacterBody& body, glm::vec3 delta, int steps) {
        for (int i = 0; i < steps; ++i) {
            body.Move(delta);
            Step();
        }
    }
};

TEST_F(CharacterScene, SlidesAlongAWallInsteadOfPassingThrough) {
    Wall({2, 1, 0}, {1, 3, 20});  // its near face at x = 1.5
    GameObject& player = Walker("player", {0, 0, 0});
    Walk(*player.GetComponent<CharacterBody>(), {0.1f, 0, 0.1f}, 50);
    const glm::vec3 p = player.transform().position();
    EXPECT_LE(p.x, 1.5f - 0.4f + 0.01f);
    EXPECT_GT(p.x, 1.0f);                 // it got to the wall
    EXPECT_NEAR(p.z, 5.0f, 0.05f);        // and the motion along it went on
    EXPECT_FLOAT_EQ(p.y, 0.0f);
}

TEST_F(CharacterScene, ColliderOnAChildSlidesTheBodyObject) {
    Wall({2, 1, 0}, {1, 3, 20});
    GameObject* player = world.CreateObject("player");
    auto* body = player->AddComponent<CharacterBody>();
    GameObject* feet = world.CreateObject("feet", &player->transform());
    feet->transform().SetLocalPosition({0, 0.5f, 0});
    feet->AddComponent<SphereCollider>()->radius = 0.5f;
    Walk(*body, {0.2f, 0, 0}, 20);
    EXPECT_NEAR(player->transform().position().x, 1.0f, 0.02f);
    EXPECT_NEAR(feet->transform().position().y, 0.5f, 1e-5f);
}

TEST_F(CharacterScene, StaysOnTheNavmeshAtItsEdges) {
    Navmesh(5.0f);
    GameObject& player = Walker("player", {0, 0, 0});
    auto& body = *player.GetComponent<CharacterBody>();
    Walk(body, {0.25f, 0, 0.05f}, 60);  // far past the +x edge
    glm::vec3 p = player.transform().position();
    EXPECT_LT(p.x, 5.0f - 0.4f + 0.05f);  // the mesh keeps the agent radius from the edge
    EXPECT_GT(p.x, 4.3f);
    EXPECT_NEAR(p.z, 3.0f, 0.1f);         // sliding along the edge
    EXPECT_NEAR(p.y, 0.0f, 0.15f);
    // Also without a collider to slide with.
    player.GetComponent<Collider>()->SetEnabled(false);
    Walk(body, {0, 0, -0.5f}, 40);
    p = player.transform().position();
    EXPECT_GT(p.z, -5.0f + 0.4f - 0.05f);
    EXPECT_LT(p.z, -4.3f);
}

}  // namespace
}  // namespace sw::test
