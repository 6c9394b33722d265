#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/FrameQueue.h"

namespace sw {
namespace {

// A blob shadow covers what stands on the ground: a long bench gets a long shadow that
// turns with it, not a disc as wide as its longest side.
TEST(FrameQueue, BlobShadowFollowsTheFootprintAndItsTurn) {
    ResourcePool<MeshInfo, MeshHandle> meshes;
    ResourcePool<MaterialDesc, MaterialHandle> materials;
    const MeshHandle bench = meshes.Insert({{-2.0f, 0.0f, -0.5f}, {2.0f, 1.0f, 0.5f}, 12, false});
    const MaterialHandle plain = materials.Insert({});
    FrameQueue q;
    q.Begin({});
    const glm::mat4 turned = glm::rotate(glm::translate(glm::mat4(1), {3, 0, 5}), glm::radians(90.0f), {0, 1, 0});
    q.draws.push_back({bench, plain, turned, {true, {}}});
    q.Finish(meshes, materials);
    ASSERT_EQ(q.shadows.size(), 1u);
    const FrameQueue::Shadow& s = q.shadows[0];
    EXPECT_NEAR(s.x, 3.0f, 1e-4f);
    EXPECT_NEAR(s.z, 5.0f, 1e-4f);
    const glm::vec2 along(s.ax, s.az), across(s.bx, s.bz);
    // Turned a quarter, the bench's length lies along the world's z.
    EXPECT_NEAR(std::abs(along.y), glm::length(along), 1e-4f);
    EXPECT_GT(glm::length(along), 2.0f);    // at least half its length of 4
    EXPECT_LT(glm::length(across), 1.0f);   // about half its depth of 1
    EXPECT_GT(glm::length(across), 0.5f);
    EXPECT_GT(s.strength, 0.9f);            // standing on the ground
}

}  // namespace
}  // namespace sw
