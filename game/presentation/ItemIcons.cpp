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

}  // namespace

void RegisterItemIcons() {
    for (auto [name, draw] : {std::pair{"gift", &Gift}, std::pair{"coin", &Coin}, std::pair{"lock", &Lock}}) {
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
