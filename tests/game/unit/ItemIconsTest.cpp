// The workshop's own icons are drawn by the game and offered to content as recipes.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/platform/EngineTypes.h"
#include "engine/render/ImageRecipe.h"
#include "game/GameSetup.h"

namespace {

TEST(ItemIcons, GiftCoinAndLockAreRecipeKindsWithTheirShape) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    for (const char* kind : {"gift", "hatbox", "basket", "ingots", "coin", "lock"}) {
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

nlohmann::json ReadContent(const std::string& path) {
    std::ifstream in(std::string(SW_SOURCE_DIR) + "/content/" + path);
    return nlohmann::json::parse(in);
}

// The four kinds a player carries are told apart by the outline of their icons alone, as
// on a screen where colours are hard to see: each pair differs in a good part of its shape.
TEST(ItemIcons, TheFourCarriedKindsHaveIconsOfTheirOwnShape) {
    sw::RegisterEngineTypes();
    RegisterGameTypes();
    constexpr int kSide = 96;
    std::vector<std::pair<std::string, std::vector<bool>>> masks;
    const nlohmann::json catalogue = ReadContent("assets/items.json");
    for (const auto& entry : catalogue["RawData"]) {
        const std::string kind = ReadContent(entry["Icon"].get<std::string>())["procedural"]["kind"];
        const sw::Image img = sw::ImageRecipe::Of(kind, kSide).Draw();
        ASSERT_EQ(img.width, kSide);
        if (const char* dir = std::getenv("SW_RENDER_SHOTS"))
            stbi_write_png((std::string(dir) + "/icon_" + kind + ".png").c_str(), kSide, kSide, 4, img.rgba.data(), kSide * 4);
        std::vector<bool> mask;
        for (size_t i = 3; i < img.rgba.size(); i += 4) mask.push_back(img.rgba[i] > 128);
        masks.emplace_back(entry["Type"].get<std::string>() + " (" + kind + ")", std::move(mask));
    }
    ASSERT_EQ(masks.size(), 4u);
    for (size_t a = 0; a < masks.size(); ++a)
        for (size_t b = a + 1; b < masks.size(); ++b) {
            int differ = 0, either = 0;
            for (size_t i = 0; i < masks[a].second.size(); ++i) {
                differ += masks[a].second[i] != masks[b].second[i];
                either += masks[a].second[i] || masks[b].second[i];
            }
            EXPECT_GT(differ, either / 5) << masks[a].first << " and " << masks[b].first << " have nearly one outline";
        }
}

}  // namespace
