// The workshop's own icons are drawn by the game and offered to content as recipes.
#include <gtest/gtest.h>

#include "engine/platform/EngineTypes.h"
#include "engine/render/ImageRecipe.h"
#include "game/GameSetup.h"

namespace {

TEST(ItemIcons, GiftCoinAndLockAreRecipeKindsWithTheirShape) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    for (const char* kind : {"gift", "coin", "lock"}) {
        SCOPED_TRACE(kind);
        const sw::ImageRecipe recipe = sw::ImageRecipe::Of(kind, 32);
        const sw::Image img = recipe.Draw();
        ASSERT_EQ(img.width, 32);
        int covered = 0;
        for (size_t i = 3; i < img.rgba.size(); i += 4) covered += img.rgba[i] > 128;
        EXPECT_GT(covered, 32 * 32 / 10);
        EXPECT_LT(covered, 32 * 32 * 9 / 10);
    }
    // The yard's snow: opaque, cool white, bluer than it is red.
    const sw::Image snow = sw::ImageRecipe::Of("snow", 32).Draw();
    ASSERT_EQ(snow.width, 32);
    EXPECT_EQ(snow.rgba[3], 255);
    EXPECT_GT(snow.rgba[0], 200);
    EXPECT_GE(snow.rgba[2], snow.rgba[0]);
    // The three differ: each kind draws its own picture.
    EXPECT_NE(sw::ImageRecipe::Of("gift", 32).Draw().rgba, sw::ImageRecipe::Of("coin", 32).Draw().rgba);
    EXPECT_NE(sw::ImageRecipe::Of("coin", 32).Draw().rgba, sw::ImageRecipe::Of("lock", 32).Draw().rgba);
}

}  // namespace
