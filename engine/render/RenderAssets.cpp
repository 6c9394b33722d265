#include "engine/render/RenderAssets.h"

#include <algorithm>
#include <cmath>

#include <stb/stb_image.h>

#include "engine/content/ContentPath.h"
#include "engine/core/Log.h"
#include "engine/render/JsonFields.h"
#include "engine/render/ProceduralTextures.h"

namespace sw {

SW_DEFINE_TYPE(ModelAsset)
SW_DEFINE_TYPE(TextureAsset)
SW_DEFINE_TYPE(MaterialAsset)

// ---------------------------------------------------------------- models

namespace {
// "#rrggbb" or "#rrggbbaa" as [r, g, b, a]; anything else is left for the parser to report.
void HexColoursToArrays(nlohmann::json& parts) {
    if (!parts.is_array()) return;
    for (nlohmann::json& p : parts) {
        auto c = p.is_object() ? p.find("color") : p.end();
        if (c == p.end() || !c->is_string()) continue;
        const std::string hex = c->get<std::string>();
        if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#' ||
            hex.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            continue;
        nlohmann::json rgba = nlohmann::json::array();
        for (size_t i = 1; i < hex.size(); i += 2) rgba.push_back(float(std::stoi(hex.substr(i, 2), nullptr, 16)) / 255.0f);
        *c = rgba;
    }
}
}  // namespace

void ModelAsset::Loaded() {
    ModelDesc desc;
    try {
        nlohmann::json copy = parts;
        HexColoursToArrays(copy);
        desc = ParseModelJson(nlohmann::json{{"parts", copy}});
    } catch (const std::runtime_error& e) {
        throw GameError(e.what());
    }
    if (desc.parts.empty()) throw GameError("/parts: expected at least one part, found none");
    SetModel(desc);
}

void ModelAsset::SetModel(const ModelDesc& model) { mesh_ = BuildModel(model); }

// ---------------------------------------------------------------- textures

namespace {

const std::pair<const char*, Icon> kIcons[] = {{"gift", Icon::Gift},   {"coin", Icon::Coin}, {"star", Icon::Star},
                                               {"arrow", Icon::Arrow}, {"check", Icon::Check}, {"plus", Icon::Plus},
                                               {"lock", Icon::Lock}};

// A procedural recipe read and checked; MakeImage runs it.
struct Recipe {
    std::string kind;
    int size = 256, width = 64, height = 64, tiles = 4;
    uint32_t seed = 1;
    float radius = 16, border = 0, thickness = 8, grout = 0.06f;
    Icon icon = Icon::Gift;
};

Recipe ReadRecipe(const nlohmann::json& j) {
    using namespace json_fields;
    const std::string path = "/procedural";
    RequireObject(j, path);
    Recipe r;
    auto kind = j.find("kind");
    if (kind == j.end() || !kind->is_string())
        Fail(Child(path, "kind"), "a kind (snow, tiles, rounded_box, circle, ring, soft_disc, icon)",
             kind == j.end() ? nlohmann::json(nullptr) : *kind);
    r.kind = kind->get<std::string>();
    if (r.kind == "snow") {
        CheckKeys(j, path, {"kind", "size", "seed", "tiles"});
        r.seed = uint32_t(ReadInt(j, "seed", path, 1, 0, 0x7FFFFFFF));
        r.tiles = ReadInt(j, "tiles", path, 4, 1, 64);
    } else if (r.kind == "tiles") {
        CheckKeys(j, path, {"kind", "size", "tiles", "grout"});
        r.tiles = ReadInt(j, "tiles", path, 4, 1, 64);
        r.grout = ReadFloat(j, "grout", path, r.grout);
        if (r.grout < 0.0f || r.grout > 0.5f) Fail(Child(path, "grout"), "a fraction from 0 to 0.5", j["grout"]);
    } else if (r.kind == "rounded_box") {
        CheckKeys(j, path, {"kind", "width", "height", "radius", "border"});
        r.width = ReadInt(j, "width", path, r.width, 1, 4096);
        r.height = ReadInt(j, "height", path, r.height, 1, 4096);
        r.radius = ReadFloat(j, "radius", path, r.radius);
        r.border = ReadFloat(j, "border", path, r.border);
        if (r.radius < 0 || r.border < 0) Fail(path, "a radius and border of 0 or more", j);
    } else if (r.kind == "circle" || r.kind == "soft_disc") {
        CheckKeys(j, path, {"kind", "size"});
        r.size = 64;
    } else if (r.kind == "ring") {
        CheckKeys(j, path, {"kind", "size", "thickness"});
        r.size = 64;
        r.thickness = ReadFloat(j, "thickness", path, r.thickness);
        if (r.thickness <= 0) Fail(Child(path, "thickness"), "a positive number", j["thickness"]);
    } else if (r.kind == "icon") {
        CheckKeys(j, path, {"kind", "size", "icon"});
        r.size = 64;
        auto icon = j.find("icon");
        bool found = false;
        if (icon != j.end() && icon->is_string())
            for (const auto& [name, value] : kIcons)
                if (*icon == name) r.icon = value, found = true;
        if (!found)
            Fail(Child(path, "icon"), "one of gift, coin, star, arrow, check, plus, lock",
                 icon == j.end() ? nlohmann::json(nullptr) : *icon);
    } else {
        Fail(Child(path, "kind"), "one of snow, tiles, rounded_box, circle, ring, soft_disc, icon", *kind);
    }
    r.size = ReadInt(j, "size", path, r.size, 1, 4096);
    return r;
}

Image Generate(const Recipe& r) {
    if (r.kind == "snow") return MakeSnowGround(r.size, r.seed, r.tiles);
    if (r.kind == "tiles") return MakeFloorTiles(r.size, r.tiles, r.grout);
    if (r.kind == "rounded_box") return MakeRoundedBox(r.width, r.height, r.radius, r.border);
    if (r.kind == "circle") return MakeCircle(r.size);
    if (r.kind == "ring") return MakeRing(r.size, r.thickness);
    if (r.kind == "soft_disc") return MakeSoftDisc(r.size);
    return MakeIcon(r.icon, r.size);
}

}  // namespace

void TextureAsset::Loaded() {
    const bool hasFile = !file.empty(), hasRecipe = !procedural.is_null();
    if (hasFile == hasRecipe)
        throw GameError(std::string("expected either \"file\" or \"procedural\", found ") +
                        (hasFile ? "both" : "neither"));
    if (hasFile) {
        // The file name is authored text: it must stay inside the content folder.
        std::string problem;
        std::optional<std::string> norm = NormalizeContentPath(file, problem);
        if (!norm) throw GameError("/file: " + problem);
        file = *norm;
        return;
    }
    try {
        ReadRecipe(procedural);
    } catch (const std::runtime_error& e) {
        throw GameError(e.what());
    }
}

void TextureAsset::SetImage(Image image) { image_ = std::move(image); }

Image TextureAsset::MakeImage(const std::filesystem::path& contentRoot) const {
    if (!image_.rgba.empty()) return image_;
    if (!procedural.is_null()) {
        try {
            return Generate(ReadRecipe(procedural));
        } catch (const std::runtime_error& e) {
            Log::Warning("texture " + path() + ": " + e.what());
            return {};
        }
    }
    if (file.empty()) return {};
    const std::string full = (contentRoot / file).string();
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(full.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        Log::Warning("texture " + path() + ": cannot load " + full + ": " + stbi_failure_reason());
        return {};
    }
    Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return image;
}

Image MakeFloorTiles(int size, int tiles, float grout) {
    Image img;
    img.width = img.height = std::max(size, 1);
    img.rgba.resize(size_t(img.width) * img.height * 4);
    const float cell = float(img.width) / float(std::max(tiles, 1));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Distance to the nearest tile edge, in fractions of a tile.
            float fx = std::fmod(float(x) + 0.5f, cell) / cell, fy = std::fmod(float(y) + 0.5f, cell) / cell;
            float edge = std::min(std::min(fx, 1.0f - fx), std::min(fy, 1.0f - fy));
            float g = grout * 0.5f;
            float face = std::clamp((edge - g) / std::max(g, 1e-3f), 0.0f, 1.0f);  // soft shoulder
            // A faint light bevel on each face keeps a large floor from looking flat.
            float bevel = 0.97f + 0.03f * (1.0f - std::fabs(fx - 0.5f) - std::fabs(fy - 0.5f));
            float v = 0.80f + (bevel - 0.80f) * face;
            uint8_t b = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
            p[0] = p[1] = p[2] = b;
            p[3] = 255;
        }
    return img;
}

}  // namespace sw
