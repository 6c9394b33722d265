#pragma once
// Images drawn in code from a short recipe in content, one grammar for textures and UI
// sprites alike:
//   {"kind": "rounded_box", "size": 128 or [w, h], "color": [r, g, b(, a)], "radius": 40, ...}
// "color" (any kind, white by default) multiplies the drawing, so a white icon can come in
// the colour of what it stands for.
// Each kind names its parameters with their defaults and ranges; kinds are registered by
// name (the engine's shapes here, drawings of a game by the game at start-up), so content
// can only ask for what exists and every mistake is reported with its JSON path.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderTypes.h"

namespace sw {

struct RecipeParameter {
    enum class Kind { Number, Integer, Colour };
    const char* name;
    Kind kind = Kind::Number;
    glm::vec4 fallback{0.0f};  // a number in x
    float min = 0.0f, max = 1e9f;
};

// A parameter's values in the order the kind lists them (numbers in x).
using RecipeValues = std::vector<glm::vec4>;

struct RecipeKind {
    std::string name;
    int defaultSize = 64;
    bool rectangular = false;  // "size" may be [w, h]; else one side, square
    std::vector<RecipeParameter> parameters;
    std::function<Image(glm::ivec2 size, const RecipeValues& values)> draw;
};

class ImageRecipes {
public:
    // Adds or replaces a kind.
    static void Register(RecipeKind kind);
    static const RecipeKind* Find(std::string_view name);
    static std::string Names();  // "circle, ring, ..." for messages
};

// A recipe as read from content: its kind, size and parameter values.
struct ImageRecipe {
    const RecipeKind* kind = nullptr;  // null: no recipe
    glm::ivec2 size{0};
    glm::vec4 tint{1.0f};
    RecipeValues values;

    explicit operator bool() const { return kind != nullptr; }
    Image Draw() const;
    // A recipe made in code: the kind's defaults, `side` square.
    static ImageRecipe Of(std::string_view kind, int side = 0);
};

template <>
struct FieldTraits<ImageRecipe> {
    static void Read(const nlohmann::json& j, ImageRecipe& v, ReadContext& ctx);
    static void Copy(const ImageRecipe& a, ImageRecipe& b, const CloneMap&) { b = a; }
};

// Registers the engine's kinds: rounded_box, circle, ring, soft_disc, tiles, noise and the
// glyphs star, arrow, check, plus, gear, speaker, speaker_off, vibrate, vibrate_off.
void RegisterEngineRecipes();

}  // namespace sw
