#include "game/presentation/ItemIcons.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ImageRecipe.h"
#include "engine/render/ProceduralTextures.h"

namespace {

sw::Image Gift(int size) {
    const float s = float(size), c = s * 0.5f;
    return sw::FromDistance(size, size, [=](float x, float y) {
        float box = sw::RoundedBoxDistance(x, y, c, s * 0.6f, s * 0.36f, s * 0.3f, s * 0.06f);
        float lid = sw::RoundedBoxDistance(x, y, c, s * 0.3f, s * 0.42f, s * 0.08f, s * 0.04f);
        float body = std::min(box, lid);
        // Ribbon cut-outs: a cross of gaps, then two bow loops above the lid.
        float gapV = s * 0.05f - std::fabs(x - c);
        float gapH = s * 0.035f - std::fabs(y - s * 0.4f);
        float cut = std::max(body, std::max(gapV, gapH));
        float bowL = std::hypot(x - (c - s * 0.1f), y - s * 0.15f) - s * 0.08f;
        float bowR = std::hypot(x - (c + s * 0.1f), y - s * 0.15f) - s * 0.08f;
        return std::min(cut, std::min(bowL, bowR));
    });
}

sw::Image Coin(int size) {
    const float s = float(size), c = s * 0.5f;
    return sw::FromDistance(size, size, [=](float x, float y) {
        float d = std::hypot(x - c, y - c);
        float outer = d - s * 0.46f;
        float groove = std::fabs(d - s * 0.34f) - s * 0.03f;
        return std::max(outer, -groove);
    });
}

sw::Image Lock(int size) {
    const float s = float(size), c = s * 0.5f;
    return sw::FromDistance(size, size, [=](float x, float y) {
        float body = sw::RoundedBoxDistance(x, y, c, s * 0.66f, s * 0.34f, s * 0.24f, s * 0.06f);
        float shackle = std::fabs(std::hypot(x - c, y - s * 0.4f) - s * 0.2f) - s * 0.06f;
        shackle = std::max(shackle, y - s * 0.45f);
        float hole = std::hypot(x - c, y - s * 0.64f) - s * 0.06f;
        return std::max(std::min(body, shackle), -hole);
    });
}


// A round hat box seen from the side: a wide drum with a round foot under a wider oval
// lid, a band cut round it and a round rosette on top. Every outline is round where the
// gift's are square.
sw::Image HatBox(int size) {
    const float s = float(size), c = s * 0.5f;
    // An ellipse's distance, scaled by its short radius (close enough near the outline).
    auto oval = [](float x, float y, float cx, float cy, float rx, float ry) {
        return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
    };
    return sw::FromDistance(size, size, [=](float x, float y) {
        float walls = std::max(std::fabs(x - c) - s * 0.34f, std::fabs(y - s * 0.62f) - s * 0.2f);
        float drum = std::min(walls, oval(x, y, c, s * 0.82f, s * 0.34f, s * 0.08f));
        float lid = oval(x, y, c, s * 0.42f, s * 0.42f, s * 0.11f);
        float band = s * 0.03f - std::fabs(y - s * 0.66f);
        float body = std::max(std::min(drum, lid), band);
        float rosette = std::hypot(x - c, y - s * 0.24f) - s * 0.12f;
        return std::min(body, rosette);
    });
}

// A basket of fruit: a tapering basket with a band cut across it, a handle arching over
// it and three round fruits showing above the rim.
sw::Image Basket(int size) {
    const float s = float(size), c = s * 0.5f;
    return sw::FromDistance(size, size, [=](float x, float y) {
        // Trapezoid: half width 0.4 at the rim (y 0.5) narrowing to 0.3 at the bottom (y 0.86).
        float t = std::clamp((y - s * 0.5f) / (s * 0.36f), 0.0f, 1.0f);
        float half = s * (0.4f - 0.1f * t);
        float basket = std::max(std::fabs(x - c) - half, std::fabs(y - s * 0.68f) - s * 0.18f);
        float band = s * 0.025f - std::fabs(y - s * 0.66f);
        basket = std::max(basket, band);
        float handle = std::fabs(std::hypot(x - c, y - s * 0.5f) - s * 0.34f) - s * 0.035f;
        handle = std::max(handle, y - s * 0.5f);
        float fruit = std::min({std::hypot(x - (c - s * 0.2f), y - s * 0.45f) - s * 0.12f,
                                std::hypot(x - (c + s * 0.2f), y - s * 0.45f) - s * 0.12f,
                                std::hypot(x - c, y - s * 0.4f) - s * 0.14f});
        return std::min({basket, handle, fruit});
    });
}

// Gold bars stacked two and one: tapering ingots with a gap between them.
sw::Image Ingots(int size) {
    const float s = float(size), c = s * 0.5f;
    auto ingot = [=](float x, float y, float cx, float cy) {
        // Wider at the bottom: half width 0.2 at the foot, 0.14 at the top, 0.16 tall.
        float t = std::clamp((y - (cy - s * 0.08f)) / (s * 0.16f), 0.0f, 1.0f);
        float half = s * (0.14f + 0.06f * t);
        return std::max(std::fabs(x - cx) - half, std::fabs(y - cy) - s * 0.08f);
    };
    return sw::FromDistance(size, size, [=](float x, float y) {
        return std::min({ingot(x, y, c - s * 0.21f, s * 0.68f), ingot(x, y, c + s * 0.21f, s * 0.68f),
                         ingot(x, y, c, s * 0.49f)});
    });
}

}  // namespace

void RegisterItemIcons() {
    for (auto [name, draw] : {std::pair{"gift", &Gift}, std::pair{"hatbox", &HatBox}, std::pair{"basket", &Basket},
                              std::pair{"ingots", &Ingots}, std::pair{"coin", &Coin}, std::pair{"lock", &Lock}}) {
        sw::Image (*d)(int) = draw;
        sw::ImageRecipes::Register({name, 128, false, {}, [d](glm::ivec2 size, const sw::RecipeValues&) { return d(size.x); }});
    }
    using K = sw::RecipeParameter::Kind;
    sw::ImageRecipes::Register({"snow", 256, false,
                                {{"seed", K::Integer, glm::vec4(1, 0, 0, 0), 0, 16777215}, {"tiles", K::Integer, glm::vec4(4, 0, 0, 0), 0, 64}},
                                [](glm::ivec2 size, const sw::RecipeValues& v) {
                                    sw::NoiseLook look;
                                    look.seed = uint32_t(v[0].x);
                                    look.tiles = int(v[1].x);
                                    look.colour = glm::vec3(246, 250, 255) / 255.0f;  // cool white
                                    look.tint = glm::vec3(6, 3, 0) / 255.0f;          // faintly blue where it dips
                                    return sw::MakeNoise(size.x, look);
                                }});
}
