#include "engine/render/RenderAssets.h"

#include <stb/stb_image.h>

#include "engine/content/ContentPath.h"
#include "engine/core/Log.h"
#include "engine/render/JsonFields.h"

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

void TextureAsset::CheckSource(const TextureAsset& t, ReadContext& ctx) {
    const bool hasFile = !t.file.empty(), hasRecipe = bool(t.procedural);
    if (hasFile == hasRecipe)
        return ctx.Error(std::string("expected either \"file\" or \"procedural\", found ") + (hasFile ? "both" : "neither"));
    if (!hasFile) return;
    // The file name is authored text: it must stay inside the content folder.
    std::string problem;
    if (!NormalizeContentPath(t.file, problem)) {
        ScopedPath p(ctx, "file");
        ctx.Error(problem);
    }
}

void TextureAsset::Loaded() {
    std::string problem;
    if (!file.empty()) file = NormalizeContentPath(file, problem).value_or(file);
}

void TextureAsset::SetImage(Image image) { image_ = std::move(image); }

glm::ivec2 TextureAsset::size() const {
    if (!image_.rgba.empty()) return {image_.width, image_.height};
    if (procedural) return procedural.size;
    return fileSize_;
}

Image TextureAsset::MakeImage(const std::filesystem::path& contentRoot) const {
    if (!image_.rgba.empty()) return image_;
    if (procedural) return procedural.Draw();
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
    fileSize_ = {w, h};
    image.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace sw
