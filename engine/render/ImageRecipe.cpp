/*
 * Keeps a table of drawing kinds by name and turns a JSON recipe into a checked ImageRecipe, whose
 * Draw runs the kind's function and applies the tint. Reading starts from the kind's defaults and
 * overwrites them key by key; a size or parameter that fails its check here is reported and keeps
 * its default. Values are held by position, so a kind's parameter list, the values vector and the
 * indices in its draw function must agree. A kind has to be registered before a recipe naming it
 * is read or made.
 */
#include "engine/render/ImageRecipe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "engine/render/ProceduralTextures.h"

namespace sw {

namespace {
constexpr int kMaxSide = 4096;

// Built on first use, so a call during static initialisation finds it ready. The kinds sit behind
// unique_ptr, so pointers given out by Find survive rehashing as more are added.
std::unordered_map<std::string, std::unique_ptr<RecipeKind>>& Kinds() {
    static std::unordered_map<std::string, std::unique_ptr<RecipeKind>> kinds;
    return kinds;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Default stream formatting keeps six significant digits, which hides the float's rounding error
// in messages.
std::string Number(float v) {
    std::ostringstream out;
    out << v;  // 0.01, not 0.009999999776482582
    return out.str();
}

bool ReadSide(const nlohmann::json& j, int& side, ReadContext& ctx) {
    // The type test comes first because get is only meaningful on a number. Reading 64 bits lets
    // 5000000000 fail the range instead of wrapping into an int. 128.0 is refused, being a float
    // in JSON.
    if (!j.is_number_integer() || j.get<long long>() < 1 || j.get<long long>() > kMaxSide) {
        ctx.Error("expected a side of 1 to " + std::to_string(kMaxSide) + " pixels, found " + JsonKind(j));
        return false;
    }
    side = j.get<int>();
    return true;
}

// Writes size only when the whole value passes, so after an error the caller's default stands.
void ReadSize(const nlohmann::json& j, const RecipeKind& kind, glm::ivec2& size, ReadContext& ctx) {
    ScopedPath p(ctx, "size");
    if (j.is_array()) {
        if (j.size() != 2) return ctx.Error("expected [width, height], found " + JsonKind(j));
        glm::ivec2 s;
        for (int i = 0; i < 2; ++i) {
            ScopedPath q(ctx, "[" + std::to_string(i) + "]");
            if (!ReadSide(j[i], s[i], ctx)) return;
        }
        // A square kind still takes the array form when both sides match: [64, 64] passes for a
        // circle, [64, 32] does not.
        if (!kind.rectangular && s.x != s.y)
            return ctx.Error("expected a square " + kind.name + " (one side), found " + JsonKind(j));
        size = s;
        return;
    }
    int side = 0;
    if (ReadSide(j, side, ctx)) size = {side, side};
}

// A colour may fill all four components and has no range check; a number replaces x alone.
void ReadParameter(const nlohmann::json& j, const RecipeParameter& p, glm::vec4& value, ReadContext& ctx) {
    if (p.kind == RecipeParameter::Kind::Colour) return FieldTraits<glm::vec4>::Read(j, value, ctx);
    const bool integer = p.kind == RecipeParameter::Kind::Integer;
    const bool ok = integer ? j.is_number_integer() : j.is_number();
    const double v = ok ? j.get<double>() : 0.0;
    // Both ends are allowed. The bounds are floats widened to double: 0.01f becomes slightly less
    // than 0.01, so a JSON 0.01 still meets that minimum.
    if (!ok || v < p.min || v > p.max)
        return ctx.Error("expected " + std::string(integer ? "an int" : "a number") + " from " + Number(p.min) +
                         " to " + Number(p.max) + ", found " + JsonKind(j));
    value.x = static_cast<float>(v);
}
}  // namespace

void ImageRecipes::Register(RecipeKind kind) {
    // Copied first, because the move below empties the kind and its name is still needed as the
    // key.
    std::string name = kind.name;
    // Registering a name again destroys the earlier kind, so no recipe may still hold a pointer to
    // it.
    Kinds()[name] = std::make_unique<RecipeKind>(std::move(kind));
}

const RecipeKind* ImageRecipes::Find(std::string_view name) {
    auto it = Kinds().find(std::string(name));
    return it == Kinds().end() ? nullptr : it->second.get();
}

std::string ImageRecipes::Names() {
    std::vector<std::string> names;
    for (const auto& [n, k] : Kinds()) names.push_back(n);
    // The map has no fixed order; sorting keeps the messages the same from run to run.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// For names fixed in code: an unknown kind throws here, where reading content reports an error
// instead. A side of 0 or less means the kind's default; a positive one is taken as given.
ImageRecipe ImageRecipe::Of(std::string_view kindName, int side) {
    ImageRecipe r;
    r.kind = ImageRecipes::Find(kindName);
    if (!r.kind) throw GameError("no image recipe kind \"" + std::string(kindName) + "\"");
    const int s = side > 0 ? side : r.kind->defaultSize;
    r.size = {s, s};
    for (const RecipeParameter& p : r.kind->parameters) r.values.push_back(p.fallback);
    return r;
}

Image ImageRecipe::Draw() const {
    if (!kind) return {};
    Image image = kind->draw(size, values);
    // White would change nothing, so the loop is skipped. Otherwise i % 4 picks the channel, alpha
    // included. The clamp keeps the product within a byte and 0.5 rounds it: 255 at tint 0.5 gives
    // 128.
    if (tint != glm::vec4(1.0f))
        for (size_t i = 0; i < image.rgba.size(); ++i)
            image.rgba[i] = static_cast<uint8_t>(float(image.rgba[i]) * std::clamp(tint[int(i % 4)], 0.0f, 1.0f) + 0.5f);
    return image;
}

void FieldTraits<ImageRecipe>::Read(const nlohmann::json& j, ImageRecipe& v, ReadContext& ctx) {
    // Cleared first, so null and every early return leave an empty recipe rather than the previous
    // one.
    v = {};
    if (j.is_null()) return;
    if (!j.is_object()) return ctx.Error("expected a recipe {\"kind\": ...}, found " + JsonKind(j));
    const RecipeKind* kind = nullptr;
    {
        // This path ends with the block, so errors in later keys are not reported under "kind".
        ScopedPath p(ctx, "kind");
        if (!j.contains("kind")) return ctx.Error("expected one of " + ImageRecipes::Names() + ", found nothing");
        const nlohmann::json& kindValue = j.at("kind");
        if (kindValue.is_string()) kind = ImageRecipes::Find(kindValue.get<std::string>());
        if (!kind) return ctx.Error("expected one of " + ImageRecipes::Names() + ", found " + JsonKind(kindValue));
    }
    ImageRecipe r;
    r.kind = kind;
    r.size = {kind->defaultSize, kind->defaultSize};
    // One value per parameter, in list order, so draw functions can index without checking the
    // length.
    for (const RecipeParameter& p : kind->parameters) r.values.push_back(p.fallback);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // These names are taken before parameters are searched, so a kind cannot usefully name a
        // parameter "kind", "size", "color" or anything starting with "$".
        if (key == "kind" || key.starts_with("$")) continue;
        if (key == "size") {
            ReadSize(it.value(), *kind, r.size, ctx);
            continue;
        }
        if (key == "color") {
            ScopedPath p(ctx, key);
            FieldTraits<glm::vec4>::Read(it.value(), r.tint, ctx);
            continue;
        }
        ScopedPath p(ctx, key);
        auto param = std::find_if(kind->parameters.begin(), kind->parameters.end(),
                                  [&](const RecipeParameter& rp) { return key == rp.name; });
        if (param == kind->parameters.end()) {
            std::string names = "size, color";
            for (const RecipeParameter& rp : kind->parameters) names += std::string(", ") + rp.name;
            ctx.Error("expected a parameter of " + kind->name + " (" + names + "), found " + Quoted(key));
            // Goes on to the next key, so one read reports every unknown or bad entry.
            continue;
        }
        // The position in the list is the slot in values: "border" of rounded_box is at 1, which
        // its draw function reads as v[1].x.
        ReadParameter(it.value(), *param, r.values[size_t(param - kind->parameters.begin())], ctx);
    }
    v = std::move(r);
}

void RegisterEngineRecipes() {
    using K = RecipeParameter::Kind;
    auto num = [](const char* n, float fallback, float lo, float hi) {
        return RecipeParameter{n, K::Number, glm::vec4(fallback, 0, 0, 0), lo, hi};
    };
    auto integer = [](const char* n, float fallback, float lo, float hi) {
        return RecipeParameter{n, K::Integer, glm::vec4(fallback, 0, 0, 0), lo, hi};
    };
    // The zero bounds are placeholders; ReadParameter returns for colours before it looks at them.
    auto colour = [](const char* n, glm::vec4 fallback) { return RecipeParameter{n, K::Colour, fallback, 0, 0}; };
    // The only kind here that takes two different sides; the others are square and pass s.x alone.
    ImageRecipes::Register({"rounded_box", 64, true, {num("radius", 16, 0, 4096), num("border", 0, 0, 4096)},
                            [](glm::ivec2 s, const RecipeValues& v) { return MakeRoundedBox(s.x, s.y, v[0].x, v[1].x); }});
    ImageRecipes::Register({"circle", 64, false, {}, [](glm::ivec2 s, const RecipeValues&) { return MakeCircle(s.x); }});
    ImageRecipes::Register({"ring", 64, false, {num("thickness", 8, 0.01f, 4096)},
                            [](glm::ivec2 s, const RecipeValues& v) { return MakeRing(s.x, v[0].x); }});
    ImageRecipes::Register({"soft_disc", 64, false, {}, [](glm::ivec2 s, const RecipeValues&) { return MakeSoftDisc(s.x); }});
    ImageRecipes::Register({"tiles", 256, false, {integer("tiles", 4, 1, 64), num("grout", 0.06f, 0, 0.5f)},
                            [](glm::ivec2 s, const RecipeValues& v) {
                                return MakeFloorTiles(s.x, int(v[0].x), v[1].x);
                            }});
    // The largest seed, 16777215, is 2^24 - 1, so every allowed seed is stored exactly in a float
    // and comes back unchanged in the cast.
    ImageRecipes::Register({"noise", 256, false,
                            {integer("seed", 1, 0, 16777215), integer("tiles", 4, 0, 64), num("variation", 0.045f, 0, 1),
                             num("groove", 0.035f, 0, 1), colour("shadow", glm::vec4(0, 0, 0, 1))},
                            [](glm::ivec2 s, const RecipeValues& v) {
                                NoiseLook look;
                                look.seed = uint32_t(v[0].x);
                                look.tiles = int(v[1].x);
                                look.variation = v[2].x;
                                look.groove = v[3].x;
                                look.tint = glm::vec3(v[4]);
                                return MakeNoise(s.x, look);
                            }});
    for (auto [name, glyph] : {std::pair{"star", Glyph::Star}, std::pair{"arrow", Glyph::Arrow},
                               std::pair{"check", Glyph::Check}, std::pair{"plus", Glyph::Plus},
                               std::pair{"gear", Glyph::Gear}, std::pair{"speaker", Glyph::Speaker},
                               std::pair{"speaker_off", Glyph::SpeakerOff}, std::pair{"vibrate", Glyph::Vibrate},
                               std::pair{"vibrate_off", Glyph::VibrateOff}}) {
        // A plain copy for the lambda to capture by value, since the stored function outlives this
        // loop.
        const Glyph g = glyph;
        ImageRecipes::Register({name, 128, false, {}, [g](glm::ivec2 s, const RecipeValues&) { return MakeGlyph(g, s.x); }});
    }
}

}  // namespace sw
